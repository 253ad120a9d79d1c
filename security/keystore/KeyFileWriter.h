// Writing key files, for the signature manager and for tests.
//
// What is written here is exactly what ReadPrivateKeyFile reads: the records
// 1303 (owner), 1304 (status), 1305, 1307 (time of the last status change)
// and 1308 (entry count); the private entries, oldest first, each with its
// check signature; the public-key block of the newest key; the
// self-signature by the newest key; the MD5 trailer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/RabinWilliams.h"
#include "security/keystore/KeyFileFormat.h"

namespace vantrel {

// The parts of a key file that its owner's tools change.
struct KeyFileContent {
    std::string address;
    uint32_t status = 1;
    uint32_t statusTime = 0;
    std::vector<uint8_t> record1305;
    // Encrypted private entries, oldest first, kPrivateEntrySize bytes each.
    std::vector<std::vector<uint8_t>> entries;
    // The public key of the newest entry.
    CPublicKeyInfo publicKey;
};

// The encrypted entry of a key: the private block with its check signature,
// CBC-encrypted under the pass-phrase key, then the key id.
Result MakePrivateEntry(const CPrivateKeyInfo& key, const uint8_t passKey[kPassPhraseKeySize],
                        std::vector<uint8_t>& entry);

// Decrypts an entry with oldKey, proves it with its check signature and
// encrypts it again under newKey. E_SIG_VERIFY_FAILED for a wrong old key.
Result ReencryptPrivateEntry(std::vector<uint8_t>& entry, const uint8_t oldKey[kPassPhraseKeySize],
                             const uint8_t newKey[kPassPhraseKeySize]);

// Assembles the file and signs it with `signer`, the newest key.
Result BuildKeyFile(const KeyFileContent& content, const CPrivateKeyInfo& signer,
                    std::vector<uint8_t>& out);

// Reads back what BuildKeyFile takes (the digest trailer is checked; the
// self-signature is not).
Result ParseKeyFileContent(std::span<const uint8_t> bytes, KeyFileContent& out);

// Writes the bytes to `path` through a temporary file in the same folder,
// synced and renamed over; mode 0600. E_KEY_WRITE.
Result WriteKeyFileBytes(const std::string& path, std::span<const uint8_t> bytes);
// The same for a key file that must be new: E_KEY_WRITE, and the file there
// left as it is, when `path` exists by the time the file is installed.
Result WriteNewKeyFileBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vantrel
