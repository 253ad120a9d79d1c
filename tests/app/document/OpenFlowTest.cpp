// The general open of a received message: a real package, signed with an
// embedded send authorisation minted by the test's own roots and server,
// loaded into the document with its signature status; refused messages
// leave the document as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/document/QelEmailDoc.h"
#include "app/message/CertifiedFile.h"
#include "app/message/PackageHeader.h"
#include "foundation/settings/Deployment.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/messages/ElementCursor.h"
#include "security/messages/MessageElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/SendAuthorizationElement.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestKeys.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::TestKey;

// Ann sends and Bob opens by default, with Cy on the Cc line. Receipts turn this round: Bob signs
// and Ann opens. Addresses are compared as whole strings by several checks, so the tests vary them
// on purpose.
constexpr char kAnn[] = "ann@example.org";
constexpr char kBob[] = "bob@example.org";
constexpr char kCy[] = "cy@example.org";

// Stands in for the views. SetUp installs it on the document, and the tests then read which hints
// were posted and with which object.
class Hub : public ViewHub {
public:
    // Only the pointer is kept. Tests compare it with the address of the current record, which
    // shows that the views are handed the document's own record and not a copy.
    void UpdateAllViews(int hint, void* object) override { hints.push_back({hint, object}); }
    std::vector<std::pair<int, void*>> hints;
};

// The defaults describe a good message from Ann to Bob and Cy, so a test names only what it
// changes. Tests fill this with designated initialisers, which must follow declaration order, so
// moving a field breaks them. Message() does not read ownAddress: it is there for the caller to
// pass when opening.
struct Terms {
    std::string ownAddress = kBob;
    // Goes into the authorisation as it stands. In the tests 1 opens as good, 2 as tampered and 4
    // as not valid when sent.
    int senderStatus = 1;
    // These are the recipients the authorisation lists. The To text is built separately in
    // Message(), so a test can make the two disagree.
    std::vector<std::string> recipients = {kBob, kCy};
    bool tamper = false;
    // Makes the signed content from the package (the package itself when unset).
    std::function<std::vector<uint8_t>(const std::string& package)> wrap = nullptr;
    // A receipt: its sender and To, and the signed data of the message it
    // answers, carried after its own authorisation.
    bool receipt = false;
    // Appended after the message's own authorisation before the file is signed. Empty for an
    // ordinary message.
    std::vector<uint8_t> answered = {};
    uint32_t time = 1800000000;
    std::string body = "Dear Bob,\r\nthe figures.";
};

// The authorisation of the message a receipt answers, as it is minted.
struct Answered {
    // Mint() fills in the certificate, so a row that changes these terms leaves that field alone.
    minter::AuthorizationTerms terms;
    // Setting this also changes which key the certificate names: the signer's instead of the
    // service's. See Mint().
    const std::array<CPrivateKeyInfo, 4>* roots = nullptr;  // the deployment's when null
    // Set alone, the certificate still names the service's key, so the signature comes from a key
    // the certificate does not list.
    const CPrivateKeyInfo* signer = nullptr;                // the service's when null
    bool spoilSignature = false;
    bool otherType = false;  // a certificate element where the authorisation goes
};

// Each test gets its own trust roots, service key and sender key, and a document that trusts those
// roots. Message() builds signed files under them, Mint() builds the authorisation a receipt
// answers, and the tests open the results and look at the record, the notice boxes and the view
// hints.
class OpenFlow : public testing::Test {
protected:
    // The keys must exist before InstallTrustRoots(), because everything minted later is checked
    // against what it installs. A failed install is a fatal assertion, so googletest skips the
    // test body rather than running it without roots.
    void SetUp() override {
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        roots = {TestKey("root1"), TestKey("root2"), TestKey("root3"), TestKey("root4")};
        server = TestKey("server");
        sender = TestKey("sender");
        ASSERT_TRUE(minter::InstallTrustRoots(roots, server.PublicKey()));
        doc.SetViewHub(&hub);
        // Every document in these tests, this one and the fresh ones, goes through this call
        // before its current record is used.
        doc.OpenPendingMessage();
    }
    // The path is set through a free function and not on the document, so it is put back here
    // before the next test runs.
    void TearDown() override { SetRevocationListPath(""); }

    // The signed file a recipient has once the envelope is opened.
    std::string Message(const Terms& terms, const std::string& name = "message.signed") {
        // The record is built into a package, the package or its wrapped form becomes the content,
        // an authorisation is minted over the content's digest, and both go into one file signed
        // by the sender. The order matters, as each step takes the bytes of the one before.
        CMessageRecord record;
        record.m_from = terms.receipt ? kBob : kAnn;
        // The wizard appends Cc to To.
        record.m_to = terms.receipt ? kAnn : std::string(kBob) + "; " + kCy;
        record.m_cc = terms.receipt ? "" : kCy;
        record.m_publicSubject = terms.receipt ? "QRR: Quarterly figures" : "Quarterly figures";
        record.m_privateSubject = "private";
        record.m_bodyText = terms.body;
        const fs::path in = test::TestRoot() / "in";
        fs::create_directories(in);
        // Both source files are rewritten with the same bytes on each call, so a test may build
        // several messages one after another.
        test::WriteFileBytes(in / "report.pdf", std::vector<uint8_t>(5000, 0x42));
        test::WriteFileBytes(in / "notes.txt", {'n', 'o', 't', 'e', 's'});
        record.AddAttachment("report.pdf", nullptr, (in / "report.pdf").c_str());
        record.AddAttachment("notes.txt", nullptr, (in / "notes.txt").c_str());
        std::string package;
        EXPECT_EQ(record.BuildPackage(&package), 0);
        // Whatever wrap returns is what gets hashed and signed. For a certified message that is
        // the certified file, not the package inside it.
        std::vector<uint8_t> content =
            terms.wrap ? terms.wrap(package) : test::ReadFileBytes(package);

        minter::CertificateTerms certificate;
        certificate.serverKeys = {server.PublicKey()};
        // The period covers every authorisation time used here, from 1800000000 to 1800009000, so
        // no test fails because of certificate dates.
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        minter::AuthorizationTerms a;
        EXPECT_EQ(minter::MintCertificate(roots, certificate, a.certificate), S_OK);
        a.time = terms.time;
        uint8_t digest[kMd5DigestSize];
        // The authorisation is tied to the content by this digest, so it must be taken after
        // wrapping and before any tampering.
        DigestBuffer(content.data(), static_cast<uint32_t>(content.size()), digest);
        a.contentHash.FromBytes(digest);
        // A receipt is signed with the key "other", the same key the authorisations list for Bob
        // as a recipient. That match lets a receipt be tied to the message it answers.
        const CPrivateKeyInfo signer = terms.receipt ? TestKey("other") : sender;
        a.senderAddress = terms.receipt ? kBob : kAnn;
        a.senderKey = signer.PublicKey();
        a.senderStatus = terms.senderStatus;
        for (const auto& r : terms.recipients) {
            a.recipients.push_back({r, TestKey("other").PublicKey(), 1});
        }
        minter::MintedAuthorization minted;
        EXPECT_EQ(minter::MintSendAuthorization(server, a, minted), S_OK);
        const std::string path = (test::TestRoot() / name).string();
        // Kept without the answered data, so that a later receipt can carry exactly this
        // authorisation as the one it answers.
        lastEmbedded = minted.EmbeddedData();
        std::vector<uint8_t> embedded = lastEmbedded;
        embedded.insert(embedded.end(), terms.answered.begin(), terms.answered.end());
        EXPECT_EQ(minter::MintSignedPackage(path, content, embedded, signer), S_OK);
        // The bit is flipped once the file is finished, so the digest and the signature still
        // belong to the unchanged bytes. XOR with 1 changes the byte whatever its value.
        if (terms.tamper) {
            auto bytes = test::ReadFileBytes(path);
            bytes[content.size() / 2] ^= 0x01;
            test::WriteFileBytes(path, bytes);
        }
        return path;
    }

    // Ann's message to Bob, authorised by the service at 1800000000: what
    // Bob's receipt of it carries after its own authorisation.
    Answered AnsweredByDefault() const {
        // No file is built for this message, only its authorisation, so the content hash is a
        // plain number. Bob is listed with the key "other" because Message() signs his receipts
        // with it.
        Answered a;
        a.terms.time = 1800000000;
        a.terms.contentHash.SetUint32(0xA11CE);
        a.terms.senderAddress = kAnn;
        a.terms.senderKey = sender.PublicKey();
        a.terms.recipients = {{kBob, TestKey("other").PublicKey(), 1}};
        return a;
    }
    // The answered data: the element, then its signature.
    std::vector<uint8_t> Mint(Answered a) const {
        // The two pointers only borrow: the roots and the signer they name must live until this
        // call returns.
        const CPrivateKeyInfo& signer = a.signer != nullptr ? *a.signer : server;
        minter::CertificateTerms certificate;
        // With only signer set, the certificate lists the service's key and the signature does not
        // fit it. With roots set as well, certificate and signature agree with each other, but the
        // chain starts from roots that were not installed. The two cases fail for different
        // reasons, so both are needed.
        certificate.serverKeys = {(a.roots != nullptr ? signer : server).PublicKey()};
        certificate.validFrom = 1700000000;
        certificate.validTo = 2000000000;
        EXPECT_EQ(minter::MintCertificate(a.roots != nullptr ? *a.roots : roots, certificate,
                                          a.terms.certificate),
                  S_OK);
        minter::MintedAuthorization minted;
        EXPECT_EQ(minter::MintSendAuthorization(signer, a.terms, minted), S_OK);
        std::vector<uint8_t> data = minted.EmbeddedData();
        if (a.spoilSignature) {
            // The signature comes after the element, so the last byte belongs to the signature and
            // the element itself stays intact.
            data.back() ^= 0x01;
        }
        if (a.otherType) {
            std::vector<uint8_t> other = a.terms.certificate;
            // Keeps the 128 signature bytes at the end and puts the certificate in place of the
            // authorisation before them. The length is that of a normal answer's signature, so
            // only the element's type is wrong.
            other.insert(other.end(), data.end() - 128, data.end());
            data = other;
        }
        return data;
    }

    std::array<CPrivateKeyInfo, 4> roots;
    CPrivateKeyInfo server, sender;
    // Each call of Message() replaces this. A test that needs an earlier message's data must copy
    // it before building the next one.
    std::vector<uint8_t> lastEmbedded;
    // Installed for the life of the test.
    vantrel::test::ScriptedNotifier boxes;
    // Declared before doc, which holds a pointer to it, so that it is destroyed after doc.
    Hub hub;
    QelEmailDoc doc;
};

TEST_F(OpenFlow, AGoodMessageLoadsWhatWasSent) {
    // The last argument is the kind of message. In these tests 0 is plain, 1 asks for a return
    // receipt, 2 is certified, 3 and 4 are a return and a certified receipt coming back, and 5 is
    // the sender's own copy.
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
    // The attachment refers to the package and not to an extracted file, so the package has to
    // stay on disk as long as the record shows it.
    EXPECT_EQ(r.Attachments()[0]->storedCopy, r.m_packagePath);
    EXPECT_TRUE(fs::exists(r.m_packagePath));
    // One open posts exactly one hint, carrying the current record itself.
    ASSERT_EQ(hub.hints.size(), 1u);
    EXPECT_EQ(hub.hints[0].first, kHintShowOpenedMessage);
    EXPECT_EQ(hub.hints[0].second, &doc.CurrentRecord());
    EXPECT_TRUE(boxes.texts.empty());
}

// Two outcomes are kept apart. When the authorisation does not vouch for the sender or the
// addresses, the call still returns 0 and the message is shown with a bad status. When the content
// was changed, the call fails and nothing is loaded. No receipt port is set, so kind 1 covers only
// the checks and the loading, not the sending.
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
         {.recipients = {kBob, kCy, "eve@example.org"}},
         0,
         0,
         kStatusTampered},
        {"one byte changed, plain", {.tamper = true}, 0, E_FAIL, -1},
        {"one byte changed, receipt asked", {.tamper = true}, 1, E_FAIL, -1},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new document for each row keeps one row's record from deciding the next. The notice
        // box is shared by all rows and so is cleared by hand.
        QelEmailDoc fresh;
        fresh.OpenPendingMessage();
        // A marker: if it is still there after a refusal, the old record was not touched.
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
    // The refusal must come before the old package is wiped. Otherwise the record would go on
    // listing two attachments whose file is gone.
    EXPECT_EQ(doc.OpenReceivedMessage(nullptr, Message({.tamper = true}, "bad"), kBob, 0), E_FAIL);
    EXPECT_EQ(doc.CurrentRecord().m_packagePath, package);
    EXPECT_TRUE(fs::exists(package));
    EXPECT_EQ(doc.CurrentRecord().Attachments().size(), 2u);
}

// A header past the bound is a damaged message, refused before it is held
// (a small package could otherwise make the client write and hold a
// thousand times its size). One of a mebibyte is a message like any other.
// A plain message whose signature no longer matches is shown, as tampered,
// with what it says; a message of any other kind is refused. Either way the
// record object the views hold stays the document's current record.
TEST_F(OpenFlow, ABrokenSignatureShowsAPlainMessageAsTampered) {
    // Taken before any open, so the later comparisons show that loading fills this same object and
    // does not replace it.
    const CMessageRecord* held = &doc.CurrentRecord();
    const std::string file = Message({}, "spoiled");
    auto bytes = test::ReadFileBytes(file);
    bytes[bytes.size() - 3] ^= 0x40;  // inside the file's own signature
    test::WriteFileBytes(file, bytes);
    // The same file is tried as every kind but plain. Each try must fail with one notice and leave
    // the record for the plain open below.
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        boxes.texts.clear();
        EXPECT_EQ(doc.OpenReceivedMessage(nullptr, file, kBob, kind), E_FAIL);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("This is not a valid Vantrel file."), std::string::npos);
    }
    boxes.texts.clear();
    // Only the file's signature is broken here, and the content still fits the digest in the
    // authorisation. That is why a plain message is shown as tampered, while a changed content
    // byte in KindAndStatusMatrix is refused even for kind 0.
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, file, kBob, 0), 0);
    EXPECT_TRUE(boxes.texts.empty());
    const CMessageRecord& r = doc.CurrentRecord();
    EXPECT_EQ(&r, held);
    EXPECT_EQ(r.m_signatureStatusType, kStatusTampered);
    EXPECT_EQ(r.m_publicSubject, "Quarterly figures");
    EXPECT_EQ(r.m_from, kAnn);
    ASSERT_EQ(r.Attachments().size(), 2u);
    EXPECT_TRUE(fs::exists(r.m_packagePath));
    // A count of one also shows that the five refusals before it posted no hint.
    ASSERT_EQ(hub.hints.size(), 1u);
    EXPECT_EQ(hub.hints[0].second, held);

    // The next good message goes into the same record, and the tampered
    // one's package is wiped.
    const std::string tamperedPackage = r.m_packagePath;
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "good"), kBob, 0), 0);
    EXPECT_EQ(&doc.CurrentRecord(), held);
    EXPECT_EQ(held->m_signatureStatusType, kStatusGood);
    EXPECT_FALSE(fs::exists(tamperedPackage));
    EXPECT_EQ(hub.hints.back().second, held);
}

TEST_F(OpenFlow, AHeaderAboveTheBoundIsAnInvalidFile) {
    Terms large;
    // 1048576 characters, which must load whole and without a notice.
    large.body.assign(size_t{1} << 20, 'b');
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message(large, "large"), kBob, 0), 0);
    EXPECT_EQ(doc.CurrentRecord().m_bodyText.size(), size_t{1} << 20);
    EXPECT_TRUE(boxes.texts.empty());

    Terms huge;
    // The body alone reaches the bound, so the header that holds it together with the other fields
    // goes past it.
    huge.body.assign(kMaxPackageHeaderBytes, 'h');
    const std::string file = Message(huge, "huge");
    huge.body.clear();
    huge.body.shrink_to_fit();
    // The repeated letter packs down to under 1/256 of the bound. The size of the file therefore
    // cannot be the reason for the refusal: the bound must apply to the header as it unpacks.
    EXPECT_LT(fs::file_size(file), kMaxPackageHeaderBytes / 256);
    EXPECT_EQ(doc.OpenReceivedMessage(nullptr, file, kBob, 0), E_FAIL);
    // The earlier message of one mebibyte is still the current one.
    EXPECT_EQ(doc.CurrentRecord().m_bodyText.size(), size_t{1} << 20);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("This is not a valid Vantrel file."), std::string::npos);
}

// The counterpart of the refusal test: the old package goes only when another message has really
// taken its place.
TEST_F(OpenFlow, TheNextMessageWipesThePreviousPackage) {
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "first"), kBob, 0), 0);
    const std::string first = doc.CurrentRecord().m_packagePath;
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, Message({}, "second"), kBob, 0), 0);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(doc.CurrentRecord().m_packagePath));
}

// Plays the receipt service. It notes what the document asks for and answers with the results and
// the key the test has set.
class Receipts : public ReceiptPort {
public:
    Result SendReturnReceipt(const ReceiptRequest& request) override {
        returned.push_back(request.ownAddress);
        return returnResult;
    }
    // The key is written even when certifiedResult is a failure, so a test can show that the
    // document goes by the result and not by the key it finds.
    Result SendCertifiedReceipt(const ReceiptRequest& request, CBigNumber192* key) override {
        ++certified;
        block = request.receiptBlock;
        *key = released;
        return certifiedResult;
    }
    std::vector<std::string> returned;
    // Tests read this to show whether the service was asked at all, which matters as much as the
    // answer.
    int certified = 0;
    std::vector<uint8_t> block;
    CBigNumber192 released;
    Result returnResult = 0;
    Result certifiedResult = 0;
};

// Answers for the wizard: the signed file as the envelope opened to it.
class Answering : public OpenWizardPort {
public:
    // Acts as if no file was chosen. The tests hand the document a path, so they do not depend on
    // this.
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    bool RunOpenWizard(NoticeOwner, const std::string&, OpenWizardAnswer* out) override {
        const std::string copy = (test::TestRoot() / "decrypted.tmp").string();
        // The document deletes the decrypted file it is given. Handing over a copy keeps the
        // test's signed file, so the same message can be opened a second time.
        fs::copy_file(answer.decryptedFile, copy, fs::copy_options::overwrite_existing);
        *out = answer;
        // Must follow the assignment of the whole answer, which would otherwise put the original's
        // path back.
        out->decryptedFile = copy;
        lastDecrypted = copy;
        return true;
    }
    OpenWizardAnswer answer;
    std::string lastDecrypted;
};

// Adds a receipt service and an open wizard to the fixture, so that OpenMessageFile() can run from
// the envelope to the loaded record. The wizard answers with the signed file that Certified() left
// in signedFile.
class ReceiptKinds : public OpenFlow {
protected:
    void SetUp() override {
        OpenFlow::SetUp();
        uint8_t bytes[24];
        for (int i = 0; i < 24; ++i)
            bytes[i] = static_cast<uint8_t>(0x40 + i * 3);
        key.FromBytes(bytes);
        // By default the service releases the very key the package is sealed with. A test that
        // wants a wrong key changes this one and leaves `key` alone.
        receipts.released = key;
        doc.SetReceiptPort(&receipts);
        doc.SetOpenWizardPort(&wizard);
    }
    // A certified message: the package sealed with `key` in a certified file
    // with this From and subject, signed, then in an envelope of `flags`
    // carrying `block`, addressed to `to` with `toKey`.
    std::string Certified(const std::string& from, const std::string& subject, uint32_t flags,
                          const std::vector<uint8_t>& block, const std::string& to,
                          const CPublicKeyInfo& toKey, Terms terms = {}) {
        terms.ownAddress = to;
        // Runs inside the Message() call below, so the references it captures are still valid. The
        // certified file it makes is what the authorisation's digest covers.
        terms.wrap = [&](const std::string& package) {
            std::string out;
            EXPECT_EQ(WriteCertifiedFileFrom(package, key, from, subject, out), 0);
            return test::ReadFileBytes(out);
        };
        signedFile = Message(terms, "certified.signed");
        const std::string envelope = (test::TestRoot() / "certified.qel").string();
        CPublicKeyInfo pub = toKey;
        EXPECT_EQ(SealFileToPublicKey(signedFile, envelope, flags, to, &pub, 259, 258, block.data(),
                                      static_cast<uint32_t>(block.size()), nullptr),
                  0);
        return envelope;
    }
    // The sender's receipt request block of a certified message, sealed to
    // `sealedTo`: what the own copy's key comes from.
    std::vector<uint8_t> OwnCopyBlock(CPublicKeyInfo sealedTo) {
        // The element always names Ann as sender and Bob as recipient, whoever the message is from
        // and whoever the block is sealed to.
        CReceiptRequestElement request;
        EXPECT_EQ(request.SetMessageKey(key), 0);
        EXPECT_EQ(request.SetSenderAddress(kAnn), 0);
        EXPECT_EQ(request.SetRecipientAddress(kBob), 0);
        // The fields must be set before this call, and this call must come before the element is
        // written out.
        EXPECT_EQ(request.BuildChildren(), 0);
        std::vector<uint8_t> plain;
        EXPECT_EQ(WriteElement(request, plain), 0);
        uint32_t length = 0;
        // The first call has no output buffer and only reports the length needed. The second gets
        // a buffer of that length and does the sealing, and the block is then cut to the length it
        // reports.
        SealBufferToKey(plain.data(), static_cast<uint32_t>(plain.size()), 0, 0, nullptr, &length,
                        &sealedTo, 258);
        std::vector<uint8_t> block(length);
        EXPECT_EQ(SealBufferToKey(plain.data(), static_cast<uint32_t>(plain.size()), 0, 0,
                                  block.data(), &length, &sealedTo, 258),
                  0);
        block.resize(length);
        return block;
    }
    // The wizard's answer uses signedFile, which the last call of Certified() set. The envelope
    // passed here must therefore be the one from that same call.
    Result Open(const std::string& envelope, const std::string& own, int kind) {
        wizard.answer = {signedFile, own, kind};
        return doc.OpenMessageFile(nullptr, envelope);
    }

    CBigNumber192 key;
    Receipts receipts;
    Answering wizard;
    std::string signedFile;
    const CPublicKeyInfo bobKey = TestKey("other").PublicKey();
};

TEST_F(ReceiptKinds, ACertifiedMessageOpensWithTheReleasedKey) {
    // Not a real receipt request, just 300 equal bytes. The document must pass the block on to the
    // service unchanged, which the comparison below checks.
    const std::vector<uint8_t> block(300, 0x5C);
    const std::string envelope = Certified(kAnn, "Quarterly figures", 0x2, block, kBob, bobKey);
    ASSERT_EQ(Open(envelope, kBob, 2), 0);
    EXPECT_EQ(receipts.certified, 1);
    EXPECT_EQ(receipts.block, block);
    EXPECT_EQ(doc.MessageKey().Compare(key), 0);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusGood);
    EXPECT_EQ(doc.CurrentRecord().m_bodyText, "Dear Bob,\r\nthe figures.");
    EXPECT_EQ(doc.CurrentRecord().m_arrivedKind, 2);
    // The decrypted copy must not stay on disk after a successful open.
    EXPECT_FALSE(fs::exists(wizard.lastDecrypted));
}

TEST_F(ReceiptKinds, AnOuterHeaderThatDiffersIsNeverShownAsGood) {
    // The outer subject differs from the package's: shown, with the outer
    // subject, as tampered.
    std::string envelope = Certified(kAnn, "Other subject", 0x2, {1, 2, 3}, kBob, bobKey);
    // The certified file and the package inside it are both under a valid signature. Only their
    // subjects disagree, and that alone turns the status to tampered.
    ASSERT_EQ(Open(envelope, kBob, 2), 0);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusTampered);
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "Other subject");

    // An outer From that is not the authorised sender: refused before any
    // receipt is asked for.
    doc.CurrentRecord().m_publicSubject = "previous";
    envelope = Certified("mallory@example.org", "Quarterly figures", 0x2, {1, 2, 3}, kBob, bobKey);
    // The count is compared with its value from before the open, because the first half of the
    // test has already asked the service once.
    const int asked = receipts.certified;
    EXPECT_EQ(Open(envelope, kBob, 2), E_FAIL);
    EXPECT_EQ(receipts.certified, asked);
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "previous");
    EXPECT_NE(boxes.texts.back().find("Tampering Detected"), std::string::npos);
}

TEST_F(ReceiptKinds, AFailedOrWrongReceiptKeepsTheMessageClosed) {
    const std::string envelope = Certified(kAnn, "Quarterly figures", 0x2, {1, 2, 3}, kBob, bobKey);
    doc.CurrentRecord().m_publicSubject = "previous";
    // The right key is still handed over together with the failure, so an open that looked only at
    // the key would wrongly succeed.
    receipts.certifiedResult = E_FAIL;
    EXPECT_EQ(Open(envelope, kBob, 2), kReceiptStepFailed);
    receipts.certifiedResult = 0;
    receipts.released.SetUint32(7);  // not the key the certified file names
    EXPECT_EQ(Open(envelope, kBob, 2), kReceiptStepFailed);
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "previous");
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_NE(boxes.texts[0].find("error sending the return receipt"), std::string::npos);
    // The decrypted copy is removed on the failure path too.
    EXPECT_FALSE(fs::exists(wizard.lastDecrypted));
}

TEST_F(ReceiptKinds, AReturnReceiptIsSentBeforeTheMessageShows) {
    const std::string file = Message({}, "asks.signed");
    wizard.answer = {file, kBob, 1};
    ASSERT_EQ(doc.OpenMessageFile(nullptr, file), 0);
    EXPECT_EQ(receipts.returned, (std::vector<std::string>{kBob}));
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusGood);

    // The same file is opened again, now with a service that fails. The marker shows that an
    // unsent receipt keeps the message from being loaded.
    doc.CurrentRecord().m_publicSubject = "previous";
    receipts.returnResult = E_FAIL;
    EXPECT_EQ(doc.OpenMessageFile(nullptr, file), E_FAIL);
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "previous");
}

TEST_F(ReceiptKinds, TheSendersOwnCopyOpensOfflineWithItsOwnKey) {
    constexpr char kPhrase[] = "own phrase";
    // Ann's own key, which is not the "sender" key that signs the message. It goes into her key
    // file, and the prompt supplies the phrase that unlocks it when the copy is opened.
    const CPrivateKeyInfo annKey = test::TestKey(1, test::DayAgo(), test::InAYear());
    test::WriteOwnKeyFile(kAnn, {annKey}, kPhrase);
    test::FakePrompt prompt(kPhrase);
    test::ScopedPrompt scoped(&prompt);
    CPublicKeyInfo annPublic = annKey.PublicKey();
    const std::vector<uint8_t> block = OwnCopyBlock(annPublic);
    const std::string envelope =
        Certified(kAnn, "Quarterly figures", 0x1000, block, kAnn, annPublic);
    ASSERT_EQ(Open(envelope, kAnn, 5), 0);
    EXPECT_EQ(receipts.certified, 0);  // no service was asked
    EXPECT_EQ(doc.MessageKey().Compare(key), 0);
    // Ann is not among the authorised recipients, Bob and Cy. For a plain message an own address
    // that is not listed means tampered, but an own copy is opened by its sender and is good.
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusGood);
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "Quarterly figures");
}

// The own copy of a certified message opens with the sender's own key, and
// asks no service: so it opens only when its From is the address of the key
// the copy is sealed to. A certified message sealed as a "copy" to a key of
// someone else than its sender is refused, and no key is taken from it.
TEST_F(ReceiptKinds, AnOwnCopyOpensOnlyWhenItsFromIsTheAddressOfItsKey) {
    constexpr char kPhrase[] = "own phrase";
    const CPrivateKeyInfo annKey = test::TestKey(1, test::DayAgo(), test::InAYear());
    const CPrivateKeyInfo bobOwnKey = test::TestKey(2, test::DayAgo(), test::InAYear());
    test::WriteOwnKeyFile(kAnn, {annKey}, kPhrase);
    test::WriteOwnKeyFile(kBob, {bobOwnKey}, kPhrase);
    test::FakePrompt prompt(kPhrase);
    test::ScopedPrompt scoped(&prompt);
    struct Row {
        const char* what;
        const char* from;      // the certified From, and the authorised sender
        const char* sealedTo;  // the identity the copy is sealed to and opened by
        // Its public half seals both the request block and the envelope, and its private half is
        // in the key file of sealedTo. The opener can thus unlock the copy in every row, so a
        // refusal cannot come from a missing key.
        CPrivateKeyInfo key;
        Result result;
    };
    const Row rows[] = {
        {"Ann's copy of her message", kAnn, kAnn, annKey, 0},
        {"Ann's message sealed as a copy to Bob", kAnn, kBob, bobOwnKey, kReceiptStepFailed},
        {"Bob's message sealed as a copy to Ann", kBob, kAnn, annKey, kReceiptStepFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QelEmailDoc fresh;
        fresh.OpenPendingMessage();
        fresh.SetReceiptPort(&receipts);
        fresh.SetOpenWizardPort(&wizard);
        fresh.CurrentRecord().m_publicSubject = "previous";
        CPublicKeyInfo sealedKey = row.key.PublicKey();
        const std::vector<uint8_t> block = OwnCopyBlock(sealedKey);
        Terms terms;
        // The receipt form is borrowed only to get a message signed and authorised as Bob. It also
        // changes the package's subject, so the outer subject below must carry the same "QRR: "
        // start, or the two would differ for another reason.
        if (std::string(row.from) == kBob) {
            terms.receipt = true;  // From Bob, signed and authorised as Bob
            terms.recipients = {kAnn};
        }
        const std::string envelope =
            Certified(row.from, terms.receipt ? "QRR: Quarterly figures" : "Quarterly figures",
                      0x1000, block, row.sealedTo, sealedKey, terms);
        wizard.answer = {signedFile, row.sealedTo, 5};
        EXPECT_EQ(fresh.OpenMessageFile(nullptr, envelope), row.result);
        // The service is shared by all rows, so this holds for the refused copies as well as the
        // good one.
        EXPECT_EQ(receipts.certified, 0);
        if (row.result == 0) {
            EXPECT_EQ(fresh.MessageKey().Compare(key), 0);
            EXPECT_EQ(fresh.CurrentRecord().m_signatureStatusType, kStatusGood);
        } else {
            EXPECT_TRUE(fresh.MessageKey().IsZero());
            EXPECT_EQ(fresh.CurrentRecord().m_publicSubject, "previous");
        }
    }
}

TEST_F(OpenFlow, AReturnReceiptComingBackShowsItsReceiptText) {
    // Bob's receipt of Ann's message, opened by Ann.
    Message({.recipients = {kBob}, .time = 1800000000}, "original.signed");
    // Copied now, because building the receipt replaces lastEmbedded.
    const std::vector<uint8_t> original = lastEmbedded;
    const CBigNumber128 originalHash = [&] {
        CSendAuthorizationElement inner;
        // ReadAfterTag() expects the cursor behind the element's tag, so the first two bytes are
        // skipped.
        ReadCursor in(std::span<const uint8_t>(original).subspan(2));
        EXPECT_EQ(inner.ReadAfterTag(in), 0);
        return inner.contentHash;
    }();
    const std::string receipt = Message({.ownAddress = kAnn,
                                         .recipients = {kAnn},
                                         .receipt = true,
                                         .answered = original,
                                         .time = 1800003600},
                                        "receipt.signed");
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, receipt, kAnn, 3), 0);
    const CMessageRecord& r = doc.CurrentRecord();
    EXPECT_EQ(r.m_signatureStatusType, kStatusGood);
    EXPECT_EQ(r.m_receiptKind, kReceiptKindReturn);
    // The time of the message that was answered, not that of the receipt, which is 3600 seconds
    // later at 1800003600.
    EXPECT_EQ(r.m_receiptTime, 1800000000u);
    EXPECT_EQ(r.m_receiptId.Compare(originalHash), 0);
    EXPECT_EQ(r.m_bodyText.rfind("Vantrel Return Receipt\r\n", 0), 0u);
    // The receipt's own subject is "QRR: Quarterly figures". The text gives the subject without
    // that start.
    EXPECT_NE(r.m_bodyText.find("Public Subject: \tQuarterly figures\r\n"), std::string::npos);

    // A receipt whose answered message is later than the receipt itself.
    Message({.recipients = {kBob}, .time = 1800009000}, "late.signed");
    // The answered message is dated 1800009000, which is 5400 seconds after this receipt. A
    // receipt cannot come before its message, so it is shown as tampered.
    const std::string late = Message({.ownAddress = kAnn,
                                      .recipients = {kAnn},
                                      .receipt = true,
                                      .answered = lastEmbedded,
                                      .time = 1800003600},
                                     "late-receipt.signed");
    ASSERT_EQ(doc.OpenReceivedMessage(nullptr, late, kAnn, 3), 0);
    EXPECT_EQ(doc.CurrentRecord().m_signatureStatusType, kStatusTampered);
}

// The answered message's authorisation inside a receipt that comes back
// (kinds 3 and 4): only the service's authorisation of a message the
// receipt's addressee sent to its sender passes. Each row changes one
// thing of the good one.
TEST_F(OpenFlow, AnsweredAuthorizationTamperingTable) {
    const std::string mailbox = "certified@mail.example.org";
    // Must be set before the documents in the loop are created. The fixture's own document was
    // made earlier and is not used here.
    ASSERT_TRUE(WriteDeploymentString("RelayMailboxAddress", mailbox));
    const std::array<CPrivateKeyInfo, 4> otherRoots = {TestKey("other"), TestKey("server2"),
                                                       TestKey("sender"), TestKey("root4")};
    const CPrivateKeyInfo otherServer = TestKey("server2");
    CBigNumber128 annHash, otherKeyHash;
    // These calls work out the address hash, key id and key hash that the rows on unsigned
    // look-ups need. ComputeKeyId() fills in the id inside the key it is given, so it comes before
    // otherKey.keyId is used.
    ASSERT_EQ(ComputeAddressHash(kAnn, &annHash), 0);
    CPublicKeyInfo otherKey = TestKey("other").PublicKey();
    ASSERT_EQ(ComputeKeyId(&otherKey), 0);
    ASSERT_EQ(ComputeAddressTokenKeyHash(otherKey, kAnn, otherKeyHash), 0);
    CPublicKeyInfo annKey = sender.PublicKey();
    ASSERT_EQ(ComputeKeyId(&annKey), 0);

    struct Row {
        const char* what;
        int kind;
        std::function<void(Answered&)> change;
        int status;
    };
    const Row rows[] = {
        {"the service's authorisation of Ann's message", 3, nullptr, kStatusGood},
        {"the same for a certified receipt", 4,
         [&](Answered& a) {
             // A certified receipt passes only if the answered message also went to the certified
             // mailbox. The last row is this case without the added recipient.
             a.terms.recipients.push_back({mailbox, otherKey, 1});
         },
         kStatusGood},
        {"forged signature", 3, [](Answered& a) { a.spoilSignature = true; }, kStatusTampered},
        {"re-signed by another key", 3, [&](Answered& a) { a.signer = &otherServer; },
         kStatusTampered},
        {"re-signed under a certificate of other roots", 3,
         [&](Answered& a) {
             a.roots = &otherRoots;
             a.signer = &otherServer;
         },
         kStatusTampered},
        {"replayed answer: the receipt's own authorisation", 3,
         [&](Answered& a) {
             // Makes the answer say what the receipt's own authorisation says: Bob to Ann at
             // 1800003600. It is properly signed by the service, so only its direction, from the
             // wrong sender to the wrong recipient, gives it away.
             a.terms.senderAddress = kBob;
             a.terms.senderKey = TestKey("other").PublicKey();
             a.terms.recipients = {{kAnn, annKey, 1}};
             a.terms.time = 1800003600;
         },
         kStatusTampered},
        {"substituted key: Ann with a key not hers, for an unsigned look-up", 3,
         [&](Answered& a) {
             // The address hash is Ann's but the key id and key hash belong to the key "other".
             // The service really signed this, so a valid signature alone must not be enough.
             a.terms.senderEntry = minter::SenderEntryValues{annHash, otherKey.keyId, otherKeyHash};
             a.terms.senderStatus = 17;
         },
         kStatusTampered},
        {"minted for an unsigned look-up: the entry as asked, status unknown", 3,
         [&](Answered& a) { a.terms.senderStatus = 17; }, kStatusTampered},
        {"minted for an unsigned look-up: no sender key", 3,
         [&](Answered& a) {
             a.terms.senderEntry = minter::SenderEntryValues{annHash, {}, {}};
         },
         kStatusTampered},
        {"other type: a certificate where the authorisation goes", 3,
         [](Answered& a) { a.otherType = true; }, kStatusTampered},
        {"other recipient: Ann's message to Cy", 3,
         [](Answered& a) {
             // Cy is given the same key as Bob, so the address is the only thing that differs from
             // the good row.
             a.terms.recipients = {{kCy, TestKey("other").PublicKey(), 1}};
         },
         kStatusTampered},
        {"certified receipt of a message not sent to the certified mailbox", 4, nullptr,
         kStatusTampered},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Answered answered = AnsweredByDefault();
        // A row with no change holds an empty std::function, and calling that would throw.
        if (row.change)
            row.change(answered);
        const std::string receipt = Message({.ownAddress = kAnn,
                                             .recipients = {kAnn},
                                             .receipt = true,
                                             .answered = Mint(answered),
                                             .time = 1800003600},
                                            "receipt" + std::to_string(n++));
        QelEmailDoc fresh;  // reads the certified mailbox now set
        fresh.OpenPendingMessage();
        // Even the forged answers open with result 0. The fault shows only in the status, so a
        // test of the result alone would miss it.
        ASSERT_EQ(fresh.OpenReceivedMessage(nullptr, receipt, kAnn, row.kind), 0);
        EXPECT_EQ(fresh.CurrentRecord().m_signatureStatusType, row.status);
    }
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
