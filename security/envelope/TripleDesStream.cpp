/*
 * Turns plaintext into a triple-DES CBC stream that carries its own length and writing time, and
 * reads such streams back. The file and memory paths share the same steps: MakeHead or ReadHead
 * sets the chaining block to the header block, the data blocks move it on, and MakeCheck or
 * CheckBlockHolds ties the last one to the length and time. That chain must pass through every
 * data block in order, whatever size the chunks have. Files go through one wiped heap buffer a
 * chunk at a time, while the memory functions work directly in the caller's output. The two
 * functions that take a big number as key only convert it and call the file functions.
 */
#include "security/envelope/TripleDesStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "foundation/files/SaveFile.h"
#include "security/crypto/ByteOrder.h"
#include "security/envelope/TripleDes.h"

namespace vantrel {
namespace {

constexpr size_t kBlock = kTripleDesBlockSize;

// A heap buffer of one file block, zeroed when it goes.
class BlockBuffer {
public:
    BlockBuffer() : data_(new uint8_t[kFileBlockSize]) {}
    ~BlockBuffer() { explicit_bzero(data_.get(), kFileBlockSize); }
    uint8_t* get() { return data_.get(); }

private:
    std::unique_ptr<uint8_t[]> data_;
};

// The time is cut to 32 bits, which is enough because readers only compare it for equality between
// the header and the check block.
uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

void StoreBlock(const uint32_t block[2], uint8_t* out) {
    StoreUint32BE(block[0], out);
    StoreUint32BE(block[1], out + 4);
}

void LoadBlock(const uint8_t* in, uint32_t block[2]) {
    block[0] = LoadUint32BE(in);
    block[1] = LoadUint32BE(in + 4);
}

// Magic and header block of a stream of `length` bytes written at `when`;
// `chain` becomes C0.
void MakeHead(const CTripleDes& cipher, uint32_t length, uint32_t when, uint8_t out[16],
              uint32_t chain[2]) {
    StoreUint32BE(kMagicHigh, out);
    StoreUint32BE(kStreamMagicLow, out + 4);
    // For a length of 5 the first word becomes 5 ^ 0x9E3779B9 = 0x9E3779BC. It is enciphered in
    // place, so chain ends up holding the very ciphertext that is stored at out + 8 and that the
    // first data block is chained to.
    chain[0] = length ^ FirstBlockMaskHigh;
    chain[1] = when ^ FirstBlockMaskLow;
    cipher.EncryptBlock(chain);
    StoreBlock(chain, out + 8);
}

// Here chain is the last ciphertext block, or the header block itself when the plaintext is empty.
// It is left unchanged.
void MakeCheck(const CTripleDes& cipher, uint32_t length, uint32_t when, const uint32_t chain[2],
               uint8_t out[8]) {
    uint32_t block[2] = {chain[0] ^ length, chain[1] ^ when};
    cipher.EncryptBlock(block);
    StoreBlock(block, out);
}

// Decrypts the header block; false when the magic is not one we take.
bool ReadHead(const CTripleDes& cipher, const uint8_t head[16], bool allowClear, uint32_t& length,
              uint32_t& when, uint32_t chain[2], bool& clear) {
    if (LoadUint32BE(head) != kMagicHigh) {
        return false;
    }
    const uint32_t magic = LoadUint32BE(head + 4);
    clear = allowClear && magic == kClearStreamMagicLow;
    if (magic != kStreamMagicLow && !clear) {
        return false;
    }
    // The chain keeps the header block as it stands in the stream, because CBC needs the
    // ciphertext. Only the copy in block is deciphered.
    LoadBlock(head + 8, chain);
    uint32_t block[2] = {chain[0], chain[1]};
    if (!clear) {
        cipher.DecryptBlock(block);
        block[0] ^= FirstBlockMaskHigh;
        block[1] ^= FirstBlockMaskLow;
    }
    // The length is not yet proven at this point. Callers must compare it with the real size of
    // the stream before they use it.
    length = block[0];
    when = block[1];
    return true;
}

// Undoes MakeCheck: D(check) ^ chain must give back the length and time of the header. It can hold
// only if chain has been moved on to the last data block. In a clear stream the two words are
// compared as stored.
bool CheckBlockHolds(const CTripleDes& cipher, const uint8_t check[8], const uint32_t chain[2],
                     uint32_t length, uint32_t when, bool clear) {
    uint32_t block[2];
    LoadBlock(check, block);
    if (!clear) {
        cipher.DecryptBlock(block);
        block[0] ^= chain[0];
        block[1] ^= chain[1];
    }
    return block[0] == length && block[1] == when;
}

}  // namespace

Result EncryptFile3Des(const uint8_t key[kTripleDesKeySize], const std::string& source,
                       const std::string& dest, int append, const CancelFlag* cancel) {
    platform::UniqueFd in = OpenForReading(source);
    if (!in) {
        return E_ENCRYPT_OPEN;
    }
    const off_t size = FileLength(in.get());
    if (size < 0 || static_cast<uint64_t>(size) > kMaxStreamPlaintext) {
        return E_ENCRYPT_OPEN;
    }
    // Opened without truncating, so that a dest that is the source (through
    // any name) is refused before anything of it is lost.
    platform::UniqueFd out = OpenForWriting(dest, true);
    if (!out || IsSameFile(out.get(), in.get()) ||
        (append == 0 && ::ftruncate(out.get(), 0) != 0)) {
        return E_ENVELOPE_WRITE;
    }
    const CTripleDes cipher(key);
    // The length is fixed here, before any data is read, since it goes into the header. Bytes
    // added to the source later are not read, and a source that has become shorter ends in a read
    // error.
    const uint32_t length = static_cast<uint32_t>(size);
    const uint32_t when = Now();
    uint32_t chain[2];
    uint8_t head[16];
    MakeHead(cipher, length, when, head, chain);
    if (!WriteExact(out.get(), head, sizeof head)) {
        return E_ENVELOPE_WRITE;
    }
    BlockBuffer buffer;
    uint64_t left = length;
    while (left > 0) {
        if (IsCancelled(cancel)) {
            return E_CANCELLED;
        }
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left, kFileBlockSize));
        if (!ReadExact(in.get(), buffer.get(), take)) {
            return E_ENCRYPT_OPEN;
        }
        // Only the last chunk can need padding, because kFileBlockSize is 64 KiB, a multiple of 8.
        // A last chunk of 13 bytes gives (13 + 7) / 8 * 8 = 16, so three zero bytes follow it, and
        // the padded size never exceeds the buffer.
        const size_t padded = (take + kBlock - 1) / kBlock * kBlock;
        std::memset(buffer.get() + take, 0, padded - take);
        cipher.EncryptCbc(buffer.get(), padded / kBlock, chain);
        if (!WriteExact(out.get(), buffer.get(), padded)) {
            return E_ENVELOPE_WRITE;
        }
        left -= take;
    }
    // Asked once more after the loop, so that a cancel during the last chunk also ends before the
    // check block is written.
    if (IsCancelled(cancel)) {
        return E_CANCELLED;
    }
    uint8_t check[kBlock];
    MakeCheck(cipher, length, when, chain, check);
    // The result of closing the file counts too: a failure there is reported as a write error and
    // not as success.
    if (!WriteExact(out.get(), check, sizeof check) || !out.reset()) {
        return E_ENVELOPE_WRITE;
    }
    return 0;
}

Result DecryptFile3Des(const uint8_t key[kTripleDesKeySize], const std::string& source,
                       const std::string& dest, int64_t offset, const CancelFlag* cancel) {
    platform::UniqueFd in = OpenForReading(source);
    if (!in) {
        return E_ENVELOPE_READ;
    }
    const off_t size = FileLength(in.get());
    if (size < 0 || offset < 0 || offset > size || ::lseek(in.get(), offset, SEEK_SET) != offset) {
        return E_ENVELOPE_READ;
    }
    const uint64_t streamLength = static_cast<uint64_t>(size - offset);
    // This keeps the subtraction of kStreamOverhead further down from wrapping. An offset equal to
    // the size passes the test above and ends here.
    if (streamLength < kStreamOverhead) {
        return E_KEY_NOT_OURS;
    }
    uint8_t head[16];
    if (!ReadExact(in.get(), head, sizeof head)) {
        return E_ENVELOPE_READ;
    }
    const CTripleDes cipher(key);
    uint32_t length = 0, when = 0, chain[2];
    bool clear = false;
    // The length in the header must lead to exactly the bytes present: a stream of 40 bytes admits
    // only lengths 9 to 16. A wrong key mostly yields a length that does not fit, and so fails
    // before anything is created beside dest.
    if (!ReadHead(cipher, head, true, length, when, chain, clear) ||
        streamLength != TripleDesStreamLength(length)) {
        return E_KEY_NOT_OURS;
    }

    // The plaintext goes to a new file beside dest, which takes dest's name
    // only once the check block has passed: a damaged stream leaves a file
    // already at dest as it was. Dest may not be the source itself.
    if (IsSameFile(in.get(), dest)) {
        return E_DECRYPT_WRITE;
    }
    CSaveFile out;
    if (!out.Open(dest)) {
        return E_DECRYPT_WRITE;
    }
    // From here on every failure wipes what was written.
    auto fail = [&](Result result) {
        out.Discard();
        return result;
    };
    BlockBuffer buffer;
    uint64_t cipherLeft = streamLength - kStreamOverhead;
    uint64_t plainLeft = length;
    while (cipherLeft > 0) {
        if (IsCancelled(cancel)) {
            return fail(E_CANCELLED);
        }
        // cipherLeft is a multiple of 8 after the length test above, so each chunk holds whole
        // blocks.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(cipherLeft, kFileBlockSize));
        if (!ReadExact(in.get(), buffer.get(), take)) {
            return fail(E_ENVELOPE_READ);
        }
        if (clear) {
            LoadBlock(buffer.get() + take - kBlock, chain);
        } else {
            cipher.DecryptCbc(buffer.get(), take / kBlock, chain);
        }
        // Drops the padding: for 13 bytes of plaintext the chunk has 16 bytes and 13 are written.
        const size_t give = static_cast<size_t>(std::min<uint64_t>(plainLeft, take));
        if (!WriteExact(out.fd(), buffer.get(), give)) {
            return fail(E_DECRYPT_WRITE);
        }
        cipherLeft -= take;
        plainLeft -= give;
    }
    uint8_t check[kBlock];
    if (!ReadExact(in.get(), check, sizeof check)) {
        return fail(E_ENVELOPE_READ);
    }
    if (!CheckBlockHolds(cipher, check, chain, length, when, clear)) {
        return fail(E_KEY_NOT_OURS);
    }
    // Dest is looked up again, since the name may have come to mean the source while the stream
    // was being read. Commit comes last because it is what puts the new file in dest's place.
    if (IsSameFile(in.get(), dest) || !out.Commit()) {
        return fail(E_DECRYPT_WRITE);
    }
    return 0;
}

size_t EncryptBuffer3Des(const uint8_t key[kTripleDesKeySize], const void* data, uint8_t* out,
                         uint32_t length) {
    const CTripleDes cipher(key);
    const uint32_t when = Now();
    uint32_t chain[2];
    MakeHead(cipher, length, when, out, chain);
    uint8_t* body = out + 16;
    // The cast comes before the addition, so that with a 64-bit size_t a length near 2^32 does not
    // wrap.
    const size_t padded = (static_cast<size_t>(length) + kBlock - 1) / kBlock * kBlock;
    if (length > 0) {
        // The plaintext may already lie at out + 16, as memmove allows overlap. The first 16 bytes
        // of out have been overwritten by the head at this point, so data must not lie there. With
        // a length of zero, data is not touched.
        std::memmove(body, data, length);
    }
    std::memset(body + length, 0, padded - length);
    cipher.EncryptCbc(body, padded / kBlock, chain);
    MakeCheck(cipher, length, when, chain, body + padded);
    return kStreamOverhead + padded;
}

Result DecryptBuffer3Des(const uint8_t key[kTripleDesKeySize], const uint8_t* data, size_t length,
                         uint8_t* out, size_t capacity, size_t offset) {
    if (data == nullptr || offset > length || length - offset < kStreamOverhead) {
        return E_KEY_READ;
    }
    const uint8_t* stream = data + offset;
    const size_t streamLength = length - offset;
    const CTripleDes cipher(key);
    uint32_t plainLength = 0, when = 0, chain[2];
    bool clear = false;
    // The limit of 0x7FFFFFFF is there because the length is also the return value, and must stay
    // in the positive 32-bit range.
    if (!ReadHead(cipher, stream, false, plainLength, when, chain, clear) ||
        streamLength != TripleDesStreamLength(plainLength) || plainLength > 0x7FFFFFFFu) {
        return E_KEY_READ;
    }
    if (capacity < plainLength) {
        return E_DECRYPT_BUFFER;
    }
    const uint8_t* body = stream + 16;
    // The three blocks taken off are the magic, the header block and the check block. For 13 bytes
    // of plaintext the stream has 40 bytes, so blocks is 40 / 8 - 3 = 2 and whole is 1.
    const size_t blocks = streamLength / kBlock - 3;
    // Whole blocks straight into out, a short last block through `last`.
    const size_t whole = plainLength / kBlock;
    if (whole > 0) {
        // Out may start at body or before it: what is written then stays behind the last block and
        // the check block, which are read later.
        std::memmove(out, body, whole * kBlock);
        cipher.DecryptCbc(out, whole, chain);
    }
    uint8_t last[kBlock];
    // True when the plaintext does not end on a block boundary. Going through last keeps the
    // padding out of the caller's buffer, which may have room for exactly plainLength bytes.
    if (blocks > whole) {
        std::memcpy(last, body + whole * kBlock, kBlock);
        cipher.DecryptCbc(last, 1, chain);
        std::memcpy(out + whole * kBlock, last, plainLength - whole * kBlock);
    }
    explicit_bzero(last, sizeof last);
    if (!CheckBlockHolds(cipher, body + blocks * kBlock, chain, plainLength, when, false)) {
        if (plainLength > 0) {
            explicit_bzero(out, plainLength);
        }
        return E_KEY_READ;
    }
    return static_cast<Result>(plainLength);
}

void DecryptBlocks3Des(const uint8_t key[kTripleDesKeySize], uint8_t* data, int blockCount) {
    if (data == nullptr || blockCount <= 0) {
        return;
    }
    const CTripleDes cipher(key);
    // Chaining starts from the mask itself. Run over a stream from its byte 8 on, this would
    // therefore yield the length and time first and the padded plaintext after them.
    uint32_t chain[2] = {FirstBlockMaskHigh, FirstBlockMaskLow};
    cipher.DecryptCbc(data, static_cast<size_t>(blockCount), chain);
}

Result EncryptFileWithKey(const std::string& source, const std::string& dest,
                          const CBigNumber192& key, int append) {
    uint8_t bytes[kTripleDesKeySize];
    key.WriteBytes(bytes);
    // The result is kept in a variable so that the key bytes are wiped on success and failure
    // alike.
    const Result result = EncryptFile3Des(bytes, source, dest, append, nullptr);
    explicit_bzero(bytes, sizeof bytes);
    return result;
}

Result DecryptFileWithKey(const std::string& dest, const std::string& source,
                          const CBigNumber192& key, int64_t offset) {
    uint8_t bytes[kTripleDesKeySize];
    key.WriteBytes(bytes);
    const Result result = DecryptFile3Des(bytes, source, dest, offset, nullptr);
    explicit_bzero(bytes, sizeof bytes);
    return result;
}

}  // namespace vantrel
