// The file envelope: a file sealed for one recipient.
//
//   0    magic {kind, 0x43C46FFF}, bytes 43 C4 6F FF 21 5D xx xx
//   8    recipient key id (16 bytes, byte form)
//   24   recipient address hash (16 bytes, byte form)
//   40   version, u16 big-endian
//   42   second version number, u16 big-endian: 258 for the doubled
//        session-key block, 259 and above for the randomised one we write
//   44   only for the certified kinds 0x215D5792 and 0x215D5793: the block
//        length B (u32 little-endian), then B bytes
//   44 or 48 + B: the Rabin block carrying the session key (128 bytes)
//   172 or 176 + B: the file as a triple-DES stream under the session key
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/envelope/FileBlocks.h"
#include "security/envelope/StreamFormat.h"

namespace vantrel {

// Kinds of secure file, chosen from the sealing flags by the first of the
// table's bits that is set; no bit of the table gives the plain kind.
struct SecureFileKind {
    uint32_t flag;
    uint32_t kind;
    // What the key store's IdentifySecureFile answers for the kind.
    Result identifyResult;
};

inline constexpr SecureFileKind kSecureFileKinds[] = {
    {0x1, 0x215D5782, MakeResult(0xA0020002u)},     // asks for a return receipt
    {0x2, 0x215D5792, MakeResult(0xA0020003u)},     // certified; block = sealed receipt request
    {0x8, 0x215D5880, MakeResult(0xA0020004u)},     // written by the receipts code
    {0x10, 0x215D5980, MakeResult(0xA0020005u)},    // (not written by this program)
    {0x1000, 0x215D5793, MakeResult(0xA0020006u)},  // sender's own certified copy
    {0x100, 0x215D5981, MakeResult(0xA0020009u)},   // for the pick-up service
};
inline constexpr uint32_t kPlainSecureFileKind = 0x215D5772;  // also sealed drafts

uint32_t SecureFileKindForFlags(uint32_t flags);
// The IdentifySecureFile answer for a kind: 0 for the plain kind and kinds
// outside the table.
Result IdentifyResultForKind(uint32_t kind);
// Any kind from 0x215D5000 to 0x215D5FFF is an envelope.
bool IsEnvelopeKind(uint32_t kind);
// The certified kinds carry a block after the version numbers.
bool KindCarriesBlock(uint32_t kind);

// What the envelope's header says, with every length checked against the file.
struct EnvelopeHeader {
    uint32_t kind = 0;
    CBigNumber128 keyId;
    CBigNumber128 addressHash;
    uint16_t version = 0;
    uint16_t second = 0;
    uint32_t blockLength = 0;
    uint64_t blockOffset = 0;   // where the block's bytes start (0 without one)
    uint64_t rabinOffset = 0;   // the Rabin block
    uint64_t streamOffset = 0;  // the triple-DES stream
    uint64_t fileLength = 0;
};

// Reads and checks the header of a file envelope. 0; E_ENVELOPE_READ when the
// file cannot be opened or read, or is too short for its header, block, Rabin
// block and an empty stream; E_KEY_NOT_OURS when the magic is not an
// envelope's.
Result ReadEnvelopeHeader(const std::string& path, EnvelopeHeader& header);

// SealFile with the key's modulus and key id and the address hash of
// `address`. E_SIG_VERIFY_FAILED for a missing key.
Result SealFileToPublicKey(const std::string& source, const std::string& dest, uint32_t flags,
                           std::string_view address, const CPublicKeyInfo* key, uint16_t second,
                           uint16_t version, const void* block, uint32_t blockLength,
                           const CancelFlag* cancel);

// Seals source into dest for the holder of `modulus`. `version` is written as
// given; the second version number is at least 259 (the randomised key
// block). A block (blockLength nonzero) is taken only for the certified kinds
// (flags 0x2 or 0x1000), which readers know to skip; E_INVALIDARG for a block
// with any other kind or a null block. The certified kinds always carry the
// block length, 0 without a block. 0; E_KEY_READ
// when the source cannot be opened; E_ENCRYPT_OPEN when it holds 4 GiB or
// more; E_SIG_VERIFY_FAILED when the modulus cannot carry the key;
// E_ENVELOPE_WRITE; E_CANCELLED (checked before anything is created, before
// the Rabin step and between the stream's blocks); or the EncryptFile3Des
// result. A dest that is the source (the same device and inode) is refused
// with E_ENVELOPE_WRITE and left as it was. A destination left by a failure
// after its creation is not removed.
Result SealFile(const std::string& source, const std::string& dest, uint32_t flags,
                const CBigNumber1024& modulus, const CBigNumber128& keyId,
                const CBigNumber128& addressHash, uint16_t second, uint16_t version,
                const void* block, uint32_t blockLength, const CancelFlag* cancel);

// Opens a file envelope into `out`. 0; E_NO_KEY for a null key;
// E_ENVELOPE_READ; E_KEY_NOT_OURS (magic, Rabin block or stream check wrong);
// or the DecryptFile3Des result. No output is left on failure.
Result OpenSealedFile(const CPrivateKeyInfo* key, const std::string& sealed, const std::string& out,
                      const CancelFlag* cancel = nullptr);

// The longest block a certified envelope carries: a memory envelope of the
// longest plaintext its length field holds (the receipt request).
inline constexpr uint32_t kMaxCertifiedBlock = static_cast<uint32_t>(BufferEnvelopeLength(0xFFFF));

// The block of a certified envelope (kinds 0x215D5792 and 0x215D5793). 0;
// E_KEY_READ when the file cannot be read, its block does not fit in it or is
// longer than kMaxCertifiedBlock (refused before anything is allocated);
// E_KEY_NOT_OURS for any other kind; E_OUTOFMEMORY.
Result ReadSecureFilePayload(const std::string& path, std::vector<uint8_t>& block);

}  // namespace vantrel
