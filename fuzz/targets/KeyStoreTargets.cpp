// Key files, the e-mail ID and SMTP setup files beside them, and the
// identification of a received secure file.
#include <unistd.h>

#include <array>
#include <cstdio>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "security/crypto/Md5.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseKey.h"

namespace vantrel::fuzz {
namespace {

// The e-mail ID and SMTP readers take an address, not a path, so the targets must place their
// input at the path derived from kOwnAddress.
std::string OwnFile(const char* extension) {
    return KeyPathOfAddress(kOwnAddress) + extension;
}

// Every stream reader of a key file, over a memory stream of the bytes.
void ReadThroughStream(Bytes& bytes, const uint8_t passKey[kPassPhraseKeySize]) {
    // The stream works directly on the caller's bytes, which must outlive it. Empty input gets no
    // stream and ends here.
    std::FILE* file = bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) {
        return;
    }
    Bytes whole;
    ReadKeyFileBytes(file, whole);
    CheckFileDigestTrailer(file);
    std::string address;
    // After this rewind the header, status and public key readers run on without another, each
    // starting where the one before left the stream. Results are ignored, so later readers also
    // run after an earlier failure.
    std::rewind(file);
    ReadKeyFileHeader(file, address, 256, true);
    uint32_t status = 0;
    ReadKeyFileStatus(file, status);
    CPublicKeyInfo publicKey;
    ReadPublicKeyBlock(file, publicKey);
    std::rewind(file);
    CBigNumber128 keyId;
    CPrivateKeyInfo privateKey;
    ReadPrivateKeyFile(keyId, privateKey, passKey, file, true);
    std::rewind(file);
    // This second pass hands over the key ID from the public key block read above, where the first
    // used a fresh one.
    ReadPrivateKeyFile(publicKey.keyId, privateKey, passKey, file, false);
    std::fclose(file);
}

// The readers of a key file: once as given, and once with its digest
// trailer made right, so that the fuzzer reaches what lies behind that check.
void RunKeyFile(std::span<const uint8_t> data) {
    // The key is derived once and kept for later runs, since the pass phrase does not change.
    static const auto passKey = [] {
        std::array<uint8_t, kPassPhraseKeySize> key{};
        DeriveKeyFromPassPhrase(kOwnPassPhrase, key.data());
        return key;
    }();
    KeyFileLayout layout;
    if (ParseKeyFileLayout(data, layout) == 0) {
        for (const KeyFileRecord& record : layout.records) {
            // The bounds are checked before the record readers below are given the record.
            if (record.offset + record.length > data.size()) {
                Broken("a key-file record runs past the file");
            }
            uint32_t word = 0;
            RecordFirstWord(data, record, word);
            RecordText(data, record);
        }
        BuildSignedContent(data, layout);
    }
    CheckFileDigestTrailer(data);
    CPublicKeyInfo publicKey;
    ReadPublicKeyBlock(data, publicKey);

    // A copy is needed because the input is read-only and the trailer is overwritten below.
    Bytes bytes(data.begin(), data.end());
    ReadThroughStream(bytes, passKey.data());
    if (bytes.size() >= 16) {
        // The last 16 bytes become the MD5 digest of what precedes them. For 100 bytes, the first
        // 84 are digested and the result goes to offset 84; for exactly 16, the digest is of no
        // data.
        DigestBuffer(bytes.data(), static_cast<uint32_t>(bytes.size() - 16),
                     bytes.data() + bytes.size() - 16);
        ReadThroughStream(bytes, passKey.data());
    }
}

// The key file is not written here, so it must already exist for kOwnAddress when the seeds are
// asked for.
std::vector<Bytes> KeyFileSeeds() {
    return {ReadWholeFile(OwnFile(kKeyFileExtension))};
}

void RunEmailId(std::span<const uint8_t> data) {
    const std::string path = OwnFile(kEmailIdExtension);
    if (!WriteWholeFile(path, data)) {
        return;
    }
    std::string text;
    if (ReadEmailIdFile(kOwnAddress, text) == 0 && text.size() > data.size()) {
        Broken("an e-mail ID text longer than its file");
    }
    ::unlink(path.c_str());
}

std::vector<Bytes> EmailIdSeeds() {
    std::vector<Bytes> seeds;
    const std::string path = OwnFile(kEmailIdExtension);
    // The real writer makes the seeds from an empty text, a single line and a text with a line
    // break.
    for (const char* text : {"", "Ann Example, Example Ltd.", "two\r\nlines"}) {
        if (WriteEmailIdFile(kOwnAddress, text) == 0) {
            seeds.push_back(ReadWholeFile(path));
        }
    }
    ::unlink(path.c_str());
    return seeds;
}

void RunSmtpSetup(std::span<const uint8_t> data) {
    const std::string path = OwnFile(kSmtpSetupExtension);
    if (!WriteWholeFile(path, data)) {
        return;
    }
    std::string server;
    uint16_t port = 0;
    uint32_t mode = 0;
    // The name comes out of the file, so an accepted one cannot be longer than the input. Port and
    // mode are read but not checked.
    if (ReadSmtpSetupFile(kOwnAddress, server, port, mode) == 0 && server.size() > data.size()) {
        Broken("an SMTP server name longer than its file");
    }
    ::unlink(path.c_str());
}

std::vector<Bytes> SmtpSetupSeeds() {
    std::vector<Bytes> seeds;
    const std::string path = OwnFile(kSmtpSetupExtension);
    if (WriteSmtpSetupFile(kOwnAddress, "smtp.example.org", 587, 1) == 0) {
        seeds.push_back(ReadWholeFile(path));
    }
    // An empty server name is tried as well, and becomes a seed only if the writer accepts it.
    if (WriteSmtpSetupFile(kOwnAddress, "", 25, 0) == 0) {
        seeds.push_back(ReadWholeFile(path));
    }
    ::unlink(path.c_str());
    return seeds;
}

void RunIdentify(std::span<const uint8_t> data) {
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    // The variables are declared inside the loop, so the second pass does not see what the first
    // one filled in.
    for (bool acceptOldKind : {false, true}) {
        std::string address;
        int16_t version = 257;
        int16_t second = 0;
        CBigNumber128 addressHash;
        CBigNumber128 keyId;
        IdentifySecureFile(InputPath(), &address, &version, &second, &addressHash, &keyId,
                           acceptOldKind);
    }
    // With every output pointer null, this covers a caller that wants only the result.
    IdentifySecureFile(InputPath(), nullptr, nullptr, nullptr, nullptr, nullptr, true);
    RemoveWorkFiles();
}

}  // namespace

// The identify target has no seed maker of its own: it takes the sealed files of the file envelope
// target, which are made for the same identity.
void AddKeyStoreTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"key_file", RunKeyFile, KeyFileSeeds});
    out.push_back({"email_id", RunEmailId, EmailIdSeeds});
    out.push_back({"smtp_setup", RunSmtpSetup, SmtpSetupSeeds});
    out.push_back({"identify", RunIdentify, SealedForOwnIdentity});
}

}  // namespace vantrel::fuzz
