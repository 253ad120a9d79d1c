// Reading key files (".qky").
//
// Every reader takes the file as a stdio stream opened in binary. Lengths in
// the file are trusted only as far as the bytes that are there: a record that
// runs past the fixed tail (public-key block, self-signature, trailer) or a
// record count that the records do not fill is a read error, and key files
// larger than kMaxKeyFileSize are refused.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/keystore/KeyFileFormat.h"

namespace vantrel {

struct CPrivateKeyInfo;
struct CPublicKeyInfo;

inline constexpr size_t kMaxKeyFileSize = 8u << 20;

// One record of a key file: its tag, where its content starts and its length.
struct KeyFileRecord {
    uint16_t tag = 0;
    uint16_t length = 0;
    size_t offset = 0;
};

// The walk of a key file's header and records.
struct KeyFileLayout {
    std::vector<KeyFileRecord> records;
    size_t recordsEnd = 0;  // first byte after the records
    size_t size = 0;        // the whole file

    const KeyFileRecord* Find(uint16_t tag) const;
};

// Walks the header and the records of a key file held in memory.
// E_KEY_NOT_OURS (magic), E_KEYFILE_CHECK (no record count), E_KEY_READ
// (short file, a record past the records' room).
Result ParseKeyFileLayout(std::span<const uint8_t> bytes, KeyFileLayout& out);

// The first u32 of a record, when it has one.
bool RecordFirstWord(std::span<const uint8_t> bytes, const KeyFileRecord& record, uint32_t& value);

// The owner address of record 1303, up to its first NUL.
std::string RecordText(std::span<const uint8_t> bytes, const KeyFileRecord& record);

// The whole file (at most kMaxKeyFileSize bytes), read from its start; the
// stream is left at its start. E_FILE_SEEK, E_KEY_READ, E_KEY_OUT_OF_MEMORY.
Result ReadKeyFileBytes(std::FILE* file, std::vector<uint8_t>& out);

// MD5 of every byte before the last 16 compared with them; the stream is
// rewound. E_FILE_DIGEST_BAD, E_FILE_SEEK, E_KEY_READ (shorter than a
// trailer or a read failed).
Result CheckFileDigestTrailer(std::FILE* file);
Result CheckFileDigestTrailer(std::span<const uint8_t> bytes);

// The owner address (record 1303). E_KEY_READ (short read, or the address
// with its NUL longer than `room`), E_KEY_NOT_OURS (magic). The stream is
// left at its start when `rewind` is set, else after the records.
Result ReadKeyFileHeader(std::FILE* file, std::string& address, size_t room, bool rewind);

// The first u32 of record 1304; `status` is untouched when there is none.
// The stream is rewound. E_KEY_READ, E_KEY_NOT_OURS.
Result ReadKeyFileStatus(std::FILE* file, uint32_t& status);

// The public-key block 296 bytes before the end: modulus, creation, expiry
// and the key id as stored. E_KEY_READ when the file is too short.
Result ReadPublicKeyBlock(std::span<const uint8_t> bytes, CPublicKeyInfo& key);
Result ReadPublicKeyBlock(std::FILE* file, CPublicKeyInfo& key);

// The 40 bytes the check signature of a decrypted private block signs.
void PickCheckBytes(const uint8_t block[kPrivateBlockSize], uint8_t out[kCheckByteCount]);

// Fills a private key from a decrypted private block.
void LoadPrivateBlock(const uint8_t block[kPrivateBlockSize], CPrivateKeyInfo& key);

// The signed content: records 1303, 1305 and 1308 as stored, then every byte
// from the end of the records to the self-signature.
std::vector<uint8_t> BuildSignedContent(std::span<const uint8_t> bytes,
                                        const KeyFileLayout& layout);

// Zeroes every field of a private key.
void WipePrivateKey(CPrivateKeyInfo& key);

// Unlocks one private entry. With takeNewest the newest entry is taken and
// its key id handed out through keyId; otherwise the entries are searched
// from the newest back for keyId. Results in the order they are checked:
// E_FILE_DIGEST_BAD; E_KEY_NOT_OURS; E_KEYFILE_CHECK; E_KEY_READ;
// E_KEY_NOT_ACTIVATED (status record); the self-signature's result (-1 to -4,
// E_KEY_EXPIRED); E_KEY_ID_MISMATCH (no such entry); E_SIG_VERIFY_FAILED (the
// check signature fails: a wrong pass phrase); E_KEY_ID_MISMATCH (the
// unlocked key is not the entry's key, or the newest entry's modulus is not
// the public modulus). `out` is wiped on every failure.
Result ReadPrivateKeyFile(CBigNumber128& keyId, CPrivateKeyInfo& out,
                          const uint8_t passKey[kPassPhraseKeySize], std::FILE* file,
                          bool takeNewest);

// The newest entry for its owner's own tools (renewing the key, changing the
// pass phrase): every check of ReadPrivateKeyFile but two, because a key that
// is not active yet or has expired is still its owner's to renew: the status
// record is not looked at, and a self-signature by an expired key is taken.
Result ReadOwnersNewestKey(CPrivateKeyInfo& out, const uint8_t passKey[kPassPhraseKeySize],
                           std::FILE* file);

// The checks a key file from elsewhere passes before it takes a place in the
// key folder (an imported file, a contact's replacement key): its digest
// trailer, its layout, an owner address (record 1303) within the key store's
// room, a stored key id that is the public key's own, and the self-signature
// by that key (an expired key passes: old mail needs it). 0 with the owner
// address and the public key; E_FILE_DIGEST_BAD; E_KEY_NOT_OURS;
// E_KEYFILE_CHECK; E_KEY_READ (also no owner, or one too long);
// E_KEY_ID_MISMATCH; the self-signature's result.
Result VerifyForeignKeyFile(std::span<const uint8_t> bytes, std::string& owner,
                            CPublicKeyInfo& key);

}  // namespace vantrel
