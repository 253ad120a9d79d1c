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

// Reads the key file of an address and unlocks its newest entry.
Result OpenIdentity(std::string_view address, const PassKey& passKey, KeyFileContent& content,
                    CPrivateKeyInfo& newest) {
    const std::string path = KeyFileOf(address);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) {
        return E_KEY_NOT_ON_MACHINE;
    }
    CBigNumber128 keyId;
    Result result = ReadPrivateKeyFile(keyId, newest, passKey.bytes, file.get(), true);
    // A key that is not active yet or has expired is still the owner's to
    // renew: only the pass phrase and the file's integrity must hold.
    if (result == E_KEY_NOT_ACTIVATED || result == E_KEY_EXPIRED) {
        std::vector<uint8_t> bytes;
        if (ReadKeyFileBytes(file.get(), bytes) != 0 || ParseKeyFileContent(bytes, content) != 0 ||
            content.entries.empty()) {
            return E_KEY_READ;
        }
        std::vector<uint8_t> entry = content.entries.back();
        if (ReencryptPrivateEntry(entry, passKey.bytes, passKey.bytes) != 0) {
            return E_SIG_VERIFY_FAILED;
        }
        DecryptBlocks3Des(passKey.bytes, entry.data(), static_cast<int>(kPrivateBlockDesBlocks));
        LoadPrivateBlock(entry.data(), newest);
        WipeMemory(entry.data(), entry.size());
        return 0;
    }
    if (result != 0) {
        return result;
    }
    std::vector<uint8_t> bytes;
    if ((result = ReadKeyFileBytes(file.get(), bytes)) != 0) {
        return result;
    }
    return ParseKeyFileContent(bytes, content);
}

Result WriteIdentity(const std::string& path, const KeyFileContent& content,
                     const CPrivateKeyInfo& signer) {
    std::vector<uint8_t> bytes;
    Result result = BuildKeyFile(content, signer, bytes);
    if (result != 0) {
        return result;
    }
    return WriteKeyFileBytes(path, bytes);
}

}  // namespace

Result CheckNewPassPhrase(std::string_view passPhrase) {
    if (passPhrase.empty() || LimitPassPhrase(passPhrase).size() != passPhrase.size()) {
        return E_INVALIDARG;
    }
    return 0;
}

Result CreateIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                      uint32_t lifetime, IKeyPublisher& publisher, std::string& keyFilePath) {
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
    if (Result result = WriteIdentity(keyFilePath, content, key); result != 0) {
        return result;
    }
    publisher.PublishKeyPair(address, key, nullptr);
    publisher.AnnounceKeyCreated();
    return 0;
}

Result RenewIdentity(std::string_view address, std::string_view passPhrase, uint32_t now,
                     uint32_t lifetime, IKeyPublisher& publisher) {
    PassKey passKey(passPhrase);
    KeyFileContent content;
    CPrivateKeyInfo newest;
    if (Result result = OpenIdentity(address, passKey, content, newest); result != 0) {
        return result;
    }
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
    if (Result result = WriteIdentity(KeyFileOf(address), content, key); result != 0) {
        return result;
    }
    publisher.PublishKeyPair(content.address, key, &newest);
    publisher.AnnounceKeyCreated();
    return 0;
}

Result ChangePassPhrase(std::string_view address, std::string_view oldPassPhrase,
                        std::string_view newPassPhrase) {
    if (Result result = CheckNewPassPhrase(newPassPhrase); result != 0) {
        return result;
    }
    PassKey oldKey(oldPassPhrase);
    PassKey newKey(newPassPhrase);
    KeyFileContent content;
    CPrivateKeyInfo newest;
    if (Result result = OpenIdentity(address, oldKey, content, newest); result != 0) {
        return result;
    }
    for (std::vector<uint8_t>& entry : content.entries) {
        if (Result result = ReencryptPrivateEntry(entry, oldKey.bytes, newKey.bytes); result != 0) {
            return result;
        }
    }
    return WriteIdentity(KeyFileOf(address), content, newest);
}

Result ImportKeyFile(const std::string& path, IKeyPublisher& publisher, std::string& address) {
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(path, bytes, kMaxKeyFileSize)) {
        return E_KEY_READ;
    }
    if (Result result = CheckFileDigestTrailer(bytes); result != 0) {
        return result;
    }
    KeyFileLayout layout;
    if (Result result = ParseKeyFileLayout(bytes, layout); result != 0) {
        return result;
    }
    KeyFileContent content;
    if (Result result = ParseKeyFileContent(bytes, content); result != 0) {
        return result;
    }
    std::vector<uint8_t> signedContent = BuildSignedContent(bytes, layout);
    CBigNumber1024 signature;
    signature.FromBytes(bytes.data() + bytes.size() - kSelfSignatureFromEnd);
    const uint32_t dates[2] = {content.publicKey.creation, content.publicKey.expiry};
    uint32_t signingTime = 0;
    Result verified = VerifyBlockSignature(content.publicKey.modulus, dates, signature,
                                           static_cast<uint32_t>(signedContent.size()),
                                           signedContent.data(), &signingTime);
    if (verified != 0 && verified != E_KEY_EXPIRED) {
        return verified;
    }
    if (content.address.size() + 1 > kOwnerAddressRoom) {
        return E_KEY_READ;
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
    if (Result result = WriteKeyFileBytes(target, bytes); result != 0) {
        return result;
    }
    publisher.PublishKey(address, content.publicKey);
    publisher.AnnounceKeyCreated();
    return 0;
}

}  // namespace vantrel
