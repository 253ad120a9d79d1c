// A received package checked against the send authorisation it embeds.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/ElementCursor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel {
namespace {

using test::ReadFileBytes;
using test::TestKey;
using test::WriteFileBytes;

class AuthorizedFile : public testing::Test {
protected:
    void SetUp() override {
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        roots = {TestKey("root1"), TestKey("root2"), TestKey("root3"), TestKey("root4")};
        server = TestKey("server");
        sender = TestKey("sender");
        ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey()));
        content.resize(3000);
        for (size_t i = 0; i < content.size(); ++i) {
            content[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        packagePath = (test::TestRoot() / "message.pkg").string();
        payloadPath = (test::TestRoot() / "payload.zip").string();
    }
    void TearDown() override { SetRevocationListPath(""); }

    minter::AuthorizationTerms Terms() {
        minter::CertificateTerms certificate;
        certificate.serverKeys = {server.PublicKey()};
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        minter::AuthorizationTerms a;
        EXPECT_EQ(minter::MintCertificate(roots, certificate, a.certificate), S_OK);
        a.time = 1800000000;
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(content.data(), static_cast<uint32_t>(content.size()), digest);
        a.contentHash.FromBytes(digest);
        a.senderAddress = "ann@example.org";
        a.senderKey = sender.PublicKey();
        a.recipients.push_back({"bob@example.org", TestKey("other").PublicKey(), 1});
        return a;
    }

    void WritePackage(const minter::AuthorizationTerms& a) {
        minter::MintedAuthorization minted;
        ASSERT_EQ(minter::MintSendAuthorization(server, a, minted), S_OK);
        ASSERT_EQ(minter::MintSignedPackage(packagePath, content, minted.EmbeddedData(), sender),
                  S_OK);
    }

    Result Check(uint32_t* signingTime = nullptr) {
        return VerifyAuthorizedFile(packagePath.c_str(), payloadPath.c_str(), signingTime);
    }

    std::array<CPrivateKeyInfo, 4> roots;
    CPrivateKeyInfo server;
    CPrivateKeyInfo sender;
    std::vector<uint8_t> content;
    std::string packagePath;
    std::string payloadPath;
};

TEST_F(AuthorizedFile, GoodPackageLeavesExactlyTheProtectedContent) {
    WritePackage(Terms());
    const auto package = ReadFileBytes(packagePath);
    uint32_t signingTime = 0;
    const uint32_t before = CurrentTime32();
    ASSERT_EQ(Check(&signingTime), S_OK);
    EXPECT_EQ(ReadFileBytes(payloadPath), content);
    EXPECT_GE(signingTime, before - 5);
    EXPECT_LE(signingTime, CurrentTime32() + 5);
    EXPECT_EQ(ReadFileBytes(packagePath), package);
    EXPECT_EQ(VerifySignedFile(packagePath.c_str(), payloadPath.c_str()), S_OK);
}

// A receipt carries, after its own authorisation and signature, those of the
// message it answers: the package's own come first and are the ones checked.
TEST_F(AuthorizedFile, DataAfterTheServerSignatureIsCarriedNotChecked) {
    minter::MintedAuthorization own;
    ASSERT_EQ(minter::MintSendAuthorization(server, Terms(), own), S_OK);
    minter::AuthorizationTerms other = Terms();
    other.contentHash.SetUint32(7);
    minter::MintedAuthorization answered;
    ASSERT_EQ(minter::MintSendAuthorization(server, other, answered), S_OK);
    std::vector<uint8_t> embedded = own.EmbeddedData();
    const std::vector<uint8_t> carried = answered.EmbeddedData();
    embedded.insert(embedded.end(), carried.begin(), carried.end());
    ASSERT_EQ(minter::MintSignedPackage(packagePath, content, embedded, sender), S_OK);
    EXPECT_EQ(Check(), S_OK);
    EXPECT_EQ(ReadFileBytes(payloadPath), content);

    // In the other order the package's own authorisation is not the first.
    std::vector<uint8_t> swapped = carried;
    const std::vector<uint8_t> ownBytes = own.EmbeddedData();
    swapped.insert(swapped.end(), ownBytes.begin(), ownBytes.end());
    ASSERT_EQ(minter::MintSignedPackage(packagePath, content, swapped, sender), S_OK);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

TEST_F(AuthorizedFile, ContentChangedAfterSigningFailsTheFileSignature) {
    WritePackage(Terms());
    auto package = ReadFileBytes(packagePath);
    package[100] ^= 0x01;
    WriteFileBytes(packagePath, package);
    EXPECT_EQ(Check(), E_FILE_SIGNATURE_BAD);
}

TEST_F(AuthorizedFile, AuthorisationOfAnotherSenderKeyFails) {
    auto a = Terms();
    a.senderKey = TestKey("other").PublicKey();
    WritePackage(a);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

TEST_F(AuthorizedFile, AuthorisationOfOtherContentFails) {
    auto a = Terms();
    a.contentHash.SetUint32(1);
    WritePackage(a);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

TEST_F(AuthorizedFile, AuthorisationTimeMustLieStrictlyInsideTheSignerKey) {
    auto a = Terms();
    a.time = sender.creation;
    WritePackage(a);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

TEST_F(AuthorizedFile, ServerSignatureMustMatchTheAuthorisation) {
    auto a = Terms();
    minter::MintedAuthorization minted;
    ASSERT_EQ(minter::MintSendAuthorization(server, a, minted), S_OK);
    auto embedded = minted.EmbeddedData();
    embedded[embedded.size() - 5] ^= 0x10;
    ASSERT_EQ(minter::MintSignedPackage(packagePath, content, embedded, sender), S_OK);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

TEST_F(AuthorizedFile, MissingOrMalformedFilesAreRefused) {
    EXPECT_EQ(Check(), E_KEY_NOT_ON_MACHINE);

    WriteFileBytes(packagePath, std::vector<uint8_t>(200, 1));
    EXPECT_EQ(Check(), E_KEY_READ);

    WritePackage(Terms());
    const auto good = ReadFileBytes(packagePath);
    // The trailer's length field (embedded data + 276) sits 140 bytes from the end.
    // Embedded data shorter than 134 bytes cannot hold an authorisation's tag,
    // length and child count and the server's signature.
    for (uint32_t length :
         {0u, 276u, 400u, 408u, 409u, static_cast<uint32_t>(good.size() + 1), 0xFFFFFFF0u}) {
        auto package = good;
        PutUint32BE(package.data() + package.size() - 140, length);
        WriteFileBytes(packagePath, package);
        EXPECT_EQ(Check(), E_KEY_READ) << length;
    }
}

TEST_F(AuthorizedFile, EmbeddedDataThatIsNotAnAuthorisationIsRefused) {
    std::vector<uint8_t> embedded(300, 0x27);
    ASSERT_EQ(minter::MintSignedPackage(packagePath, content, embedded, sender), S_OK);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

// A byte between the authorisation element and the server's signature: the
// signature still matches the element, but the data is not an authorisation.
TEST_F(AuthorizedFile, AuthorisationMustEndExactlyAtTheServerSignature) {
    minter::MintedAuthorization minted;
    ASSERT_EQ(minter::MintSendAuthorization(server, Terms(), minted), S_OK);
    auto embedded = minted.EmbeddedData();
    embedded.insert(embedded.begin() + static_cast<std::ptrdiff_t>(minted.element.size()), 0);
    ASSERT_EQ(minter::MintSignedPackage(packagePath, content, embedded, sender), S_OK);
    EXPECT_EQ(Check(), E_SIG_VERIFY_FAILED);
}

// A signer key whose validity has ended before today: the signature is good
// and the authorisation lies inside the key, yet the package is refused.
TEST_F(AuthorizedFile, ExpiredSignerKeyIsRefused) {
    sender.expiry = CurrentTime32() - 86400;
    auto a = Terms();
    a.time = sender.expiry - 86400;
    WritePackage(a);
    uint32_t signingTime = 0;
    EXPECT_EQ(Check(&signingTime), E_KEY_EXPIRED);
    EXPECT_GT(signingTime, sender.expiry);
    EXPECT_FALSE(std::filesystem::exists(payloadPath));
}

// Names in the test folder beside the payload: what a failed check left.
std::vector<std::string> LeftBesidePayload() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(test::TestRoot())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("payload.zip", 0) == 0 && name != "payload.zip") {
            names.push_back(name);
        }
    }
    return names;
}

// The copy of a package that fails any check is never handed over: no
// payload appears, and a file already at the payload path stays as it was.
TEST_F(AuthorizedFile, FailedCheckHandsNoPayloadOver) {
    struct Case {
        const char* name;
        Result expected;
        std::function<void(minter::AuthorizationTerms&)> change;
        size_t flip;  // a byte of the package to change, or 0
    };
    const Case cases[] = {
        {"content changed", E_FILE_SIGNATURE_BAD, [](auto&) {}, 100},
        {"other content", E_SIG_VERIFY_FAILED, [](auto& a) { a.contentHash.SetUint32(1); }, 0},
        {"other sender key", E_SIG_VERIFY_FAILED,
         [](auto& a) { a.senderKey = TestKey("other").PublicKey(); }, 0},
    };
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = Terms();
        c.change(a);
        WritePackage(a);
        if (c.flip != 0) {
            auto package = ReadFileBytes(packagePath);
            package[c.flip] ^= 0x01;
            WriteFileBytes(packagePath, package);
        }
        std::filesystem::remove(payloadPath);
        EXPECT_EQ(Check(), c.expected);
        EXPECT_FALSE(std::filesystem::exists(payloadPath));
        WriteFileBytes(payloadPath, kept);
        EXPECT_EQ(Check(), c.expected);
        EXPECT_EQ(ReadFileBytes(payloadPath), kept);
        EXPECT_TRUE(LeftBesidePayload().empty());
    }
}

// The unchecked copy (a plain message shown as tampered) is the content
// whatever its signature says; a file without a trailer that fits gives
// nothing, and the package itself is never the target.
TEST_F(AuthorizedFile, UncheckedCopyIsTheContentOrNothing) {
    WritePackage(Terms());
    auto package = ReadFileBytes(packagePath);
    package[package.size() - 5] ^= 0x10;  // the file's signature no longer holds
    WriteFileBytes(packagePath, package);
    EXPECT_NE(Check(), 0);
    ASSERT_EQ(CopySignedContent(packagePath.c_str(), payloadPath.c_str()), 0);
    EXPECT_EQ(ReadFileBytes(payloadPath), content);

    std::filesystem::remove(payloadPath);
    WriteFileBytes(packagePath, std::vector<uint8_t>(200, 7));
    EXPECT_EQ(CopySignedContent(packagePath.c_str(), payloadPath.c_str()), E_KEY_READ);
    EXPECT_FALSE(std::filesystem::exists(payloadPath));
    EXPECT_TRUE(LeftBesidePayload().empty());
    EXPECT_EQ(CopySignedContent(packagePath.c_str(), packagePath.c_str()), E_KEY_WRITE);
    EXPECT_EQ(CopySignedContent("/nonexistent/x", payloadPath.c_str()), E_KEY_NOT_ON_MACHINE);
}

TEST_F(AuthorizedFile, PayloadIsNeverWrittenOverThePackage) {
    WritePackage(Terms());
    const auto package = ReadFileBytes(packagePath);
    EXPECT_EQ(VerifyAuthorizedFile(packagePath.c_str(), packagePath.c_str(), nullptr), E_KEY_WRITE);
    EXPECT_EQ(ReadFileBytes(packagePath), package);
}

// Embedded data is at most an authorisation of the longest content a length
// field carries and the server's signature; anything longer is refused as
// unreadable before it is read, however much of it the file holds.
TEST_F(AuthorizedFile, EmbeddedDataLongerThanAnAuthorisationCanBeIsRefused) {
    const size_t most = 4 + 0xFFFF + 128;
    for (const auto& [length, expected] :
         {std::pair{most, E_SIG_VERIFY_FAILED}, std::pair{most + 1, E_KEY_READ},
          std::pair{size_t{5} << 20, E_KEY_READ}}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> embedded(length, 0x27);
        PutUint16BE(embedded.data(), 10020);  // the authorisation's tag
        ASSERT_EQ(minter::MintSignedPackage(packagePath, content, embedded, sender), S_OK);
        EXPECT_EQ(Check(), expected);
    }
}

// The package path is replaced by another file the moment it is opened: the
// check must read the file it opened throughout, never the one now there.
TEST_F(AuthorizedFile, EveryStepReadsThePackageThatWasOpened) {
    content.resize(4 << 20);
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    }
    WritePackage(Terms());
    const std::string decoy = (test::TestRoot() / "decoy.pkg").string();
    WriteFileBytes(decoy, std::vector<uint8_t>(ReadFileBytes(packagePath).size(), 0x44));

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, packagePath.c_str(), IN_OPEN), 0);
    std::thread swapper([&] {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 10000) == 1) {
            std::filesystem::rename(decoy, packagePath);
        }
    });
    const Result result = Check();
    swapper.join();
    ::close(watch);
    EXPECT_FALSE(std::filesystem::exists(decoy));  // the swap did happen
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(ReadFileBytes(payloadPath), content);
}

}  // namespace
}  // namespace vantrel
