/*
 * Parses key files, checks their integrity and unlocks the private keys in them.
 * ParseKeyFileLayout turns raw bytes into a list of records and the offset where they end; what
 * follows is addressed by its distance from the end of the file. Unlocking a key and accepting a
 * foreign file both go through the digest trailer, the layout and the self-signature, in that
 * order. Unlocking then decrypts one entry and proves it by its check signature and key id. A
 * KeyFileLayout is meaningful only together with the bytes it was parsed from.
 */
#include "security/keystore/KeyFile.h"

#include <algorithm>
#include <cstring>

#include "security/codec/SignatureStatus.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/envelope/TripleDesStream.h"
#include "security/keystore/PassPhraseKey.h"

namespace vantrel {
namespace {

constexpr size_t kDigestChunk = 64 * 1024;

// The dates and extra values inside a private block are little-endian, unlike the other integers
// of the file: bytes 78 56 34 12 give 0x12345678.
uint32_t LoadUint32LE(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
           (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
}

// Copies the tag and length along with the content, because the signature covers records as they
// are stored. The record's offset points past its 4-byte head, hence the step back.
void AppendRecord(std::vector<uint8_t>& out, std::span<const uint8_t> bytes,
                  const KeyFileRecord& record) {
    const uint8_t* head = bytes.data() + record.offset - kKeyFileRecordHeadSize;
    out.insert(out.end(), head, head + kKeyFileRecordHeadSize + record.length);
}

// Wipes a block of key material when it goes out of scope.
struct WipeOnExit {
    // Not owned. Declare the guard after the buffer it points to, so that it is destroyed first
    // and the buffer still exists when it is wiped.
    void* data;
    size_t size;
    ~WipeOnExit() { WipeMemory(data, size); }
};

// The stream's length, with the position back at its start.
Result StreamLength(std::FILE* file, long& size) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return E_FILE_SEEK;
    }
    size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return E_FILE_SEEK;
    }
    return 0;
}

}  // namespace

void WipePrivateKey(CPrivateKeyInfo& key) {
    key.Wipe();
}

// With duplicate tags the first record wins. The pointer leads into records and is valid only
// until that vector changes.
const KeyFileRecord* KeyFileLayout::Find(uint16_t tag) const {
    for (const KeyFileRecord& record : records) {
        if (record.tag == tag) {
            return &record;
        }
    }
    return nullptr;
}

Result ParseKeyFileLayout(std::span<const uint8_t> bytes, KeyFileLayout& out) {
    out = KeyFileLayout{};
    out.size = bytes.size();
    if (bytes.size() < kKeyFileMagicSize) {
        return E_KEY_READ;
    }
    // Only seven of the eight magic bytes are compared, as the last one is free. The size test
    // above makes them readable.
    if (!std::equal(kKeyFileMagicPrefix.begin(), kKeyFileMagicPrefix.end(), bytes.begin())) {
        return E_KEY_NOT_OURS;
    }
    if (bytes.size() < kKeyFileRecordsOffset) {
        return E_KEYFILE_CHECK;
    }
    // Records may use everything up to the fixed tail of the file.
    if (bytes.size() < kKeyFileRecordsOffset + kPublicKeyBlockFromEnd) {
        return E_KEY_READ;
    }
    // The smallest file that gets here has 14 + 296 = 310 bytes, and its limit is 14: no room for
    // a record, so only a count of 0 passes.
    const size_t limit = bytes.size() - kPublicKeyBlockFromEnd;
    const uint16_t count = LoadUint16BE(bytes.data() + kKeyFileMagicSize + kKeyFileReservedSize);
    size_t position = kKeyFileRecordsOffset;
    // The count comes from the file, so the reservation is capped by how many empty records could
    // fit. With 40 bytes of room and a count of 65535, space for 10 is reserved.
    out.records.reserve(std::min<size_t>(count, (limit - position) / kKeyFileRecordHeadSize));
    for (uint16_t i = 0; i < count; ++i) {
        // The loop keeps position <= limit, so this subtraction cannot wrap. Comparing what is
        // left, rather than adding to position, keeps both bounds tests free of overflow.
        if (limit - position < kKeyFileRecordHeadSize) {
            return E_KEY_READ;
        }
        KeyFileRecord record;
        record.tag = LoadUint16BE(bytes.data() + position);
        record.length = LoadUint16BE(bytes.data() + position + 2);
        record.offset = position + kKeyFileRecordHeadSize;
        if (limit - record.offset < record.length) {
            return E_KEY_READ;
        }
        out.records.push_back(record);
        position = record.offset + record.length;
    }
    // Anything between here and the limit is left to the private entries; it is at most limit,
    // which later size calculations rely on.
    out.recordsEnd = position;
    return 0;
}

// Leaves value untouched on failure, so callers set a default first; ReadPrivateKeyEntry, for one,
// starts its entry count at 0.
bool RecordFirstWord(std::span<const uint8_t> bytes, const KeyFileRecord& record, uint32_t& value) {
    if (record.length < 4 || record.offset + 4 > bytes.size()) {
        return false;
    }
    value = LoadUint32BE(bytes.data() + record.offset);
    return true;
}

// Trusts the record's bounds, so the record must come from ParseKeyFileLayout over the same bytes.
// Content without a NUL is taken in full.
std::string RecordText(std::span<const uint8_t> bytes, const KeyFileRecord& record) {
    const char* text = reinterpret_cast<const char*>(bytes.data() + record.offset);
    const void* nul = memchr(text, 0, record.length);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : record.length;
    return std::string(text, length);
}

Result ReadKeyFileBytes(std::FILE* file, std::vector<uint8_t>& out) {
    out.clear();
    if (file == nullptr) {
        return E_KEY_READ;
    }
    long size = 0;
    if (Result r = StreamLength(file, size); r != 0) {
        return r;
    }
    if (static_cast<unsigned long>(size) > kMaxKeyFileSize) {
        return E_KEY_OUT_OF_MEMORY;
    }
    out.resize(static_cast<size_t>(size));
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), file);
    // Rewinds before the count is judged, so a short read also leaves the stream at its start.
    std::fseek(file, 0, SEEK_SET);
    if (got != out.size()) {
        out.clear();
        return E_KEY_READ;
    }
    return 0;
}

Result CheckFileDigestTrailer(std::span<const uint8_t> bytes) {
    if (bytes.size() < kDigestTrailerSize) {
        return E_KEY_READ;
    }
    uint8_t digest[kMd5DigestSize];
    Md5Context context;
    Md5Init(context);
    // Everything before the last 16 bytes is hashed; the size test above keeps this from wrapping.
    // A file of exactly 16 bytes is compared with the digest of empty input.
    size_t body = bytes.size() - kDigestTrailerSize;
    for (size_t done = 0; done < body;) {
        size_t piece = std::min(kDigestChunk, body - done);
        Md5Update(context, bytes.data() + done, static_cast<uint32_t>(piece));
        done += piece;
    }
    Md5Final(digest, context);
    return memcmp(digest, bytes.data() + body, kMd5DigestSize) == 0 ? 0 : E_FILE_DIGEST_BAD;
}

// Hashes in 64 KiB pieces instead of loading the file, so it also works on files above
// kMaxKeyFileSize; ReadPrivateKeyEntry needs it for those.
Result CheckFileDigestTrailer(std::FILE* file) {
    if (file == nullptr) {
        return E_KEY_READ;
    }
    long size = 0;
    if (Result r = StreamLength(file, size); r != 0) {
        return r;
    }
    if (static_cast<size_t>(size) < kDigestTrailerSize) {
        return E_KEY_READ;
    }
    std::vector<uint8_t> chunk;
    try {
        chunk.resize(kDigestChunk);
    } catch (const std::bad_alloc&) {
        return E_KEY_OUT_OF_MEMORY;
    }
    Md5Context context;
    Md5Init(context);
    size_t remaining = static_cast<size_t>(size) - kDigestTrailerSize;
    while (remaining > 0) {
        size_t piece = std::min(chunk.size(), remaining);
        if (std::fread(chunk.data(), 1, piece, file) != piece) {
            std::fseek(file, 0, SEEK_SET);
            return E_KEY_READ;
        }
        Md5Update(context, chunk.data(), static_cast<uint32_t>(piece));
        remaining -= piece;
    }
    uint8_t stored[kDigestTrailerSize];
    // The loop stopped exactly at the trailer, so this read continues with the stored digest.
    size_t got = std::fread(stored, 1, sizeof stored, file);
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return E_FILE_SEEK;
    }
    if (got != sizeof stored) {
        return E_KEY_READ;
    }
    return memcmp(digest, stored, kMd5DigestSize) == 0 ? 0 : E_FILE_DIGEST_BAD;
}

Result ReadKeyFileHeader(std::FILE* file, std::string& address, size_t room, bool rewind) {
    std::vector<uint8_t> bytes;
    Result result = ReadKeyFileBytes(file, bytes);
    if (result != 0) {
        // An oversized file is reported as a plain read error here, and so is a missing record
        // count below; callers of this function see neither special code.
        return result == E_KEY_OUT_OF_MEMORY ? E_KEY_READ : result;
    }
    KeyFileLayout layout;
    result = ParseKeyFileLayout(bytes, layout);
    if (result == E_KEYFILE_CHECK) {
        return E_KEY_READ;
    }
    if (result != 0) {
        return result;
    }
    const KeyFileRecord* owner = layout.Find(kRecordOwnerAddress);
    if (owner == nullptr) {
        return E_KEY_READ;
    }
    std::string text = RecordText(bytes, *owner);
    // room includes the NUL, so a room of 1024 accepts at most 1023 characters. address is
    // assigned only after this test and keeps its old value on failure.
    if (text.size() + 1 > room) {
        return E_KEY_READ;
    }
    address = std::move(text);
    if (!rewind) {
        // ReadKeyFileBytes has already rewound the stream, so only the other case needs a seek.
        std::fseek(file, static_cast<long>(layout.recordsEnd), SEEK_SET);
    }
    return 0;
}

Result ReadKeyFileStatus(std::FILE* file, uint32_t& status) {
    std::vector<uint8_t> bytes;
    Result result = ReadKeyFileBytes(file, bytes);
    if (result != 0) {
        return result == E_KEY_OUT_OF_MEMORY ? E_KEY_READ : result;
    }
    KeyFileLayout layout;
    result = ParseKeyFileLayout(bytes, layout);
    if (result != 0) {
        return result == E_KEYFILE_CHECK ? E_KEY_READ : result;
    }
    if (const KeyFileRecord* record = layout.Find(kRecordStatus)) {
        RecordFirstWord(bytes, *record, status);
    }
    return 0;
}

Result ReadPublicKeyBlock(std::span<const uint8_t> bytes, CPublicKeyInfo& key) {
    if (bytes.size() < kPublicKeyBlockFromEnd) {
        return E_KEY_READ;
    }
    // The block starts 296 bytes before the end. Within it the modulus takes bytes 0 to 127,
    // creation 128, expiry 132 and the key id 136 to 151.
    const uint8_t* block = bytes.data() + bytes.size() - kPublicKeyBlockFromEnd;
    key.modulus.FromBytes(block);
    key.creation = LoadUint32BE(block + kModulusSize);
    key.expiry = LoadUint32BE(block + kModulusSize + 4);
    key.keyId.FromBytes(block + kModulusSize + 8);
    return 0;
}

Result ReadPublicKeyBlock(std::FILE* file, CPublicKeyInfo& key) {
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) {
        return E_KEY_READ;
    }
    long size = std::ftell(file);
    uint8_t block[kPublicKeyBlockSize];
    if (size < static_cast<long>(kPublicKeyBlockFromEnd) ||
        std::fseek(file, size - static_cast<long>(kPublicKeyBlockFromEnd), SEEK_SET) != 0 ||
        std::fread(block, 1, sizeof block, file) != sizeof block) {
        std::fseek(file, 0, SEEK_SET);
        return E_KEY_READ;
    }
    std::fseek(file, 0, SEEK_SET);
    std::vector<uint8_t> tail(block, block + sizeof block);
    // The other overload counts 296 bytes back from the end of its input. Padding the 152 bytes
    // read to 296 puts the block at index 0, where that overload looks; the zeros stand in for
    // signature and trailer and are not read.
    tail.resize(kPublicKeyBlockFromEnd);
    return ReadPublicKeyBlock(tail, key);
}

void PickCheckBytes(const uint8_t block[kPrivateBlockSize], uint8_t out[kCheckByteCount]) {
    for (size_t k = 0; k < kCheckByteCount; ++k) {
        // Positions run 0, 37, 74 and so on, up to 518 for k = 14, then wrap: k = 15 gives 555 mod
        // 521 = 34. The order matters, because the recovered message is compared byte by byte.
        out[k] = block[(kCheckByteStride * k) % kCheckByteModulus];
    }
}

void LoadPrivateBlock(const uint8_t block[kPrivateBlockSize], CPrivateKeyInfo& key) {
    key.p.FromBytes(block + kPrivateOffsetP);
    key.q.FromBytes(block + kPrivateOffsetQ);
    key.c1.FromBytes(block + kPrivateOffsetC1);
    key.c2.FromBytes(block + kPrivateOffsetC2);
    key.n.FromBytes(block + kPrivateOffsetN);
    key.creation = LoadUint32LE(block + kPrivateOffsetCreation);
    key.expiry = LoadUint32LE(block + kPrivateOffsetExpiry);
    key.extra1 = LoadUint32LE(block + kPrivateOffsetValue1);
    key.extra2 = LoadUint32LE(block + kPrivateOffsetValue2);
}

std::vector<uint8_t> BuildSignedContent(std::span<const uint8_t> bytes,
                                        const KeyFileLayout& layout) {
    std::vector<uint8_t> content;
    // Cannot wrap for a parsed file: the records end at least 296 bytes before the end and the
    // signature starts 144 before it. The tail copied below therefore always includes the
    // public-key block.
    size_t signatureStart = bytes.size() - kSelfSignatureFromEnd;
    content.reserve(signatureStart - layout.recordsEnd + 1024);
    for (const KeyFileRecord& record : layout.records) {
        // Records with other tags, such as the status and its time, stay outside the signature, so
        // they can change without a new one. Records are appended in file order; another order
        // would give different signed bytes.
        if (record.tag == kRecordOwnerAddress || record.tag == kRecordSigned1305 ||
            record.tag == kRecordEntryCount) {
            AppendRecord(content, bytes, record);
        }
    }
    content.insert(content.end(), bytes.begin() + static_cast<long>(layout.recordsEnd),
                   bytes.begin() + static_cast<long>(signatureStart));
    return content;
}

namespace {

// The self-signature over the signed content, by the key of the public block.
Result VerifySelfSignature(std::span<const uint8_t> bytes, const KeyFileLayout& layout,
                           const CPublicKeyInfo& key) {
    std::vector<uint8_t> signedContent = BuildSignedContent(bytes, layout);
    CBigNumber1024 selfSignature;
    selfSignature.FromBytes(bytes.data() + bytes.size() - kSelfSignatureFromEnd);
    // The dates come from the same public block as the modulus, and that block is itself part of
    // the signed content.
    const uint32_t keyDates[2] = {key.creation, key.expiry};
    uint32_t signingTime = 0;
    return VerifyBlockSignature(key.modulus, keyDates, selfSignature, signedContent.data(),
                                static_cast<uint32_t>(signedContent.size()), &signingTime);
}

// Shared by both public readers. anyStatus skips the status test and accepts an expired key. The
// order of the checks decides which error a caller sees, so moving one changes the reported
// result.
Result ReadPrivateKeyEntry(CBigNumber128& keyId, CPrivateKeyInfo& out,
                           const uint8_t passKey[kPassPhraseKeySize], std::FILE* file,
                           bool takeNewest, bool anyStatus) {
    // Wiping first means that every early return leaves no old key in out.
    WipePrivateKey(out);
    // The file is read once; its trailer is checked in memory. A file too
    // large to hold still has its digest checked first, as the results go.
    std::vector<uint8_t> bytes;
    Result result = ReadKeyFileBytes(file, bytes);
    if (result == E_KEY_OUT_OF_MEMORY) {
        const Result digest = CheckFileDigestTrailer(file);
        return digest != 0 ? digest : result;
    }
    if (result == 0) {
        result = CheckFileDigestTrailer(bytes);
    }
    if (result != 0) {
        return result;
    }
    KeyFileLayout layout;
    result = ParseKeyFileLayout(bytes, layout);
    if (result != 0) {
        return result;
    }

    uint32_t entryCount = 0;
    // Looks at every record rather than using Find, so with several status records each must allow
    // use, while the last readable entry count wins. A status record under 4 bytes is judged as
    // status 0.
    for (const KeyFileRecord& record : layout.records) {
        if (record.tag == kRecordStatus) {
            uint32_t status = 0;
            RecordFirstWord(bytes, record, status);
            if (!anyStatus && !CSignatureStatus(static_cast<int>(status)).AllowsPrivateKeyUse()) {
                return E_KEY_NOT_ACTIVATED;
            }
        } else if (record.tag == kRecordEntryCount) {
            RecordFirstWord(bytes, record, entryCount);
        }
    }

    CPublicKeyInfo publicKey;
    // The result needs no test: a parsed layout guarantees more than the 296 bytes this call
    // requires.
    ReadPublicKeyBlock(bytes, publicKey);
    result = VerifySelfSignature(bytes, layout, publicKey);
    if (result != 0 && !(anyStatus && result == E_KEY_EXPIRED)) {
        return result;
    }

    // The entries stand right before the public-key block, newest last.
    const size_t entriesEnd = bytes.size() - kPublicKeyBlockFromEnd;
    // Counts whole 672-byte entries between the records and the public-key block. A search is
    // further limited by the stored entry count, so a file without that record yields no match by
    // key id.
    const size_t available = (entriesEnd - layout.recordsEnd) / kPrivateEntrySize;
    const size_t searchable = std::min<size_t>(available, entryCount);
    // Valid indexes are 0 to available - 1, so available itself marks "none". With no entries at
    // all it is 0, and taking the newest also ends in the mismatch below.
    size_t chosen = available;  // none
    if (takeNewest) {
        if (available > 0) {
            chosen = 0;
        }
    } else {
        uint8_t wanted[kKeyIdSize];
        keyId.WriteBytes(wanted);
        for (size_t k = 0; k < searchable; ++k) {
            // Index 0 is the newest entry, 968 bytes before the end; index 1 starts at 968 + 672 =
            // 1640 before it. The key id follows the 656-byte block, so those of the two entries
            // stand 312 and 984 bytes before the end.
            const uint8_t* id = bytes.data() + bytes.size() - kNewestEntryFromEnd -
                                kPrivateEntrySize * k + kPrivateBlockSize;
            if (memcmp(id, wanted, kKeyIdSize) == 0) {
                chosen = k;
                break;
            }
        }
    }
    if (chosen == available) {
        return E_KEY_ID_MISMATCH;
    }

    const uint8_t* entry =
        bytes.data() + bytes.size() - kNewestEntryFromEnd - kPrivateEntrySize * chosen;
    uint8_t block[kPrivateBlockSize];
    WipeOnExit wipeBlock{block, sizeof block};
    // Decryption works in place on this copy, so the file bytes stay encrypted and the plain block
    // is covered by the guard above.
    memcpy(block, entry, kPrivateBlockSize);
    DecryptBlocks3Des(passKey, block, static_cast<int>(kPrivateBlockDesBlocks));
    CPrivateKeyInfo key;
    // Declared after the key it refers to, so it wipes the key before the key's own destruction,
    // on success as well as on each return below.
    struct WipeKeyOnExit {
        CPrivateKeyInfo& key;
        ~WipeKeyOnExit() { WipePrivateKey(key); }
    } wipeKey{key};
    LoadPrivateBlock(block, key);

    uint8_t expected[kCheckByteCount];
    WipeOnExit wipeExpected{expected, sizeof expected};
    PickCheckBytes(block, expected);
    CBigNumber1024 check;
    check.FromBytes(block + kPrivateOffsetCheck);
    uint8_t message[kModulusSize] = {};
    WipeOnExit wipeMessage{message, sizeof message};
    int messageBits = 0;
    // A wrong pass-phrase key decrypts to noise, so the check signature will not recover the
    // expected bytes. The message must be exactly 40 * 8 = 320 bits long, and only then are its 40
    // bytes compared.
    if (RwRecover(key.n, check, &messageBits, message) != 0 ||
        messageBits != static_cast<int>(kCheckByteCount * 8) ||
        memcmp(message, expected, kCheckByteCount) != 0) {
        return E_SIG_VERIFY_FAILED;
    }

    // The unlocked key must be the entry's own key, and the newest entry's
    // key the one whose public block signed the file.
    CPublicKeyInfo unlocked;
    unlocked.modulus = key.n;
    unlocked.creation = key.creation;
    unlocked.expiry = key.expiry;
    // The id is computed from the decrypted modulus and dates, then compared with the one stored
    // in clear beside the block; this ties the entry's label to its content.
    ComputeKeyId(&unlocked);
    CBigNumber128 entryId;
    entryId.FromBytes(entry + kPrivateBlockSize);
    // Only index 0 is held against the public block. Older entries carry other keys, so the
    // modulus test would refuse them.
    if (unlocked.keyId != entryId || (chosen == 0 && key.n != publicKey.modulus)) {
        return E_KEY_ID_MISMATCH;
    }

    // The first write to out since it was wiped; all checks have passed. keyId is likewise changed
    // only here, and only when the newest entry was asked for.
    out = key;
    if (takeNewest) {
        keyId = entryId;
    }
    return 0;
}

}  // namespace

Result ReadPrivateKeyFile(CBigNumber128& keyId, CPrivateKeyInfo& out,
                          const uint8_t passKey[kPassPhraseKeySize], std::FILE* file,
                          bool takeNewest) {
    return ReadPrivateKeyEntry(keyId, out, passKey, file, takeNewest, false);
}

Result ReadOwnersNewestKey(CPrivateKeyInfo& out, const uint8_t passKey[kPassPhraseKeySize],
                           std::FILE* file) {
    // The id handed out for the newest entry is not needed here and is dropped.
    CBigNumber128 keyId;
    return ReadPrivateKeyEntry(keyId, out, passKey, file, true, true);
}

Result VerifyForeignKeyFile(std::span<const uint8_t> bytes, std::string& owner,
                            CPublicKeyInfo& key) {
    owner.clear();
    key = CPublicKeyInfo{};
    if (Result result = CheckFileDigestTrailer(bytes); result != 0) {
        return result;
    }
    KeyFileLayout layout;
    if (Result result = ParseKeyFileLayout(bytes, layout); result != 0) {
        return result;
    }
    const KeyFileRecord* ownerRecord = layout.Find(kRecordOwnerAddress);
    // Fills key before the remaining checks, so key may hold values after a failure, while owner
    // is set only at the end. Callers must go by the result.
    if (ownerRecord == nullptr || ReadPublicKeyBlock(bytes, key) != 0) {
        return E_KEY_READ;
    }
    std::string address = RecordText(bytes, *ownerRecord);
    if (address.size() + 1 > kOwnerAddressRoom) {
        return E_KEY_READ;
    }
    // The id is recomputed on a copy, so that the stored one in key remains for the comparison.
    CPublicKeyInfo computed = key;
    if (ComputeKeyId(&computed) != 0 || computed.keyId != key.keyId) {
        return E_KEY_ID_MISMATCH;
    }
    const Result verified = VerifySelfSignature(bytes, layout, key);
    // Expiry is the only signature result let through, and it is turned into 0; a caller that
    // cares must look at key.expiry.
    if (verified != 0 && verified != E_KEY_EXPIRED) {
        return verified;
    }
    owner = std::move(address);
    return 0;
}

}  // namespace vantrel
