/*
 * Seals a file under a fresh session key that only the recipient's private key recovers, and opens
 * such files again. Sealing writes the header, the optional block and the Rabin block, closes the
 * file, then hands the session key and both paths to EncryptFile3Des for the stream. Both readers
 * start with ReadEnvelopeHeader, which turns the length stored in the file into checked offsets,
 * then reopen the file and seek to the part they need.
 */
#include "security/envelope/FileEnvelope.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/SessionKeyBlock.h"
#include "security/envelope/TripleDesStream.h"

namespace vantrel {
namespace {

constexpr size_t kHeaderSize = kFileEnvelopeBlockOffset;  // 44

// Only the block length is stored little-endian; the other header numbers go through the
// big-endian helpers, so the two sets must not be mixed. The bytes 10 01 00 00 load as 16 + 256 =
// 272.
uint32_t LoadUint32LE(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

void StoreUint32LE(uint32_t value, uint8_t* out) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The session key, wiped when it goes.
struct SessionKey {
    uint8_t bytes[kTripleDesKeySize] = {};
    // A plain memset just before the end of the object's life may be optimised away;
    // explicit_bzero is not. As a destructor it also covers the early returns.
    ~SessionKey() { explicit_bzero(bytes, sizeof bytes); }
};

}  // namespace

// The row order of the table decides when several bits are set: flags 0x3 give 0x215D5782, and
// 0x1100 gives 0x215D5793 because the 0x1000 row stands before the 0x100 row. Reordering the rows
// changes what is written.
uint32_t SecureFileKindForFlags(uint32_t flags) {
    for (const auto& entry : kSecureFileKinds) {
        if (flags & entry.flag) {
            return entry.kind;
        }
    }
    return kPlainSecureFileKind;
}

Result IdentifyResultForKind(uint32_t kind) {
    for (const auto& entry : kSecureFileKinds) {
        if (entry.kind == kind) {
            return entry.identifyResult;
        }
    }
    return 0;
}

bool IsEnvelopeKind(uint32_t kind) {
    return kind >= kEnvelopeKindFirst && kind <= kEnvelopeKindLast;
}

// SealFile and the readers both ask this, so it settles for both sides whether the length field
// exists. Adding a kind here would shift the Rabin offset for files of that kind already written
// without the field.
bool KindCarriesBlock(uint32_t kind) {
    return kind == 0x215D5792 || kind == 0x215D5793;
}

Result ReadEnvelopeHeader(const std::string& path, EnvelopeHeader& header) {
    header = EnvelopeHeader{};
    platform::UniqueFd in = OpenForReading(path);
    if (!in) {
        return E_ENVELOPE_READ;
    }
    const off_t size = FileLength(in.get());
    uint8_t head[kHeaderSize];
    // The magic is read on its own first, so a short file of some other type is reported as not an
    // envelope; only fewer than 8 bytes count as a read error.
    if (size < 0 || !ReadExact(in.get(), head, 8)) {
        return E_ENVELOPE_READ;
    }
    header.kind = LoadUint32BE(head + 4);
    if (LoadUint32BE(head) != kMagicHigh || !IsEnvelopeKind(header.kind)) {
        return E_KEY_NOT_OURS;
    }
    if (!ReadExact(in.get(), head + 8, kHeaderSize - 8)) {
        return E_ENVELOPE_READ;
    }
    header.keyId.FromBytes(head + kFileEnvelopeIdsOffset);
    header.addressHash.FromBytes(head + kFileEnvelopeIdsOffset + 16);
    header.version = LoadUint16BE(head + kFileEnvelopeVersionOffset);
    header.second = LoadUint16BE(head + kFileEnvelopeSecondOffset);
    header.fileLength = static_cast<uint64_t>(size);
    // The sums are 64-bit, so even the largest 32-bit block length cannot wrap them. With a block
    // of 100 bytes, blockOffset is 48, rabinOffset 148 and streamOffset 276; without the length
    // field the last two are 44 and 172.
    uint64_t offset = kHeaderSize;
    if (KindCarriesBlock(header.kind)) {
        uint8_t length[4];
        if (!ReadExact(in.get(), length, sizeof length)) {
            return E_ENVELOPE_READ;
        }
        header.blockLength = LoadUint32LE(length);
        header.blockOffset = offset + 4;
        offset = header.blockOffset + header.blockLength;
    }
    header.rabinOffset = offset;
    header.streamOffset = offset + kRabinBlockSize;
    // The block length comes from the file: it must leave room for the Rabin
    // block and at least an empty stream.
    if (header.streamOffset + kStreamOverhead > header.fileLength) {
        return E_ENVELOPE_READ;
    }
    return 0;
}

Result SealFileToPublicKey(const std::string& source, const std::string& dest, uint32_t flags,
                           std::string_view address, const CPublicKeyInfo* key, uint16_t second,
                           uint16_t version, const void* block, uint32_t blockLength,
                           const CancelFlag* cancel) {
    // A zero modulus counts as a missing key and is refused before any file is touched.
    if (key == nullptr || key->modulus.IsZero()) {
        return E_SIG_VERIFY_FAILED;
    }
    CPublicKeyInfo copy = *key;
    CBigNumber128 keyId;
    CBigNumber128 addressHash;
    GetKeyId(&copy, &keyId);
    ComputeAddressHash(address, &addressHash);
    return SealFile(source, dest, flags, key->modulus, keyId, addressHash, second, version, block,
                    blockLength, cancel);
}

// Everything that can be judged from the arguments and the source is checked before dest is
// opened, so a bad modulus or an unsuitable block leaves an existing destination as it was. Keep
// new checks of that sort above the open.
Result SealFile(const std::string& source, const std::string& dest, uint32_t flags,
                const CBigNumber1024& modulus, const CBigNumber128& keyId,
                const CBigNumber128& addressHash, uint16_t second, uint16_t version,
                const void* block, uint32_t blockLength, const CancelFlag* cancel) {
    platform::UniqueFd in = OpenForReading(source);
    if (!in) {
        return E_KEY_READ;
    }
    const off_t size = FileLength(in.get());
    if (size < 0) {
        return E_KEY_READ;
    }
    if (static_cast<uint64_t>(size) > kMaxStreamPlaintext) {
        return E_ENCRYPT_OPEN;
    }
    if (IsCancelled(cancel)) {
        return E_CANCELLED;
    }
    if (!IsUsableEnvelopeModulus(modulus)) {
        return E_SIG_VERIFY_FAILED;
    }
    // Readers look for a block only in the certified kinds: one written into
    // any other kind would make the envelope unreadable.
    const uint32_t kind = SecureFileKindForFlags(flags);
    if (blockLength > 0 && (block == nullptr || !KindCarriesBlock(kind))) {
        return E_INVALIDARG;
    }

    // Opened without truncating, so that a dest that is the source (through
    // any name) is refused before anything of it is lost.
    platform::UniqueFd out = OpenForWriting(dest, true);
    if (!out) {
        return E_ENVELOPE_WRITE;
    }
    // The identity test has to come before the truncation. Once the file is empty, append mode
    // puts each write at the current end, so the pieces land in call order from offset 0.
    if (IsSameFile(out.get(), in.get()) || ::ftruncate(out.get(), 0) != 0) {
        return E_ENVELOPE_WRITE;
    }
    in.reset();
    uint8_t head[kHeaderSize + 4];
    StoreUint32BE(kMagicHigh, head);
    StoreUint32BE(kind, head + 4);
    keyId.WriteBytes(head + kFileEnvelopeIdsOffset);
    addressHash.WriteBytes(head + kFileEnvelopeIdsOffset + 16);
    StoreUint16BE(version, head + kFileEnvelopeVersionOffset);
    // OpenSealedFile picks the key block format from this number, and SealSessionKey writes only
    // the randomised one, so a lower value is raised: 258 goes out as 259, while 300 stays 300.
    StoreUint16BE(std::max(second, kFileSecondVersionRandomised), head + kFileEnvelopeSecondOffset);
    // Readers of the certified kinds always read a block length, so one is
    // written for those kinds even when there is no block.
    size_t headSize = kHeaderSize;
    if (KindCarriesBlock(kind)) {
        StoreUint32LE(blockLength, head + kHeaderSize);
        headSize += 4;
    }
    if (!WriteExact(out.get(), head, headSize) ||
        (blockLength > 0 &&
         !WriteExact(out.get(), static_cast<const uint8_t*>(block), blockLength))) {
        return E_ENVELOPE_WRITE;
    }

    SessionKey session;
    MakeSessionKey(session.bytes);
    if (IsCancelled(cancel)) {
        return E_CANCELLED;
    }
    uint8_t rabin[kRabinBlockSize];
    const Result sealed = SealSessionKey(modulus, session.bytes, rabin);
    if (sealed != 0) {
        return sealed;
    }
    // The result of the close is tested too, so an error reported only then still counts as a
    // failed write. The file is closed before EncryptFile3Des gets it by name.
    if (!WriteExact(out.get(), rabin, sizeof rabin) || !out.reset()) {
        return E_ENVELOPE_WRITE;
    }
    return EncryptFile3Des(session.bytes, source, dest, 1, cancel);
}

// Works front to back: the header gives the offsets, the Rabin block gives the session key, and
// the key with the stream offset goes to DecryptFile3Des. A wrong private key is normally noticed
// before that last step.
Result OpenSealedFile(const CPrivateKeyInfo* key, const std::string& sealed, const std::string& out,
                      const CancelFlag* cancel) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    EnvelopeHeader header;
    const Result read = ReadEnvelopeHeader(sealed, header);
    if (read != 0) {
        return read;
    }
    uint8_t rabin[kRabinBlockSize];
    {
        // The inner scope closes this descriptor before decryption starts.
        platform::UniqueFd in = OpenForReading(sealed);
        if (!in || ::lseek(in.get(), static_cast<off_t>(header.rabinOffset), SEEK_SET) < 0 ||
            !ReadExact(in.get(), rabin, sizeof rabin)) {
            return E_ENVELOPE_READ;
        }
    }
    SessionKey session;
    const bool randomised = header.second >= kFileSecondVersionRandomised;
    if (!OpenSessionKey(*key, rabin, randomised, session.bytes)) {
        return E_KEY_NOT_OURS;
    }
    return DecryptFile3Des(session.bytes, sealed, out, static_cast<int64_t>(header.streamOffset),
                           cancel);
}

Result ReadSecureFilePayload(const std::string& path, std::vector<uint8_t>& block) {
    block.clear();
    EnvelopeHeader header;
    const Result read = ReadEnvelopeHeader(path, header);
    // Header errors are translated for this caller: a valid envelope of a kind without a block is
    // answered like a wrong magic, and an unreadable or too short file becomes E_KEY_READ below.
    if (read == E_KEY_NOT_OURS || (read == 0 && !KindCarriesBlock(header.kind))) {
        return E_KEY_NOT_OURS;
    }
    // ReadEnvelopeHeader proves only that the block fits in the file, so a very large file could
    // still ask for gigabytes. The cap must stay ahead of the resize.
    if (read != 0 || header.blockLength > kMaxCertifiedBlock) {
        return E_KEY_READ;
    }
    try {
        block.resize(header.blockLength);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    platform::UniqueFd in = OpenForReading(path);
    if (!in || ::lseek(in.get(), static_cast<off_t>(header.blockOffset), SEEK_SET) < 0 ||
        !ReadExact(in.get(), block.data(), block.size())) {
        // Empties the buffer so that the caller does not see a partly filled block after a
        // failure.
        block.clear();
        return E_KEY_READ;
    }
    return 0;
}

}  // namespace vantrel
