#include "tools/qelsignature/SignatureManager.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/files/EmailSyntax.h"
#include "security/crypto/RabinWilliams.h"
#include "security/envelope/TripleDesStream.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyFileWriter.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/SafeFile.h"
#include "tools/keygen/KeyGenerator.h"

namespace vantrel {
namespace {

// Record 1305 of the key files we write: the layout's version.
const std::vector<uint8_t> kRecord1305 = {0, 0, 0, 1};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A pass-phrase key that is wiped when it goes out of scope.
struct PassKey {
    uint8_t bytes[kPassPhraseKeySize];
    explicit PassKey(std::string_view phrase) { DeriveKeyFromPassPhrase(phrase, bytes); }
    ~PassKey() { WipeMemory(bytes, sizeof bytes); }
};

std::string KeyFileOf(std::string_view address) {
    return KeyPathOfAddress(address) + kKeyFileExtension;
}

// The renewed key file that waits for its key's registration; the key store
// lists only key files, so it is not used until it takes the key file's place.
std::string PendingFileOf(std::string_view address) {
    return KeyPathOfAddress(address) + ".qkp";
}

// Reads a key file and unlocks its newest entry, with the key store's checks
// (a key not active yet or expired is still the owner's to renew).
Result OpenIdentity(const std::string& path, const PassKey& passKey, KeyFileContent& content,
                    CPrivateKeyInfo& newest) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) {
        return E_KEY_NOT_ON_MACHINE;
    }
    Result result = ReadOwnersNewestKey(newest, passKey.bytes, file.get());
    if (result != 0) {
        return result;
    }
    std::vector<uint8_t> bytes;
    if ((result = ReadKeyFileBytes(file.get(), bytes)) != 0) {
        return result;
    }
    return ParseKeyFileContent(bytes, content);
}

// Writes the key file; a new one (`create`) never replaces a file that
// appeared at its name meanwhile.
Result WriteIdentity(const std::string& path, const KeyFileContent& content,
                     const CPrivateKeyInfo& signer, bool create = false) {
    std::vector<uint8_t> bytes;
    Result result = BuildKeyFile(content, signer, bytes);
    if (result != 0) {
        return result;
    }
    return create ? WriteNewKeyFileBytes(path, bytes) : WriteKeyFileBytes(path, bytes);
}

// Registers the pending renewal's key, signed also by the key it follows,
// and only then puts the renewed key file in the key file's place.
Result FinishRenewal(std::string_view address, const PassKey& passKey,
                     const CPrivateKeyInfo& previous, IKeyPublisher& publisher) {
    const std::string pendingPath = PendingFileOf(address);
    KeyFileContent pending;
    CPrivateKeyInfo key;
    if (Result result = OpenIdentity(pendingPath, passKey, pending, key); result != 0) {
        return result;
    }
    if (Result result = publisher.PublishKeyPair(pending.address, key, &previous); result != 0) {
        return result;
    }
    const std::string path = KeyFileOf(address);
    if (std::rename(pendingPath.c_str(), path.c_str()) != 0 || !SyncFolderOf(path)) {
        return E_KEY_WRITE;
    }
    publisher.AnnounceKeyCreated();
    return 0;
}

// Opens the identity of `address`; a renewal that waits for its
// registration is finished (not made again), else `otherwise` runs with the
// pass-phrase key, the key file and its newest key.
template <typename Otherwise>
Result WithIdentity(std::string_view address, std::string_view passPhrase, IKeyPublisher& publisher,
                    Otherwise otherwise) {
    PassKey passKey(passPhrase);
    KeyFileContent content;
    CPrivateKeyInfo newest;
    if (Result result = OpenIdentity(KeyFileOf(address), passKey, content, newest); result != 0) {
        return result;
    }
    if (HasPendingRenewal(address)) {
        return FinishRenewal(address, passKey, newest, publisher);
    }
    return otherwise(passKey, content, newest);
}

}  // namespace

bool HasPendingRenewal(std::string_view address) {
    return KeyStoreFolderKnown() && FileExists(PendingFileOf(address));
}

Result CheckNewPassPhrase(std::string_view passPhrase) {
    if (passPhrase.empty() || LimitPassPhrase(passPhrase).size() != passPhrase.size()) {
        return E_INVALIDARG;
    }
    return 0;
}

Result CreateIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                      uint32_t lifetime, IKeyPublisher& publisher, std::string& keyFilePath,
                      Result* registration) {
    // The key store reads an owner address only within its room: a longer
    // one would make a key file that no program could use.
    if (CheckEmailSyntax(address) != 0 || address.size() + 1 > kOwnerAddressRoom) {
        return E_APP_BAD_ADDRESS;
    }
    if (Result result = CheckNewPassPhrase(passPhrase); result != 0) {
        return result;
    }
    if (!KeyStoreFolderKnown()) {
        return E_KEY_WRITE;
    }
    keyFilePath = KeyFileOf(address);
    if (FileExists(keyFilePath)) {
        return E_KEY_WRITE;
    }
    CPrivateKeyInfo key;
    if (GenerateKeyPair(now, now + lifetime, &key) != 0) {
        return E_FAIL;
    }
    PassKey passKey(passPhrase);
    KeyFileContent content;
    content.address = std::string(address);
    content.status = 1;
    content.statusTime = now;
    content.record1305 = kRecord1305;
    content.publicKey = key.PublicKey();
    std::vector<uint8_t> entry;
    if (Result result = MakePrivateEntry(key, passKey.bytes, entry); result != 0) {
        return result;
    }
    content.entries.push_back(std::move(entry));
    if (Result result = WriteIdentity(keyFilePath, content, key, true); result != 0) {
        return result;
    }
    const Result registered = publisher.PublishKeyPair(address, key, nullptr);
    if (registration != nullptr) {
        *registration = registered;
    }
    publisher.AnnounceKeyCreated();
    return 0;
}

Result RenewIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                     uint32_t lifetime, IKeyPublisher& publisher) {
    return WithIdentity(
        address, passPhrase, publisher,
        [&](const PassKey& passKey, KeyFileContent& content,
            const CPrivateKeyInfo& newest) -> Result {
            CPrivateKeyInfo key;
            if (GenerateKeyPair(now, now + lifetime, &key) != 0) {
                return E_FAIL;
            }
            std::vector<uint8_t> entry;
            if (Result result = MakePrivateEntry(key, passKey.bytes, entry); result != 0) {
                return result;
            }
            content.entries.push_back(std::move(entry));
            content.publicKey = key.PublicKey();
            if (Result result = WriteIdentity(PendingFileOf(address), content, key); result != 0) {
                return result;
            }
            return FinishRenewal(address, passKey, newest, publisher);
        });
}

Result RegisterIdentity(std::string_view address, std::string_view passPhrase,
                        IKeyPublisher& publisher) {
    return WithIdentity(
        address, passPhrase, publisher,
        [&](const PassKey&, KeyFileContent& content, const CPrivateKeyInfo& newest) -> Result {
            return publisher.PublishKeyPair(content.address, newest, nullptr);
        });
}

Result ChangePassPhrase(std::string_view address, std::string_view oldPassPhrase,
                        std::string_view newPassPhrase) {
    if (Result result = CheckNewPassPhrase(newPassPhrase); result != 0) {
        return result;
    }
    PassKey oldKey(oldPassPhrase);
    PassKey newKey(newPassPhrase);
    // The key file, and a renewal waiting for its registration, which must
    // open with the same pass phrase once it takes the key file's place.
    std::vector<std::string> paths{KeyFileOf(address)};
    if (HasPendingRenewal(address)) {
        paths.push_back(PendingFileOf(address));
    }
    std::vector<std::pair<KeyFileContent, CPrivateKeyInfo>> opened(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        auto& [content, newest] = opened[i];
        if (Result result = OpenIdentity(paths[i], oldKey, content, newest); result != 0) {
            return result;
        }
        for (std::vector<uint8_t>& entry : content.entries) {
            if (Result result = ReencryptPrivateEntry(entry, oldKey.bytes, newKey.bytes);
                result != 0) {
                return result;
            }
        }
    }
    for (size_t i = opened.size(); i-- > 0;) {
        if (Result result = WriteIdentity(paths[i], opened[i].first, opened[i].second);
            result != 0) {
            return result;
        }
    }
    return 0;
}

Result ImportKeyFile(const std::string& path, IKeyPublisher& publisher, std::string& address) {
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(path, bytes, kMaxKeyFileSize)) {
        return E_KEY_READ;
    }
    std::string owner;
    CPublicKeyInfo publicKey;
    if (Result result = VerifyForeignKeyFile(bytes, owner, publicKey); result != 0) {
        return result;
    }
    KeyFileContent content;
    if (Result result = ParseKeyFileContent(bytes, content); result != 0) {
        return result;
    }
    address = content.address;
    if (!KeyStoreFolderKnown()) {
        return E_KEY_WRITE;
    }
    const std::string target = KeyFileOf(address);
    std::vector<uint8_t> existing;
    if (FileExists(target)) {
        if (ReadSmallFile(target, existing, kMaxKeyFileSize) && existing == bytes) {
            return 0;
        }
        return E_KEY_WRITE;
    }
    if (Result result = WriteNewKeyFileBytes(target, bytes); result != 0) {
        return result;
    }
    publisher.PublishKey(address, content.publicKey);
    publisher.AnnounceKeyCreated();
    return 0;
}

std::string SignatureResultText(Result result) {
    switch (result) {
        case E_APP_BAD_ADDRESS:
            return "that is not an e-mail address";
        case E_INVALIDARG:
            return "the pass phrase must have 1 to 128 characters";
        case E_KEY_WRITE:
            return "the key file could not be written, or one exists already";
        case E_KEY_NOT_ON_MACHINE:
            return "there is no key for that address on this machine";
        case E_SIG_VERIFY_FAILED:
            return "the pass phrase is wrong";
        case E_FILE_DIGEST_BAD:
            return "the key file is damaged";
        case E_KEY_NOT_OURS:
            return "that is not a key file";
        case E_KEY_READ:
            return "the key file could not be read";
        case E_FAIL:
            return "no random numbers are available";
        default: {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(result));
            return std::string("the operation failed (") + code + ")";
        }
    }
}

}  // namespace vantrel
