// The server certificate, the revocation list and the send authorisation,
// checked with real signatures made by the minter.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/settings/Deployment.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/RabinWilliams.h"
#include "security/messages/RevocationList.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/messages/ServerCertificateElement.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel {
namespace {

using test::TestKey;

// Lies inside the certificate's window set in SetUp, 1,700,000,000 to 2,000,000,000, with room on
// both sides.
constexpr uint32_t kAuthTime = 1800000000;

// The order counts: each signature is checked against the root at its own place, so replacing just
// the fourth root makes a certificate fail.
std::array<CPrivateKeyInfo, 4> Roots() {
    return {TestKey("root1"), TestKey("root2"), TestKey("root3"), TestKey("root4")};
}

// Packs records of 20 bytes, a 16-byte id and a time with its high byte first. There is no count
// in front, unlike in the list file. The same bytes serve for UpdateRevocationList and for the
// revocations of a certificate.
std::vector<uint8_t> Revocations(std::initializer_list<std::pair<CBigNumber128, uint32_t>> list) {
    std::vector<uint8_t> bytes;
    for (const auto& [id, time] : list) {
        uint8_t record[20];
        id.WriteBytes(record);
        PutUint32BE(record + 16, time);
        bytes.insert(bytes.end(), record, record + 20);
    }
    return bytes;
}

// Makes an id from one small number, for entries that should not match the key of the server.
CBigNumber128 Id(uint32_t word) {
    CBigNumber128 id;
    id.SetUint32(word);
    return id;
}

// Holds the keys and terms from which each test mints its own certificates and authorisations. The
// minter signs with the private keys kept here, while Verify goes by the roots installed in the
// deployment, so the two must agree for a check to succeed. Terms are read at the moment of
// minting: a test changes them first and mints afterwards.
class Trust : public testing::Test {
protected:
    void SetUp() override {
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        roots = Roots();
        server = TestKey("server");
        sender = TestKey("sender");
        // The roots and the server key must be loaded before they are installed. If this fails,
        // gtest does not run the body of the test.
        ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey()));
        // The server key goes first because it is the one that signs the authorisations in Mint
        // and the one that the tests withdraw or refuse.
        terms.serverKeys = {server.PublicKey(), TestKey("server2").PublicKey()};
        terms.validFrom = 1700000000;
        terms.validTo = 2000000000;
    }
    void TearDown() override { SetRevocationListPath(""); }

    // Mints from the terms and roots as they are now, so two calls with a change between them give
    // different certificates.
    std::vector<uint8_t> Certificate() {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(minter::MintCertificate(roots, terms, bytes), S_OK);
        return bytes;
    }

    // Reads into a new element each time, so no earlier check can influence the result. An error
    // in reading is returned as it is and Verify is then not called.
    static Result VerifyCertificate(const std::vector<uint8_t>& bytes, uint32_t time) {
        CServerCertificateElement certificate;
        ReadCursor in(bytes);
        Result r = certificate.Read(in);
        return r != S_OK ? r : certificate.Verify(kTagCertificate, time);
    }

    CBigNumber128 ServerKeyId() const { return server.PublicKey().keyId; }

    // Gives terms that verify as long as the fixture is unchanged. All recipients share one key
    // and have status 1. The certificate is minted in here, so changes to the certificate terms
    // must come before this call, while the times can still be changed in the result.
    minter::AuthorizationTerms Authorization(std::vector<std::string> recipients) {
        minter::AuthorizationTerms a;
        a.time = kAuthTime;
        a.contentHash = Id(0xC0FFEE);
        a.senderAddress = "ann@example.org";
        a.senderKey = sender.PublicKey();
        a.secondTime = kAuthTime + 60;
        for (auto& address : recipients) {
            a.recipients.push_back({address, TestKey("other").PublicKey(), 1});
        }
        a.certificate = Certificate();
        return a;
    }

    // Signs with the server key. The signature is returned next to the element and not inside it,
    // so a test can alter the element's bytes and keep the signature.
    minter::MintedAuthorization Mint(const minter::AuthorizationTerms& a) {
        minter::MintedAuthorization minted;
        EXPECT_EQ(minter::MintSendAuthorization(server, a, minted), S_OK);
        return minted;
    }

    std::array<CPrivateKeyInfo, 4> roots;
    CPrivateKeyInfo server;
    CPrivateKeyInfo sender;
    minter::CertificateTerms terms;
};

TEST_F(Trust, MintedCertificateVerifies) {
    const auto bytes = Certificate();
    CServerCertificateElement certificate;
    ReadCursor in(bytes);
    ASSERT_EQ(certificate.Read(in), S_OK);
    // The signed part is everything in front of the four root signatures, which close the
    // certificate.
    EXPECT_EQ(certificate.GetSignedBytes().size(), bytes.size() - kRootSignatureBytes);
    EXPECT_EQ(certificate.GetKeyCount(), 2);
    EXPECT_EQ(certificate.GetFirstKey().keyId.Compare(ServerKeyId()), 0);
    EXPECT_EQ(certificate.Verify(kTagCertificate, kAuthTime), S_OK);
}

TEST_F(Trust, FreshRootKeysSignACertificateThatVerifies) {
    // This replaces the fixture's roots. The installed ones are still those from SetUp, so the new
    // ones must be installed before anything is checked.
    ASSERT_EQ(minter::MintRootKeys(1700000000, 2000000000, roots), S_OK);
    ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey()));
    EXPECT_EQ(VerifyCertificate(Certificate(), kAuthTime), S_OK);
    // The committed roots no longer count.
    std::vector<uint8_t> old;
    // Calls Roots() again because the member now holds the new keys.
    ASSERT_EQ(minter::MintCertificate(Roots(), terms, old), S_OK);
    EXPECT_NE(VerifyCertificate(old, kAuthTime), S_OK);
}

TEST_F(Trust, EveryRootSignatureMustVerify) {
    const auto good = Certificate();
    for (size_t k = 0; k < 4; ++k) {
        // Each round starts from the good bytes, so just one signature is damaged at a time. With
        // k = 1 the changed byte lies 528 - 132 - 4 - 60 = 332 bytes before the end, inside the
        // value of the second signature.
        auto bytes = good;
        // The value of signature k + 1: the last 528 bytes hold the four leaves.
        bytes[bytes.size() - kRootSignatureBytes + 132 * k + 4 + 60] ^= 0x01;
        EXPECT_NE(VerifyCertificate(bytes, kAuthTime), S_OK) << "signature " << k + 1;
    }
    // The right signatures, but the fourth root of the deployment is another key.
    auto otherRoots = roots;
    // The change is made in a copy. The certificate in good was signed with the real fourth root,
    // which the deployment now no longer names.
    otherRoots[3] = TestKey("other");
    ASSERT_TRUE(minter::InstallTrustRoots(otherRoots, server.PublicKey()));
    EXPECT_NE(VerifyCertificate(good, kAuthTime), S_OK);
}

TEST_F(Trust, NoInstalledRootsTrustNothing) {
    const auto bytes = Certificate();
    // Three bytes cannot hold the root keys. The result must be a failed signature, not a check
    // that is left out for lack of keys.
    ASSERT_TRUE(WriteDeploymentBinary("RootPublicKeys", {1, 2, 3}));
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime), E_SIG_VERIFY_FAILED);
}

TEST_F(Trust, SignedPartMustBeginWithTheCertificateTag) {
    // The certificate is signed by the installed roots, but over another tag. Valid root
    // signatures on some other kind of element must not make it a certificate.
    terms.tag = kTagSendAuthorization;
    const auto bytes = Certificate();
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime), E_SIG_VERIFY_FAILED);
}

TEST_F(Trust, BytesAfterTheSignaturesAreNotSigned) {
    // A revocation list slipped in after the four signatures of a good
    // certificate: the signed part would no longer cover everything.
    auto bytes = Certificate();
    // One record of 20 bytes that names the server key, so the length below fits into its low
    // byte.
    const auto extra = Revocations({{ServerKeyId(), 1}});
    bytes.push_back(0x27);  // 10010
    bytes.push_back(0x1A);
    bytes.push_back(0x00);
    bytes.push_back(static_cast<uint8_t>(extra.size()));
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    // The outer header must match the longer content: the length at offset 2 leaves out the four
    // bytes of tag and length, and the child count at offset 4 goes up by one. Without this the
    // added field would lie outside the element.
    PutUint16BE(bytes.data() + 2, static_cast<uint16_t>(bytes.size() - 4));
    PutUint16BE(bytes.data() + 4, static_cast<uint16_t>(GetUint16BE(bytes.data() + 4) + 1));
    CServerCertificateElement certificate;
    ReadCursor in(bytes);
    // Reading succeeds, as the structure is sound. The refusal comes from the signed part, which
    // is empty once something follows the signatures.
    ASSERT_EQ(certificate.Read(in), S_OK);
    EXPECT_TRUE(certificate.GetSignedBytes().empty());
    EXPECT_EQ(certificate.Verify(kTagCertificate, kAuthTime), E_SIG_VERIFY_FAILED);
}

TEST_F(Trust, RefusedFirstKeyIsRefused) {
    const auto bytes = Certificate();
    // The third argument names a key that the deployment refuses, even though its certificate is
    // signed correctly. Another id in that place, as below, has no effect on this certificate.
    ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey(), ServerKeyId()));
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime), E_SERVICE_CERTIFICATE);
    ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey(), Id(5)));
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime), S_OK);
}

TEST_F(Trust, WithdrawnKeyIsTrustedUpToItsTime) {
    // The entry for another id in front makes sure that the look-up goes on to the second record.
    ASSERT_EQ(UpdateRevocationList(Revocations({{Id(9), 5}, {ServerKeyId(), kAuthTime}})), S_OK);
    const auto bytes = Certificate();
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime), S_OK);
    // The time in the list is the last one at which the key still counts: equal is accepted, one
    // second later is not.
    EXPECT_EQ(VerifyCertificate(bytes, kAuthTime + 1), E_SERVICE_CERTIFICATE);
    // For a listed key, time 0 is refused although it is smaller than the time in the list, while
    // 1 is accepted.
    EXPECT_EQ(VerifyCertificate(bytes, 0), E_SERVICE_CERTIFICATE);
    EXPECT_EQ(VerifyCertificate(bytes, 1), S_OK);
}

// A revocation list that cannot be read might withdraw the server's key: the
// certificate is refused, and so is every authorisation it carries.
TEST_F(Trust, UnreadableOrUnknownRevocationListRefuses) {
    // Minted once, before the list is disturbed, so that the same bytes are checked in each state
    // of the list.
    const auto minted = Mint(Authorization({"bob@example.org"}));
    // Reads the authorisation afresh on each call, so no result is carried over from an earlier
    // state of the list.
    const auto check = [&] {
        CSendAuthorizationElement authorization;
        EXPECT_EQ(ReadElement(authorization, minted.element), S_OK);
        return authorization.Verify(minted.signature);
    };
    ASSERT_EQ(check(), S_OK);  // no list at all: nothing is withdrawn
    // A folder in place of the file gives a list that exists but cannot be read.
    std::filesystem::create_directory(RevocationListPath());
    EXPECT_EQ(VerifyCertificate(Certificate(), kAuthTime), E_SERVICE_CERTIFICATE);
    EXPECT_EQ(check(), E_SERVICE_CERTIFICATE);
    // The folder is removed first, so that the second half depends on the unknown path alone.
    std::filesystem::remove(RevocationListPath());
    SetRevocationListPath("");
    EXPECT_EQ(VerifyCertificate(Certificate(), kAuthTime), E_SERVICE_CERTIFICATE);
    EXPECT_EQ(check(), E_SERVICE_CERTIFICATE);
}

TEST_F(Trust, TimeZeroIsFineWhenTheKeyIsNotListed) {
    // The counterpart to the listed key, for which time 0 is refused: without an entry the time
    // does not matter to the list.
    EXPECT_EQ(VerifyCertificate(Certificate(), 0), S_OK);
}

TEST_F(Trust, VerifiedCertificateGrowsTheListButNeverShrinksIt) {
    terms.revocations = Revocations({{Id(1), 10}, {Id(2), 20}, {Id(3), 30}});
    // Verify does more than check: once a certificate is accepted, its revocations are stored in
    // the list file.
    ASSERT_EQ(VerifyCertificate(Certificate(), kAuthTime), S_OK);
    EXPECT_EQ(HeldRevocationRecords(), 3u);
    const auto three = test::ReadFileBytes(RevocationListPath());

    terms.revocations = Revocations({{Id(4), 40}, {Id(5), 50}});
    // Two records are fewer than the three held. The certificate is still good, only its list is
    // not taken over.
    ASSERT_EQ(VerifyCertificate(Certificate(), kAuthTime), S_OK);
    EXPECT_EQ(test::ReadFileBytes(RevocationListPath()), three);

    // A certificate that fails brings nothing in.
    terms.revocations = Revocations({{Id(1), 1}, {Id(2), 2}, {Id(3), 3}, {Id(4), 4}});
    // Four records would be enough to replace the three held, so the unchanged file shows that a
    // certificate with the wrong tag stores nothing.
    terms.tag = 10001;
    EXPECT_NE(VerifyCertificate(Certificate(), kAuthTime), S_OK);
    EXPECT_EQ(test::ReadFileBytes(RevocationListPath()), three);
}

TEST(Certificate, RevocationFieldOfPartialRecordsIsRefused) {
    // Built by hand from plain fields, because only the reading is tested and no signature is
    // needed.
    CMessageElement built(kTagCertificate);
    built.AddChild(CShortField(kTagCertStoredValue, 3));
    // 19 bytes are one short of a whole record.
    built.AddChild(CStringField(kTagCertRevocations, std::string(19, 'r')));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(built, bytes), S_OK);
    CServerCertificateElement certificate;
    EXPECT_EQ(ReadElement(certificate, bytes), E_ELEMENT_LENGTH);
    // The bad field is left unset instead of being kept in part, while the good value next to it
    // is still read.
    EXPECT_FALSE(certificate.revocations.has_value());
    EXPECT_EQ(certificate.storedValue, 3);
}

TEST_F(Trust, AuthorisationVerifiesAndIsWrittenBackUnchanged) {
    const auto minted = Mint(Authorization({"bob@example.org", "cy@example.org"}));
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
    EXPECT_EQ(authorization.Verify(minted.signature), S_OK);
    EXPECT_EQ(authorization.GetRecipientCount(), 2);
    EXPECT_EQ(authorization.authorizationTime, kAuthTime);
    EXPECT_EQ(authorization.senderStatus.Get(), 1);
    EXPECT_EQ(authorization.contentHash.Compare(Id(0xC0FFEE)), 0);

    std::vector<uint8_t> again;
    // Written straight after reading, without BuildChildren. The bytes must come out exactly as
    // they came in, since the signature was made over them.
    ASSERT_EQ(WriteElement(authorization, again), S_OK);
    EXPECT_EQ(again, minted.element);
    auto clone = authorization.Clone();
    std::vector<uint8_t> cloned;
    // The clone must carry everything that is needed to write the same bytes.
    ASSERT_EQ(WriteElement(*clone, cloned), S_OK);
    EXPECT_EQ(cloned, minted.element);
}

TEST_F(Trust, ChangedByteOfTheAuthorisationFailsItsSignature) {
    const auto minted = Mint(Authorization({"bob@example.org"}));
    auto bytes = minted.element;
    // Byte 26 is the fifth byte of the hash. No length is touched, so the element still reads and
    // only the signature can show the change.
    bytes[26] ^= 0x40;  // inside the content hash (its value starts at byte 22)
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, bytes), S_OK);
    EXPECT_EQ(authorization.Verify(minted.signature), E_SIG_VERIFY_FAILED);
}

TEST_F(Trust, AuthorisationTimeMustLieInsideTheKeyAndCertificate) {
    // Moves the end of the certificate past the expiry of the server key, so that the key decides
    // at the upper end. At the lower end the key and the certificate both begin at 1,700,000,000,
    // so these rows do not tell the two apart.
    terms.validTo = 2100000000;
    struct Case {
        uint32_t time;
        Result expected;
    };
    const Case cases[] = {
        {server.expiry, S_OK},
        {server.expiry + 1, kAuthorizationTimeOutsideWindow},
        {terms.validFrom, S_OK},
        {terms.validFrom - 1, kAuthorizationTimeOutsideWindow},
    };
    for (const auto& c : cases) {
        auto a = Authorization({"bob@example.org"});
        // Set after Authorization(), which has put kAuthTime there.
        a.time = c.time;
        const auto minted = Mint(a);
        CSendAuthorizationElement authorization;
        ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
        EXPECT_EQ(authorization.Verify(minted.signature), c.expected) << c.time;
    }
}

// Each bound of the authorisation time decides alone in its rows: the other
// three leave room on both sides. The server key runs from 1,700,000,000 to
// 2,000,000,000.
TEST_F(Trust, EachBoundOfTheAuthorisationTimeDecidesAlone) {
    struct Case {
        const char* bound;
        uint32_t validFrom;
        uint32_t validTo;
        uint32_t time;
        Result expected;
    };
    // The rows come in pairs: the bound itself is accepted, one second outside it is not. For
    // "valid from" the certificate begins at 1,750,000,000, well after the key, so 1,749,999,999
    // can fail only because of the certificate.
    const Case cases[] = {
        {"key creation", 1600000000, 2100000000, 1700000000, S_OK},
        {"key creation", 1600000000, 2100000000, 1699999999, kAuthorizationTimeOutsideWindow},
        {"key expiry", 1600000000, 2100000000, 2000000000, S_OK},
        {"key expiry", 1600000000, 2100000000, 2000000001, kAuthorizationTimeOutsideWindow},
        {"valid from", 1750000000, 2100000000, 1750000000, S_OK},
        {"valid from", 1750000000, 2100000000, 1749999999, kAuthorizationTimeOutsideWindow},
        {"valid to", 1600000000, 1900000000, 1900000000, S_OK},
        {"valid to", 1600000000, 1900000000, 1900000001, kAuthorizationTimeOutsideWindow},
    };
    for (const auto& c : cases) {
        // Adds the name of the bound and the time to the message of any check that fails in this
        // round.
        SCOPED_TRACE(std::string(c.bound) + " at " + std::to_string(c.time));
        // The window must be set before Authorization(), which mints the certificate from these
        // terms.
        terms.validFrom = c.validFrom;
        terms.validTo = c.validTo;
        auto a = Authorization({"bob@example.org"});
        a.time = c.time;
        // The second time moves along, so that it does not stay at kAuthTime, far away from the
        // time under test.
        a.secondTime = c.time;
        const auto minted = Mint(a);
        CSendAuthorizationElement authorization;
        ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
        EXPECT_EQ(authorization.Verify(minted.signature), c.expected);
    }
}

TEST_F(Trust, AuthorisationWithAWithdrawnServerKeyFails) {
    // The key is withdrawn one second before the authorisation was made. The signature itself is
    // good, and the error of the certificate is what Verify returns.
    ASSERT_EQ(UpdateRevocationList(Revocations({{ServerKeyId(), kAuthTime - 1}})), S_OK);
    const auto minted = Mint(Authorization({"bob@example.org"}));
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
    EXPECT_EQ(authorization.Verify(minted.signature), E_SERVICE_CERTIFICATE);
}

TEST_F(Trust, FiftyEightRecipientsAreKeptAndNoMore) {
    std::vector<std::string> addresses;
    // 59 addresses, r0 to r58, are one more than the element keeps. r57 is the 58th and so the
    // last one kept.
    for (int i = 0; i < 59; ++i) {
        addresses.push_back("r" + std::to_string(i) + "@example.org");
    }
    const auto minted = Mint(Authorization(addresses));
    CSendAuthorizationElement authorization;
    // Too many recipients are no reading error; the surplus entry is just not kept.
    ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
    EXPECT_EQ(authorization.GetRecipientCount(), 58);
    EXPECT_TRUE(authorization.IsRecipient("r57@example.org"));
    EXPECT_FALSE(authorization.IsRecipient("r58@example.org"));
    // With 58 entries the last valid index is 57. Indexes on either side of the range give null.
    EXPECT_EQ(authorization.GetRecipient(58), nullptr);
    EXPECT_EQ(authorization.GetRecipient(-1), nullptr);
    ASSERT_NE(authorization.GetRecipient(0), nullptr);
    // Still verifies: the 59th entry is within the signed bytes.
    EXPECT_EQ(authorization.Verify(minted.signature), S_OK);
}

TEST_F(Trust, SenderAndRecipientsByAddress) {
    const auto minted = Mint(Authorization({"bob@example.org"}));
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
    // Blanks around the address and the case of its letters do not count in the comparison.
    EXPECT_TRUE(authorization.IsSender("  ANN@example.org "));
    EXPECT_FALSE(authorization.IsSender("bob@example.org"));
    // A null address matches nobody.
    EXPECT_FALSE(authorization.IsSender(nullptr));
    EXPECT_TRUE(authorization.IsRecipient("Bob@Example.org"));
    EXPECT_FALSE(authorization.IsRecipient("ann@example.org"));

    const CPublicKeyInfo senderKey = sender.PublicKey();
    const CPublicKeyInfo otherKey = TestKey("other").PublicKey();
    // Both parts must fit: the right address with another key, or with no key at all, is no match.
    EXPECT_TRUE(authorization.MatchesSender("ann@example.org", &senderKey));
    EXPECT_FALSE(authorization.MatchesSender("ann@example.org", &otherKey));
    // The service binds keys to the address as a token: case does not matter.
    EXPECT_TRUE(authorization.MatchesSender(" Ann@Example.org", &senderKey));
    EXPECT_FALSE(authorization.MatchesSender("ann@example.org", nullptr));
}

TEST_F(Trust, AllRecipientsListed) {
    // The relay address comes from the deployment, so it has to be there before the rows that use
    // it are checked.
    ASSERT_TRUE(WriteDeploymentString("RelayMailboxAddress", "relay@certified.example"));
    struct Case {
        std::vector<std::string> recipients;
        std::vector<const char*> listed;
        int allowRelay;
        bool expected;
    };
    // Every recipient needs a reason to pass: being the sender, being on the list, or being the
    // relay when that is allowed. In the fourth row cy has none, so one listed recipient is not
    // enough. The last two rows differ only in allowRelay.
    const Case cases[] = {
        {{"ann@example.org"}, {}, 0, true},  // only the sender
        {{"bob@example.org"}, {}, 0, false},
        {{"bob@example.org"}, {"BOB@example.org"}, 0, true},
        {{"bob@example.org", "cy@example.org"}, {"bob@example.org"}, 0, false},
        {{"relay@certified.example", "bob@example.org"}, {"bob@example.org"}, 1, true},
        {{"relay@certified.example", "bob@example.org"}, {"bob@example.org"}, 0, false},
    };
    for (const auto& c : cases) {
        const auto minted = Mint(Authorization(c.recipients));
        CSendAuthorizationElement authorization;
        ASSERT_EQ(ReadElement(authorization, minted.element), S_OK);
        CBoundedStringList list(50);
        for (const char* address : c.listed) {
            ASSERT_EQ(list.Add(address), S_OK);
        }
        // A failing row is told by its number of recipients, its number of listed addresses and
        // the relay switch.
        EXPECT_EQ(authorization.AllRecipientsListed(&list, c.allowRelay), c.expected)
            << c.recipients.size() << " " << c.listed.size() << " " << c.allowRelay;
    }
}

TEST(Authorisation, EmptyRecipientEntryIsNeverAccepted) {
    // No sender entry and a recipient entry without hashes: both read as zero.
    CMessageElement built(kTagSendAuthorization);
    CMessageElement entry(kTagRecipientEntry);
    // The entry has a status and nothing else, so its hashes stay at zero.
    entry.AddChild(CShortField(kTagRecipientStatus, 1));
    built.AddChild(entry);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(built, bytes), S_OK);
    CSendAuthorizationElement authorization;
    ASSERT_EQ(ReadElement(authorization, bytes), S_OK);
    // The entry is counted even without hashes, so the check below cannot pass over it.
    ASSERT_EQ(authorization.GetRecipientCount(), 1);
    CBoundedStringList none(1);
    // The missing sender and the empty recipient have the same zero hash. Comparing the two alone
    // would take the recipient for the sender and accept it, even with an empty list.
    EXPECT_FALSE(authorization.AllRecipientsListed(&none, 1));
}

TEST(Authorisation, NothingReadCannotBeWrittenOrVerified) {
    CSendAuthorizationElement authorization;
    // Building the children succeeds but gives nothing to write: this element can only be written
    // from what it has read.
    ASSERT_EQ(authorization.BuildChildren(), S_OK);
    std::vector<uint8_t> buffer(64);
    WriteCursor out(buffer);
    EXPECT_EQ(authorization.Write(out), E_ELEMENT_STATE);
    // With nothing read there are no signed bytes, which counts as a failed signature.
    EXPECT_EQ(authorization.Verify(CBigNumber1024()), E_SIG_VERIFY_FAILED);
}

}  // namespace
}  // namespace vantrel
