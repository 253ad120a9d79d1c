/*
 * Assembles key files in memory, takes them apart again and saves the bytes. Private entries are
 * made or re-encrypted first, as opaque blocks of fixed size; BuildKeyFile then joins records,
 * entries and public key, signs a selected part and closes with a digest over the whole.
 * ParseKeyFileContent reverses this, finding the entries by counting back from the end of the
 * file. Numbers inside a private block are little-endian, those in the rest of the file
 * big-endian.
 */
#include "security/keystore/KeyFileWriter.h"

#include <cstring>
#include <ctime>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"
#include "security/envelope/TripleDes.h"
#include "security/envelope/TripleDesStream.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/SafeFile.h"

namespace vantrel {
namespace {

// Used for the number fields of the private block: 0x01020304 is stored as 04 03 02 01.
void StoreUint32LE(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

void AppendUint32BE(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreUint32BE(value, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

// The content may have at most 0xFFFF bytes, since the length is cut to 16 bits without a check
// here; BuildKeyFile tests the two contents that vary in size. The entry count record, 1308,
// begins 05 1C 00 04.
void AppendRecord(std::vector<uint8_t>& out, uint16_t tag, std::span<const uint8_t> content) {
    uint8_t head[4];
    StoreUint16BE(tag, head);
    StoreUint16BE(static_cast<uint16_t>(content.size()), head + 2);
    out.insert(out.end(), head, head + 4);
    out.insert(out.end(), content.begin(), content.end());
}

std::vector<uint8_t> WordBytes(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    StoreUint32BE(value, bytes.data());
    return bytes;
}

// Encrypts in place. The chain starts from the same two masks at each call, so the result depends
// on key and block alone and not on blocks encrypted before.
void EncryptBlock(const uint8_t key[kPassPhraseKeySize], uint8_t block[kPrivateBlockSize]) {
    CTripleDes cipher(key);
    uint32_t chain[2] = {FirstBlockMaskHigh, FirstBlockMaskLow};
    cipher.EncryptCbc(block, kPrivateBlockDesBlocks, chain);
}

// Signs the check bytes of a block whose key fields are filled in.
Result SignCheckBytes(const CPrivateKeyInfo& key, uint8_t block[kPrivateBlockSize]) {
    uint8_t picked[kCheckByteCount];
    PickCheckBytes(block, picked);
    CBigNumber1024 signature;
    int rw = RwSign(&key, picked, static_cast<int>(kCheckByteCount), &signature);
    WipeMemory(picked, sizeof picked);
    if (rw != 0) {
        return E_SIG_VERIFY_FAILED;
    }
    signature.WriteBytes(block + kPrivateOffsetCheck);
    return 0;
}

}  // namespace

Result MakePrivateEntry(const CPrivateKeyInfo& key, const uint8_t passKey[kPassPhraseKeySize],
                        std::vector<uint8_t>& entry) {
    // Zeroed first, so that bytes no field covers have a fixed value.
    uint8_t block[kPrivateBlockSize] = {};
    key.p.WriteBytes(block + kPrivateOffsetP);
    key.q.WriteBytes(block + kPrivateOffsetQ);
    key.c1.WriteBytes(block + kPrivateOffsetC1);
    key.c2.WriteBytes(block + kPrivateOffsetC2);
    key.n.WriteBytes(block + kPrivateOffsetN);
    StoreUint32LE(key.creation, block + kPrivateOffsetCreation);
    StoreUint32LE(key.expiry, block + kPrivateOffsetExpiry);
    StoreUint32LE(key.extra1, block + kPrivateOffsetValue1);
    StoreUint32LE(key.extra2, block + kPrivateOffsetValue2);
    // Signing has to follow the last field and precede the encryption, which also covers the
    // signature. When it fails, entry is left as the caller passed it.
    Result result = SignCheckBytes(key, block);
    if (result == 0) {
        EncryptBlock(passKey, block);
        uint8_t id[kKeyIdSize];
        // The key id follows the encrypted block in plain form, so an entry can be matched to its
        // key without the pass phrase.
        key.PublicKey().keyId.WriteBytes(id);
        entry.assign(block, block + kPrivateBlockSize);
        entry.insert(entry.end(), id, id + kKeyIdSize);
    }
    // Reached on failure too, when the block still holds the private key unencrypted.
    WipeMemory(block, sizeof block);
    return result;
}

Result ReencryptPrivateEntry(std::vector<uint8_t>& entry, const uint8_t oldKey[kPassPhraseKeySize],
                             const uint8_t newKey[kPassPhraseKeySize]) {
    if (entry.size() != kPrivateEntrySize) {
        return E_KEY_READ;
    }
    uint8_t block[kPrivateBlockSize];
    memcpy(block, entry.data(), kPrivateBlockSize);
    // Decrypting with a wrong key gives no error, just different bytes, so the check signature
    // below has to decide.
    DecryptBlocks3Des(oldKey, block, static_cast<int>(kPrivateBlockDesBlocks));
    CPrivateKeyInfo key;
    LoadPrivateBlock(block, key);
    uint8_t expected[kCheckByteCount];
    PickCheckBytes(block, expected);
    CBigNumber1024 check;
    check.FromBytes(block + kPrivateOffsetCheck);
    uint8_t message[kModulusSize] = {};
    int bits = 0;
    // The modulus comes from the decrypted block itself. The recovered message must have exactly
    // the length of the check bytes and equal them; with a wrong old key these tests fail and
    // entry stays unchanged.
    bool good = RwRecover(key.n, check, &bits, message) == 0 &&
                bits == static_cast<int>(kCheckByteCount * 8) &&
                memcmp(message, expected, kCheckByteCount) == 0;
    if (good) {
        EncryptBlock(newKey, block);
        // Copies back the block alone; the key id behind it does not depend on the pass phrase.
        // The check signature inside was made over plain bytes, so it holds under the new key as
        // well.
        memcpy(entry.data(), block, kPrivateBlockSize);
    }
    WipeMemory(block, sizeof block);
    WipeMemory(expected, sizeof expected);
    WipeMemory(message, sizeof message);
    WipePrivateKey(key);
    return good ? 0 : E_SIG_VERIFY_FAILED;
}

Result BuildKeyFile(const KeyFileContent& content, const CPrivateKeyInfo& signer,
                    std::vector<uint8_t>& out) {
    out.clear();
    std::vector<uint8_t> owner(content.address.begin(), content.address.end());
    // The terminating zero counts in the record length, so the longest address that passes the
    // next test has 65,534 bytes.
    owner.push_back(0);
    if (owner.size() > 0xFFFF || content.record1305.size() > 0xFFFF) {
        return E_KEY_WRITE;
    }
    for (const std::vector<uint8_t>& entry : content.entries) {
        // ParseKeyFileContent steps through the entries in strides of this size, so one entry of
        // another length would shift the ones before it.
        if (entry.size() != kPrivateEntrySize) {
            return E_KEY_WRITE;
        }
    }

    out.insert(out.end(), kKeyFileMagicPrefix.begin(), kKeyFileMagicPrefix.end());
    out.push_back(kKeyFileMagicLastByte);
    out.insert(out.end(), kKeyFileReservedSize, 0);
    out.push_back(0);
    // Must equal the number of AppendRecord calls on out below; a record added there needs a
    // higher count here.
    out.push_back(5);  // record count
    // Collects the records the self-signature covers, in file order and with their heads. Status
    // and status time go to out alone, which lets UpdateContactKeyStatus change them without the
    // owner's private key.
    std::vector<uint8_t> signedRecords;
    const std::vector<uint8_t> count = WordBytes(static_cast<uint32_t>(content.entries.size()));
    AppendRecord(out, kRecordOwnerAddress, owner);
    AppendRecord(signedRecords, kRecordOwnerAddress, owner);
    AppendRecord(out, kRecordStatus, WordBytes(content.status));
    AppendRecord(out, kRecordSigned1305, content.record1305);
    AppendRecord(signedRecords, kRecordSigned1305, content.record1305);
    AppendRecord(out, kRecordStatusTime, WordBytes(content.statusTime));
    AppendRecord(out, kRecordEntryCount, count);
    AppendRecord(signedRecords, kRecordEntryCount, count);

    // What is appended from here up to the signature, entries and public-key block, is signed in
    // full.
    const size_t bodyStart = out.size();
    for (const std::vector<uint8_t>& entry : content.entries) {
        out.insert(out.end(), entry.begin(), entry.end());
    }
    uint8_t modulus[kModulusSize];
    content.publicKey.modulus.WriteBytes(modulus);
    out.insert(out.end(), modulus, modulus + kModulusSize);
    AppendUint32BE(out, content.publicKey.creation);
    AppendUint32BE(out, content.publicKey.expiry);
    uint8_t id[kKeyIdSize];
    content.publicKey.keyId.WriteBytes(id);
    out.insert(out.end(), id, id + kKeyIdSize);

    std::vector<uint8_t> signedContent = signedRecords;
    signedContent.insert(signedContent.end(), out.begin() + static_cast<long>(bodyStart),
                         out.end());
    CBigNumber1024 signature;
    if (SignBlock(&signer, signedContent.data(), static_cast<uint32_t>(signedContent.size()),
                  static_cast<uint32_t>(std::time(nullptr)), &signature) != 0) {
        // Cleared so that the caller is not left with an unsigned file.
        out.clear();
        return E_SIG_VERIFY_FAILED;
    }
    uint8_t signatureBytes[kSelfSignatureSize];
    signature.WriteBytes(signatureBytes);
    out.insert(out.end(), signatureBytes, signatureBytes + kSelfSignatureSize);

    uint8_t digest[kMd5DigestSize];
    // Comes last because the digest covers the signature as well.
    DigestBuffer(out.data(), static_cast<uint32_t>(out.size()), digest);
    out.insert(out.end(), digest, digest + kMd5DigestSize);
    return 0;
}

// Sets out to its defaults first, and a missing record 1304, 1305 or 1307 leaves them in place. A
// failure after the owner was read can leave out partly filled, so it should be used only when the
// result is 0.
Result ParseKeyFileContent(std::span<const uint8_t> bytes, KeyFileContent& out) {
    out = KeyFileContent{};
    Result result = CheckFileDigestTrailer(bytes);
    if (result != 0) {
        return result;
    }
    KeyFileLayout layout;
    result = ParseKeyFileLayout(bytes, layout);
    if (result != 0) {
        return result;
    }
    const KeyFileRecord* owner = layout.Find(kRecordOwnerAddress);
    if (owner == nullptr) {
        return E_KEY_READ;
    }
    out.address = RecordText(bytes, *owner);
    if (const KeyFileRecord* status = layout.Find(kRecordStatus)) {
        RecordFirstWord(bytes, *status, out.status);
    }
    if (const KeyFileRecord* time = layout.Find(kRecordStatusTime)) {
        RecordFirstWord(bytes, *time, out.statusTime);
    }
    if (const KeyFileRecord* signed1305 = layout.Find(kRecordSigned1305)) {
        out.record1305.assign(
            bytes.begin() + static_cast<long>(signed1305->offset),
            bytes.begin() + static_cast<long>(signed1305->offset + signed1305->length));
    }
    uint32_t count = 0;
    if (const KeyFileRecord* entries = layout.Find(kRecordEntryCount)) {
        RecordFirstWord(bytes, *entries, count);
    }
    const size_t entriesEnd = bytes.size() - kPublicKeyBlockFromEnd;
    // Dividing the room by the entry size avoids multiplying a count taken from the file, which
    // could be huge. A count of 3 with room for 2 entries gives E_KEY_READ.
    const size_t available = (entriesEnd - layout.recordsEnd) / kPrivateEntrySize;
    if (count > available) {
        return E_KEY_READ;
    }
    // The entries end right before the public-key block. With a count of 3 they start 3, 2 and 1
    // entry sizes before entriesEnd, which keeps the oldest first.
    for (size_t k = count; k > 0; --k) {
        const uint8_t* entry = bytes.data() + entriesEnd - kPrivateEntrySize * k;
        out.entries.emplace_back(entry, entry + kPrivateEntrySize);
    }
    return ReadPublicKeyBlock(bytes, out.publicKey);
}

// The bytes are saved as given, with no check of their format.
Result WriteKeyFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    return SaveFile(path, bytes) ? 0 : E_KEY_WRITE;
}

Result WriteNewKeyFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    return SaveFile(path, bytes, SaveMode::kNoReplace) ? 0 : E_KEY_WRITE;
}

}  // namespace vantrel
