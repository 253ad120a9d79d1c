// The self-checking triple-DES stream, in files and in memory.
//
// For a plaintext of L bytes (L < 2^32) the stream is 24 + 8 * ceil(L / 8)
// bytes:
//   0      magic {0x215D5773, 0x43C46FFF}, bytes 43 C4 6F FF 21 5D 57 73
//   8      header block C0 = EDE((L, T) ^ FirstBlockMask), T = time of writing
//   16     data blocks C_i = EDE(P_i ^ C_(i-1)), the last padded with zeros
//   end-8  check block EDE(C_last ^ (L, T))
// The file reader also takes the clear variant (magic 0x215D5771): the same
// layout with nothing encrypted.
//
// The check block covers the header and the last data block only: a changed
// middle block decrypts to changed plaintext without the stream noticing (the
// signature of the package inside finds it). What the reader does guarantee is
// that the magic, the length, the header, the last block and the check block
// are intact, and that a wrong key is refused.
//
// Readers never leave unverified plaintext behind: a file that fails its check
// is wiped and removed, a buffer is zeroed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/envelope/FileBlocks.h"
#include "security/envelope/StreamFormat.h"

namespace vantrel {

// Writes the stream of the whole source to dest (appended when `append` is
// nonzero, else created), reading in blocks of 64 KiB and checking `cancel`
// before each. 0; E_ENCRYPT_OPEN when the source cannot be opened, sized or
// read, or holds 4 GiB or more (the stream's length field is 32 bits);
// E_ENVELOPE_WRITE when dest cannot be opened or written, or is the source
// itself (the same device and inode: refused before anything is written);
// E_CANCELLED. A partly written dest is left as it is.
Result EncryptFile3Des(const uint8_t key[kTripleDesKeySize], const std::string& source,
                       const std::string& dest, int append, const CancelFlag* cancel = nullptr);

// Reads the stream that starts at `offset` of source (and runs to its end) and
// writes its L bytes to dest. 0; E_ENVELOPE_READ when the source cannot be
// opened, positioned or read; E_DECRYPT_WRITE when dest cannot be created or
// written; E_KEY_NOT_OURS when the magic, the length or the check block is
// wrong (a wrong key ends here), E_CANCELLED. The plaintext is written to a
// new file beside dest, made only once the header has passed, which replaces
// dest only when every check passed and is wiped and removed on every failure:
// a file already at dest stays as it was. A dest that is the source (the same
// device and inode, through any name) is refused with E_DECRYPT_WRITE.
Result DecryptFile3Des(const uint8_t key[kTripleDesKeySize], const std::string& source,
                       const std::string& dest, int64_t offset, const CancelFlag* cancel = nullptr);

// Writes the stream of `length` bytes to out, which must hold
// TripleDesStreamLength(length) bytes; returns that length. Padding is zero.
size_t EncryptBuffer3Des(const uint8_t key[kTripleDesKeySize], const void* data, uint8_t* out,
                         uint32_t length);

// Reads the stream at data + offset, which must run exactly to data + length,
// into out. L on success; E_KEY_READ when the magic, the length or the check
// block is wrong (out is zeroed then); E_DECRYPT_BUFFER when capacity < L.
// Exactly L bytes are written to out. Only the encrypted magic is taken.
Result DecryptBuffer3Des(const uint8_t key[kTripleDesKeySize], const uint8_t* data, size_t length,
                         uint8_t* out, size_t capacity, size_t offset = 0);

// CBC decryption in place of blockCount blocks, FirstBlockMask being the
// chaining block before the first; no header, no check block.
void DecryptBlocks3Des(const uint8_t key[kTripleDesKeySize], uint8_t* data, int blockCount);

// EncryptFile3Des with the key's 24 bytes (its byte form) and no cancel flag.
Result EncryptFileWithKey(const std::string& source, const std::string& dest,
                          const CBigNumber192& key, int append);
// DecryptFile3Des with the key's 24 bytes; the destination comes first here.
Result DecryptFileWithKey(const std::string& dest, const std::string& source,
                          const CBigNumber192& key, int64_t offset);

}  // namespace vantrel
