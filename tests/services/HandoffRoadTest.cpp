// The SafeHandoff road end to end: a record for a recipient without a key,
// its list filled by the send options' rules, built, signed, sealed for the
// SafeHandoff mailbox and sent by the relay or by SMTP (then taken in with
// `handoff ingest`); the recipient's notification, the pick-up pages over
// HTTP, the wrong codes, the hold time, and what is refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/send/MessageSender.h"
#include "compose/send/rules/SendOptionsRules.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/AddressFiles.h"
#include "services/Handoff.h"
#include "services/Mailboxes.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes on every run, so a failed comparison can be repeated.
// The bytes come from bits 16 to 23 of a linear congruential state, because the lowest bits of
// such a state repeat after a short period.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Runs vantrel-services with `args` after the command word and --state;
// its exit code, and its standard output into `out`.
int Services(const std::vector<std::string>& args, std::string* out = nullptr) {
    // The command word goes in bare and the other arguments in single quotes: {"handoff", "list"}
    // becomes 'program' handoff --state 'folder' 'list'. The quotes keep the shell from acting on
    // spaces or angle brackets. At least the command word must be passed, and no argument may hold
    // a single quote, which would end the quoting.
    std::string command = "'" + test::ServicesProgram().string() + "' " + args[0] + " --state '" +
                          test::Services().StateFolder().string() + "'";
    for (size_t i = 1; i < args.size(); ++i) {
        command += " '" + args[i] + "'";
    }
    command += " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    // The pipe is read to its end before pclose, so a program that prints more than the pipe holds
    // can finish and give its own exit code.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    if (out != nullptr) {
        *out = text;
    }
    // A program ended by a signal gives -1, as does one that could not be started; an exit code,
    // being 0 to 255, cannot be taken for it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `text` is the whole mail, `id` the 32 hexadecimal digits of the pick-up path and `code` the ten
// characters to be posted there.
struct Notification {
    std::string text;
    std::string id;
    std::string code;
};

// The newest SafeHandoff notification in the recipient's maildir.
std::optional<Notification> NotificationFor(const std::string& recipient) {
    services::CMailboxes mailboxes(test::Services().StateFolder());
    const auto mails = mailboxes.List(recipient);
    if (mails.empty()) {
        return std::nullopt;
    }
    Notification n;
    // A mail that cannot be read becomes an empty text, which fails the searches below and ends as
    // nullopt, not as a half-filled Notification.
    n.text = mailboxes.Read(recipient, mails.back().id).value_or("");
    std::smatch link, code;
    if (!std::regex_search(n.text, link, std::regex("/pickup/([0-9a-f]{32})")) ||
        !std::regex_search(n.text, code, std::regex("code:\\s+([A-Z0-9]{10})"))) {
        return std::nullopt;
    }
    // The matches point into n.text, so id and code are copied out while that string is unchanged.
    n.id = link[1];
    n.code = code[1];
    return n;
}

// Each test gets a fresh sender with a key and a fresh `dee` without one, because the services'
// state outlives a test. Seal makes the package, Send mails it, NotificationFor finds its id and
// code, and ExpectPickUp goes through the pages with them.
class HandoffRoad : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        mailbox = GetSafeHandoffAddress();
        ASSERT_EQ(mailbox, services::kDefaultHandoffMailbox);
        sender = test::FreshAddress("ann");
        dee = test::FreshAddress("dee");  // no key anywhere
        test::MakeIdentity(sender);
        test::UseOwnIdentity(sender);
        // Checked before the cast to uint16_t below, which would turn a port of -1 into 65535.
        ASSERT_GT(test::Smtp().Port(), 0);
        ASSERT_EQ(
            WriteSmtpSetupFile(sender, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        const fs::path in = test::TestRoot() / "attach";
        fs::create_directories(in);
        figures = in / "figures.xls";
        notes = in / "notes <1>.txt";
        test::WriteFileBytes(figures, Pattern(200 * 1024, 1));
        test::WriteFileBytes(notes, Pattern(3000, 2));
    }
    void TearDown() override { SetRevocationListPath(""); }

    // The record as the send options leave it: SafeHandoff for 3 days,
    // anonymous, with a pickup receipt. Then the outgoing file, signed under
    // `lookup` and sealed for the mailbox. The sealed file.
    std::string Seal(const std::string& recipient, std::string_view body,
                     CKeyLookupTransaction& lookup) {
        CMessageRecord record;
        record.m_from = sender;
        record.m_to = recipient;
        record.m_publicSubject = "Quarterly figures";
        record.m_bodyText = std::string(body);
        record.AddAttachment("figures.xls", nullptr, figures.c_str());
        record.AddAttachment("notes <1>.txt", nullptr, notes.c_str());
        EXPECT_EQ(record.BuildRecipientList(), 0);
        CSendOptionsRules rules(&record);
        rules.OnInit();
        rules.OnActivate();
        rules.Choices().safeHandoff = true;
        rules.OnSafeHandoffClicked();
        rules.Choices().anonymous = true;
        // Clicked only when no earlier choice is remembered, so both cases end with the receipt
        // asked for, which the tests count in the sender's mailbox.
        if (!rules.RememberedPickup()) {
            rules.OnPickupClicked();
        }
        // Three days are 3 * 86400 = 259200 seconds, the limit that the hold-time test goes just
        // below and just above.
        rules.Choices().holdDaysText = "3";
        EXPECT_TRUE(rules.OnOK(0, nullptr).proceed);
        EXPECT_EQ(record.GetSafeHandoffCount(), 1);
        std::string path;
        EXPECT_EQ(record.BuildOutgoingFile(&path, false), S_OK);
        // The look-up names the mailbox and not the recipient, who has no key to seal to. It has
        // to run before the next two steps, since signing and sealing both work from it.
        EXPECT_EQ(test::RunLookup(lookup, sender, {mailbox}, path), S_OK);
        EXPECT_EQ(CMessageSender::SignPackage(&lookup, sender, path, nullptr, nullptr, 0), S_OK);
        std::string sealed;
        EXPECT_EQ(CMessageSender::EncryptForRecipient(&lookup, mailbox, path, &sealed, 256, 0x102,
                                                      0x101, nullptr, nullptr, 0),
                  S_OK);
        return sealed;
    }

    // Sealed and mailed: by the relay, or by the sender's SMTP server.
    Result Send(const std::string& recipient, std::string_view body, int relay) {
        CKeyLookupTransaction lookup;
        const std::string sealed = Seal(recipient, body, lookup);
        return CMessageSender::TransmitPackage(&lookup, sealed, mailbox, sender,
                                               "QEL: Quarterly figures", &relay, nullptr);
    }
    Result SendByRelay(const std::string& recipient, std::string_view body) {
        return Send(recipient, body, 1);
    }

    // Checks the whole pick-up over HTTP, as the recipient meets it.
    void ExpectPickUp(const Notification& n, std::string_view body) {
        // An ASSERT in this helper ends the helper alone; the calling test goes on with its next
        // line.
        httplib::Client web("127.0.0.1", test::Services().Port());
        auto form = web.Get("/pickup/" + n.id);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->status, 200);
        EXPECT_NE(form->body.find("name=\"code\""), std::string::npos);
        auto page =
            web.Post("/pickup/" + n.id, "code=" + n.code, "application/x-www-form-urlencoded");
        ASSERT_TRUE(page);
        ASSERT_EQ(page->status, 200);
        // This is kBody with its angle brackets and ampersand escaped, so the two texts must be
        // changed together. The check after it makes sure that the raw form is not on the page as
        // well.
        EXPECT_NE(page->body.find("Dear Dee, the &lt;figures&gt; &amp; notes."), std::string::npos);
        EXPECT_EQ(page->body.find("<figures>"), std::string::npos);
        EXPECT_NE(page->body.find("notes &lt;1&gt;.txt"), std::string::npos);
        (void)body;
        const std::vector<fs::path> files{figures, notes};
        // The number in the path is the attachment's place in the order Seal added them: 0 is
        // figures.xls, 1 the notes file. Each download sends the code again.
        for (size_t i = 0; i < files.size(); ++i) {
            auto file = web.Post("/pickup/" + n.id + "/file/" + std::to_string(i), "code=" + n.code,
                                 "application/x-www-form-urlencoded");
            ASSERT_TRUE(file);
            ASSERT_EQ(file->status, 200);
            // With this type and an "attachment" disposition a browser saves the file instead of
            // showing it as a page of the site.
            EXPECT_EQ(file->get_header_value("Content-Type"), "application/octet-stream");
            EXPECT_EQ(file->get_header_value("Content-Disposition").rfind("attachment;", 0), 0u);
            EXPECT_EQ(std::vector<uint8_t>(file->body.begin(), file->body.end()),
                      test::ReadFileBytes(files[i]));
        }
    }

    size_t ReceiptsForSender() const {
        services::CMailboxes mailboxes(test::Services().StateFolder());
        size_t n = 0;
        for (const auto& mail : mailboxes.List(sender)) {
            n += mail.subject == "SafeHandoff pickup receipt" ? 1 : 0;
        }
        return n;
    }

    test::UseLoopbackPoster poster;
    std::string mailbox, sender, dee;
    fs::path figures, notes;
};

constexpr char kBody[] = "Dear Dee, the <figures> & notes.";

TEST_F(HandoffRoad, ARelayedMessageIsHeldNotifiedAnonymouslyAndPickedUpByteForByte) {
    ASSERT_EQ(SendByRelay(dee, kBody), S_OK);
    const auto n = NotificationFor(dee);
    ASSERT_TRUE(n);
    // Anonymous: neither the sender nor the subject.
    EXPECT_EQ(n->text.find(sender), std::string::npos);
    EXPECT_EQ(n->text.find("Quarterly"), std::string::npos);
    std::string list;
    ASSERT_EQ(Services({"handoff", "list"}, &list), 0);
    EXPECT_NE(list.find(n->id + "\t" + dee), std::string::npos);
    EXPECT_EQ(ReceiptsForSender(), 0u);
    ExpectPickUp(*n, kBody);
    // The first pick-up puts one receipt in the sender's mailbox.
    EXPECT_EQ(ReceiptsForSender(), 1u);
    // One ExpectPickUp posts the code three times, for the page and for two files, so after two
    // calls six accepted posts have made one receipt.
    ExpectPickUp(*n, kBody);
    EXPECT_EQ(ReceiptsForSender(), 1u);
}

TEST_F(HandoffRoad, WrongCodesAre403ThenTheMessageIsLocked) {
    ASSERT_EQ(SendByRelay(dee, kBody), S_OK);
    const auto n = NotificationFor(dee);
    ASSERT_TRUE(n);
    httplib::Client web("127.0.0.1", test::Services().Port());
    // The wrong code has the form of a real one, ten capitals, so it is refused for its value and
    // not its shape. After five such tries the sixth post is refused even with the right code.
    for (int i = 0; i < 5; ++i) {
        auto wrong =
            web.Post("/pickup/" + n->id, "code=AAAAAAAAAA", "application/x-www-form-urlencoded");
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->status, 403);
        EXPECT_EQ(wrong->body.find("Dear Dee"), std::string::npos);
    }
    auto right =
        web.Post("/pickup/" + n->id, "code=" + n->code, "application/x-www-form-urlencoded");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 403);
    EXPECT_NE(right->body.find("locked"), std::string::npos);
    // Another program working on the same state folder is refused as well, with exit code 4, so
    // the lock is kept with the message and not just in the running server's memory.
    EXPECT_EQ(Services({"handoff", "fetch", n->id, n->code, "--out",
                        (test::TestRoot() / "out").string()}),
              4);
    EXPECT_EQ(ReceiptsForSender(), 0u);
    // An id that is not one never reaches the disk.
    auto bad = web.Get("/pickup/..");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 404);
}

TEST_F(HandoffRoad, PastTheHoldTimeTheMessageIsGoneAndWiped) {
    ASSERT_EQ(SendByRelay(dee, kBody), S_OK);
    const auto n = NotificationFor(dee);
    ASSERT_TRUE(n);
    const fs::path held = test::Services().StateFolder() / "handoff" / n->id;
    ASSERT_TRUE(fs::exists(held / "package"));
    EXPECT_EQ(fs::status(held / "package").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Taken after the sending, so the hold ends no later than now + 259200. The late fetch at now
    // + 259260 is therefore past it; the early one at now + 259140 is within it as long as less
    // than a minute has gone by since the sending.
    const long long now = static_cast<long long>(std::time(nullptr));
    // Within three days it is still there.
    const fs::path out = test::TestRoot() / "early";
    std::string body;
    // `--now` takes the place of the clock, so nothing waits three days. The body comes on
    // standard output and the attachments as files under their own names.
    ASSERT_EQ(Services({"handoff", "fetch", "--now", std::to_string(now + 3 * 86400 - 60), n->id,
                        n->code, "--out", out.string()},
                       &body),
              0);
    EXPECT_EQ(body, kBody);
    EXPECT_EQ(test::ReadFileBytes(out / "figures.xls"), test::ReadFileBytes(figures));
    EXPECT_EQ(test::ReadFileBytes(out / "notes <1>.txt"), test::ReadFileBytes(notes));
    EXPECT_EQ(Services({"handoff", "fetch", "--now", std::to_string(now + 3 * 86400 + 60), n->id,
                        n->code, "--out", (test::TestRoot() / "late").string()}),
              5);
    EXPECT_FALSE(fs::exists(held));
    httplib::Client web("127.0.0.1", test::Services().Port());
    // The server goes by the real time, at which the message would still be held, so a 404 shows
    // that its data is gone.
    auto gone = web.Get("/pickup/" + n->id);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
    std::string list;
    ASSERT_EQ(Services({"handoff", "list"}, &list), 0);
    EXPECT_EQ(list.find(n->id), std::string::npos);
}

TEST_F(HandoffRoad, TheSameMailBySmtpAndIngestIsHeldTheSame) {
    ASSERT_EQ(Send(dee, kBody, 0), S_OK);
    const auto mails = test::Smtp().MailsFor(mailbox);
    ASSERT_FALSE(mails.empty());
    std::smatch raw;
    // The record of a mail has a "raw" field, whose value is handed to ingest as the file to read.
    ASSERT_TRUE(std::regex_search(mails.back(), raw, std::regex("\"raw\": \"([^\"]+)\"")));
    std::string printed;
    ASSERT_EQ(Services({"handoff", "ingest", raw[1].str()}, &printed), 0);
    const auto n = NotificationFor(dee);
    ASSERT_TRUE(n);
    EXPECT_NE(printed.find("held " + n->id), std::string::npos);
    ExpectPickUp(*n, kBody);
    EXPECT_EQ(ReceiptsForSender(), 1u);
}

// Mail text carrying `sealed` as its attachment, as the MIME builder makes it.
std::string MailWith(const std::vector<uint8_t>& sealed) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes become four characters, and a short last group is filled up with '='. The single
    // byte 0x4D gives g = 0x4D0000, the indexes 19 and 16, and so "TQ==".
    for (size_t i = 0; i < sealed.size(); i += 3) {
        uint32_t g = uint32_t{sealed[i]} << 16;
        if (i + 1 < sealed.size())
            g |= uint32_t{sealed[i + 1]} << 8;
        if (i + 2 < sealed.size())
            g |= sealed[i + 2];
        text += kAlphabet[(g >> 18) & 63];
        text += kAlphabet[(g >> 12) & 63];
        text += i + 1 < sealed.size() ? kAlphabet[(g >> 6) & 63] : '=';
        text += i + 2 < sealed.size() ? kAlphabet[g & 63] : '=';
        // 19 groups of four are 76 characters, the longest line MIME allows for base64.
        if ((i / 3 + 1) % 19 == 0)
            text += "\r\n";
    }
    // The boundary is "----B", and a delimiter line puts two more hyphens before it; the closing
    // one also ends in two. An empty line has to part each set of headers from its content.
    return "From: a@example.org\r\nTo: b@example.org\r\nSubject: QEL: x\r\n"
           "Content-Type: multipart/mixed; boundary=\"----B\"\r\n\r\n"
           "\r\n------B\r\nContent-Type: text/plain\r\n\r\ncover\r\n"
           "------B\r\nContent-Type: application/x-VantrelMessage; name=\"x.qel\"\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
           "filename=\"x.qel\"\r\n\r\n" +
           text + "\r\n------B--\r\n";
}

// Writes to one fixed file name, so a call replaces the mail of the one before. Exit code 0 means
// held and 1 refused.
int IngestBytes(const std::vector<uint8_t>& sealed) {
    const fs::path mail = test::TestRoot() / "changed.eml";
    // The stream is a temporary, closed at the end of this statement, so the mail is written out
    // before the program is run.
    std::ofstream(mail, std::ios::binary) << MailWith(sealed);
    return Services({"handoff", "ingest", mail.string()});
}

TEST_F(HandoffRoad, AChangedPackageOrAnAuthorisationForAnotherRecipientIsRefused) {
    // Taken as it is, the hand-made mail is held: the refusals below are
    // the changes' doing.
    CKeyLookupTransaction first;
    const std::vector<uint8_t> sealed = test::ReadFileBytes(Seal(dee, kBody, first));
    ASSERT_EQ(IngestBytes(sealed), 0);
    const size_t held = services::CMailboxes(test::Services().StateFolder()).List(dee).size();
    // One byte changed anywhere in the sealed stream.
    for (const size_t at : {sealed.size() / 2, sealed.size() - 200}) {
        std::vector<uint8_t> changed = sealed;
        changed[at] ^= 0x01;
        EXPECT_EQ(IngestBytes(changed), 1) << at;
    }
    // Sealed for the mailbox but authorised for another recipient.
    CMessageRecord record;
    record.m_from = sender;
    record.m_to = dee;
    record.m_bodyText = kBody;
    ASSERT_EQ(record.BuildRecipientList(), 0);
    ASSERT_EQ(record.AddSafeHandoffRecipient(dee, 3 * 86400, 1), 0);
    std::string path;
    ASSERT_EQ(record.BuildOutgoingFile(&path, false), S_OK);
    const std::string bob = test::FreshAddress("bob");
    test::MakeIdentity(bob);
    // Bob's identity was made just before, so the sender is made the own identity again; the
    // signing below is the sender's.
    test::UseOwnIdentity(sender);
    // The mailbox's key from one look-up; the authorisation from another,
    // for Bob alone.
    CKeyLookupTransaction lookup;
    ASSERT_EQ(test::RunLookup(lookup, sender, {bob, mailbox}, path), S_OK);
    std::string otherPath;
    ASSERT_EQ(record.BuildOutgoingFile(&otherPath, false), S_OK);
    CKeyLookupTransaction other;
    ASSERT_EQ(test::RunLookup(other, sender, {bob}, otherPath), S_OK);
    // `other` signs, so the package carries the authorisation that names Bob alone, while `lookup`
    // lends the mailbox's key for the sealing. The service can therefore open the package, and the
    // refusal has to come from the authorisation.
    ASSERT_EQ(CMessageSender::SignPackage(&other, sender, otherPath, nullptr, nullptr, 0), S_OK);
    std::string sealedOther;
    ASSERT_EQ(CMessageSender::EncryptForRecipient(&lookup, mailbox, otherPath, &sealedOther, 256,
                                                  0x102, 0x101, nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(IngestBytes(test::ReadFileBytes(sealedOther)), 1);
    // The count is the one taken after the good mail, so none of the three refused mails, two
    // changed and one authorised for Bob, has notified dee.
    EXPECT_EQ(services::CMailboxes(test::Services().StateFolder()).List(dee).size(), held);
}

}  // namespace
}  // namespace vantrel
