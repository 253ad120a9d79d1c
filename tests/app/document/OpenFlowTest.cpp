// The general open of a received message: a real package, signed with an
// embedded send authorisation minted by the test's own roots and server,
// loaded into the document with its signature status; refused messages
// leave the document as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/document/QelEmailDoc.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "tests/security/messages/TestKeys.h"
#include "tests/support/TestEnvironment.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TestKey;

constexpr char kAnn[] = "ann@example.org";
constexpr char kBob[] = "bob@example.org";
constexpr char kCy[] = "cy@example.org";

class Boxes : public Notifier {
public:
    unsigned Show(const Notice& notice) override {
        texts.push_back(notice.text);
        return notice.fallback;
    }
    std::vector<std::string> texts;
};

class Hub : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override { hints.push_back({hint, object}); }
    std::vector<std::pair<int, void*>> hints;
};

struct Terms {
    std::string ownAddress = kBob;
    int senderStatus = 1;
    std::vector<std::string> recipients = {kBob, kCy};
    bool tamper = false;
};

class OpenFlow : public testing::Test {
protected:
    void SetUp() override {
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        roots = {TestKey("root1"), TestKey("root2"), TestKey("root3"), TestKey("root4")};
        server = TestKey("server");
        sender = TestKey("sender");
        ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey()));
        previous = SetNotifier(&boxes);
        doc.SetViewHub(&hub);
        doc.OpenPendingMessage();
    }
    void TearDown() override {
        SetNotifier(previous);
        SetRevocationListPath("");
    }

    // The signed file a recipient has once the envelope is opened.
    std::string Message(const Terms& terms, const std::string& name = "message.signed") {
        CMessageRecord record;
        record.m_from = kAnn;
        record.m_to = std::string(kBob) + "; " + kCy;  // the wizard appends Cc to To
        record.m_cc = kCy;
        record.m_publicSubject = "Quarterly figures";
        record.m_privateSubject = "private";
        record.m_bodyText = "Dear Bob,\r\nthe figures.";
        const fs::path in = test::TestRoot() / "in";
        fs::create_directories(in);
        test::WriteFileBytes(in / "report.pdf", std::vector<uint8_t>(5000, 0x42));
        test::WriteFileBytes(in / "notes.txt", {'n', 'o', 't', 'e', 's'});
        record.AddAttachment("report.pdf", nullptr, (in / "report.pdf").c_str());
        record.AddAttachment("notes.txt", nullptr, (in / "notes.txt").c_str());
        std::string package;
        EXPECT_EQ(record.BuildPackage(&package), 0);
        std::vector<uint8_t> content = test::ReadFileBytes(package);

        minter::CertificateTerms certificate;
        certificate.serverKeys = {server.PublicKey()};
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        minter::AuthorizationTerms a;
        EXPECT_EQ(minter::MintCertificate(roots, certificate, a.certificate), S_OK);
        a.time = 1800000000;
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(static_cast<uint32_t>(content.size()), content.data(), digest);
        a.contentHash.FromBytes(digest);
        a.senderAddress = kAnn;
        a.senderKey = sender.PublicKey();
        a.senderStatus = terms.senderStatus;
        for (const auto& r : terms.recipients) {
            a.recipients.push_back({r, TestKey("other").PublicKey(), 1});
        }
        minter::MintedAuthorization minted;
        EXPECT_EQ(minter::MintSendAuthorization(server, a, minted), S_OK);
        const std::string path = (test::TestRoot() / name).string();
        EXPECT_EQ(minter::MintSignedPackage(path, content, minted.EmbeddedData(), sender), S_OK);
        if (terms.tamper) {
            auto bytes = test::ReadFileBytes(path);
            bytes[content.size() / 2] ^= 0x01;
            test::WriteFileBytes(path, bytes);
        }
        return path;
    }

    std::array<CPrivateKeyInfo, 4> roots;
    CPrivateKeyInfo server, sender;
    Boxes boxes;
    Notifier* previous = nullptr;
    Hub hub;
    QelEmailDoc doc;
};

TEST_F(OpenFlow, AGoodMessageLoadsWhatWasSent) {
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}), kBob, 0), 0);
    const CMessageRecord& r = doc.CurrentRecord();
    EXPECT_EQ(r.m_signatureStatusType, kStatusGood);
    EXPECT_EQ(r.m_from, kAnn);
    EXPECT_EQ(r.m_to, kBob);  // the Cc the sender appended is taken off again
    EXPECT_EQ(r.m_cc, kCy);
    EXPECT_EQ(r.m_publicSubject, "Quarterly figures");
    EXPECT_EQ(r.m_privateSubject, "private");
    EXPECT_EQ(r.m_bodyText, "Dear Bob,\r\nthe figures.");
    EXPECT_EQ(r.m_ownAddress, kBob);
    EXPECT_EQ(r.m_authorizationTime, 1800000000u);
    ASSERT_EQ(r.Attachments().size(), 2u);
    EXPECT_EQ(r.Attachments()[0]->displayName, "report.pdf");
    EXPECT_EQ(r.Attachments()[1]->displayName, "notes.txt");
    EXPECT_EQ(r.Attachments()[0]->storedCopy, r.m_packagePath);
    EXPECT_TRUE(fs::exists(r.m_packagePath));
    ASSERT_EQ(hub.hints.size(), 1u);
    EXPECT_EQ(hub.hints[0].first, kHintShowOpenedMessage);
    EXPECT_EQ(hub.hints[0].second, &doc.CurrentRecord());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(OpenFlow, KindAndStatusMatrix) {
    struct Row {
        const char* what;
        Terms terms;
        int kind;
        Result result;
        int status;  // -1: refused, the document unchanged
    };
    const Row rows[] = {
        {"plain, good", {}, 0, 0, kStatusGood},
        {"return receipt asked, good", {}, 1, 0, kStatusGood},
        {"sender not valid when sent", {.senderStatus = 4}, 0, 0, kStatusNotValidWhenSent},
        {"sender status retired", {.senderStatus = 2}, 0, 0, kStatusTampered},
        {"own address not addressed", {.ownAddress = "eve@example.org"}, 0, 0, kStatusTampered},
        {"own address only a substring", {.ownAddress = "ob@example.org"}, 0, 0, kStatusTampered},
        {"a recipient the To text does not list",
         {.recipients = {kBob, kCy, "eve@example.org"}}, 0, 0, kStatusTampered},
        {"one byte changed, plain", {.tamper = true}, 0, E_FAIL, -1},
        {"one byte changed, receipt asked", {.tamper = true}, 1, E_FAIL, -1},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QelEmailDoc fresh;
        fresh.OpenPendingMessage();
        fresh.CurrentRecord().m_publicSubject = "previous";
        boxes.texts.clear();
        const std::string file = Message(row.terms, "m" + std::to_string(n++));
        EXPECT_EQ(fresh.OpenReceivedMessage(nullptr, file, row.terms.ownAddress, row.kind),
                  row.result);
        if (row.status < 0) {
            EXPECT_EQ(fresh.CurrentRecord().m_publicSubject, "previous");
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_NE(boxes.texts[0].find("This is not a valid Vantrel file."), std::string::npos);
        } else {
            EXPECT_EQ(fresh.CurrentRecord().m_signatureStatusType, row.status);
            EXPECT_EQ(fresh.CurrentRecord().m_publicSubject, "Quarterly figures");
        }
    }
}

TEST_F(OpenFlow, ARefusedMessageKeepsThePreviousOneAndItsPackage) {
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "good"), kBob, 0), 0);
    const std::string package = doc.CurrentRecord().m_packagePath;
    EXPECT_EQ(doc.OpenReceivedMessage(nullptr, Message({.tamper = true}, "bad"), kBob, 0), E_FAIL);
    EXPECT_EQ(doc.CurrentRecord().m_packagePath, package);
    EXPECT_TRUE(fs::exists(package));
    EXPECT_EQ(doc.CurrentRecord().Attachments().size(), 2u);
}

TEST_F(OpenFlow, TheNextMessageWipesThePreviousPackage) {
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "first"), kBob, 0), 0);
    const std::string first = doc.CurrentRecord().m_packagePath;
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "second"), kBob, 0), 0);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(doc.CurrentRecord().m_packagePath));
}

TEST(TrimCcFromTo, OnlyTrailingWholeTokens) {
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"a@x.com; b@x.com; c@x.com", "c@x.com", "a@x.com; b@x.com"},
        {"a@x.com; bc@x.com", "c@x.com", "a@x.com; bc@x.com"},
        {"a@x.com; B@x.com; c@x.com", "b@x.com; C@X.com", "a@x.com"},
        {"a@x.com; c@x.com; b@x.com", "c@x.com", "a@x.com; c@x.com; b@x.com"},
        {"c@x.com", "c@x.com", "c@x.com"},
        {"a@x.com", "", "a@x.com"},
    };
    for (const auto& [to, cc, trimmed] : rows) {
        EXPECT_EQ(TrimCcFromTo(to, cc), trimmed) << to << " / " << cc;
    }
}

}  // namespace
}  // namespace vantrel
