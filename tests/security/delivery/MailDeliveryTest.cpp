// The delivery agent by SMTP: to a real server (aiosmtpd), read back with
// Python's email package, and the error paths against a scripted peer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>

#include "foundation/files/TempFiles.h"
#include "platform/UniqueFd.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "security/delivery/MimeBuilder.h"
#include "tests/security/delivery/DeliveryPeers.h"
#include "tests/security/transport/ScriptedServer.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

// Test bytes that depend on their position: the product repeats every 256 bytes, and the shifted
// index changes the pattern every 512. Byte 0 is 0 while byte 512 is 1, so blocks that are swapped
// or sent twice show up in a comparison.
std::vector<uint8_t> Envelope(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return bytes;
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Builds a complete job for a server on the loopback address. The job holds just the number of the
// open file, which file_ owns, so file_ has to stay open until the send is over.
class SmtpDelivery : public testing::Test {
protected:
    // Sets the job's fields afresh, so a loop that spoils one of them can call this again and
    // start the next round from a good job. Changes of its own, such as another server name, have
    // to come after the call.
    void Use(const std::vector<uint8_t>& envelope, uint16_t port) {
        envelope_ = envelope;
        const auto path = test::TestRoot() / "sealed.qef";
        test::WriteFileBytes(path, envelope);
        file_ = platform::UniqueFd(::open(path.c_str(), O_RDONLY));
        job_.attachmentName = "Secure Message.qef";
        job_.envelopeFile = file_.get();
        job_.recipientAddress = "ann@example.org";
        job_.senderAddress = "bob@example.org";
        job_.smtpServer = "127.0.0.1";
        job_.smtpPort = port;
        job_.subject = "Your documents";
        // These lines would mean something to an SMTP server if they went out unprotected: a lone
        // dot ends the mail, a leading dot is removed by the receiver, and QUIT after an early end
        // would be run as a command.
        job_.coverText = "A secure message for you.\r\n.\r\n.x\r\n..\r\nQUIT\r\nThe end.";
    }
    // What the sink received since `before` mails.
    std::filesystem::path NewMail(size_t before) {
        // The sink is shared by the whole program and its mails add up, so the tests compare
        // against a count taken earlier. EXPECT is used because ASSERT cannot stand in a function
        // that returns a value.
        auto mails = test::Sink().Mails();
        EXPECT_EQ(mails.size(), before + 1);
        return mails.empty() ? std::filesystem::path() : mails.back();
    }
    std::vector<uint8_t> envelope_;
    platform::UniqueFd file_;
    TransmitJob job_;
};

TEST_F(SmtpDelivery, RealServerReceivesTheSealedFileByteForByte) {
    ASSERT_TRUE(test::Sink().Ready());
    Use(Envelope(100000), test::Sink().Port());
    const size_t before = test::Sink().Mails().size();
    std::vector<std::pair<unsigned, int>> progress;
    {
        // The block ends the agent, and with it the connection, before the mail is looked at.
        CMailDeliveryAgent agent;
        ASSERT_EQ(
            agent.Send(&job_, nullptr, [&](unsigned m, int v) { progress.emplace_back(m, v); }),
            S_OK)
            << agent.LastReply();
    }
    const auto mail = NewMail(before);
    EXPECT_EQ(test::Sink().Envelope(mail),
              (std::vector<std::string>{"bob@example.org", "ann@example.org"}));
    const test::ParsedMail parsed = test::ParseWithPython(mail);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    EXPECT_EQ(parsed.attachment, envelope_);
    // The lines ".", ".x" and ".." arrive as written; nothing ran as a command.
    EXPECT_EQ(std::string(parsed.cover.begin(), parsed.cover.end()),
              "A secure message for you.\n.\n.x\n..\nQUIT\nThe end.");
    EXPECT_NE(parsed.headers.find("filename: Secure Message.qef"), std::string::npos);
    // Progress: the builder's 0..20, then the send's 10..100.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(kProgressSetPos, 100));
    // The mail file was wiped.
    EXPECT_TRUE(RecordedTempFiles().empty());
}

// The dialogue with the date and the boundary, which every mail makes anew,
// put to one text.
std::string WithoutDateAndBoundary(std::string text) {
    // The pattern stops at the first carriage return, so just the one header line is replaced.
    text = std::regex_replace(text, std::regex("Date: [^\r]*\r\n"), "Date: -\r\n");
    return std::regex_replace(text, std::regex("------------[0-9A-F]{12}"), "BOUNDARY");
}

TEST_F(SmtpDelivery, AMailWhoseBodyWasWrittenAheadIsTheSameMailByteForByte) {
    // One short line, one full line, a body of several rounds.
    for (const size_t size : {size_t{1}, size_t{54}, size_t{300001}}) {
        SCOPED_TRACE(size);
        const std::vector<std::string> script = {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n",
                                                 "250 ok\r\n", "354 go\r\n",    "250 queued\r\n",
                                                 "221 bye\r\n"};
        // Each way of sending gets its own peer and so its own record; apart from the port, the
        // job stays the same for both.
        test::RawSmtpPeer built, ahead;
        built.SetScript(script);
        ahead.SetScript(script);
        Use(Envelope(size), built.Port());
        {
            CMailDeliveryAgent agent;
            ASSERT_EQ(agent.Send(&job_), S_OK);
        }
        std::string folder, path;
        platform::UniqueFd body;
        ASSERT_EQ(CreateTempFile(folder, path, body), S_OK);
        uint64_t length = 0;
        ASSERT_EQ(CMimeBuilder::WriteEncodedBody(file_.get(), body.get(), nullptr, &length), S_OK);
        EXPECT_EQ(length, CMimeBuilder::EncodedBodyLength(size));
        job_.smtpPort = ahead.Port();
        {
            CMailDeliveryAgent agent;
            // A body of another length is not this envelope's: nothing goes.
            EXPECT_EQ(agent.SendPrepared(&job_, body.get(), length + 74), E_DELIVERY_FILE);
            // The peer's record adds up over connections until a new script is set. Had the
            // refused call above sent anything, the comparison below would find the extra bytes.
            ASSERT_EQ(agent.SendPrepared(&job_, body.get(), length), S_OK);
        }
        const std::string sent = built.Received();
        ASSERT_GT(sent.size(), length);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of some 400,000
        // characters.
        EXPECT_TRUE(WithoutDateAndBoundary(sent) == WithoutDateAndBoundary(ahead.Received()));
        // The body file was made by the test and not by the agent, so the test closes and wipes it
        // itself.
        body.reset();
        ASSERT_EQ(WipeFile(path), S_OK);
    }
}

TEST_F(SmtpDelivery, SmallMessageSetsTheStepFirst) {
    Use(Envelope(2000), test::Sink().Port());
    std::vector<std::pair<unsigned, int>> progress;
    CMailDeliveryAgent agent;
    ASSERT_EQ(agent.Send(&job_, nullptr, [&](unsigned m, int v) { progress.emplace_back(m, v); }),
              S_OK);
    const auto step =
        std::find(progress.begin(), progress.end(), std::make_pair(kProgressSetStep, 10));
    ASSERT_NE(step, progress.end());
}

TEST_F(SmtpDelivery, LineBreaksInAddressesSendNothing) {
    test::RawSmtpPeer peer;
    // The peer is ready to accept a whole mail, so nothing but the agent's own check can stop the
    // send.
    peer.SetScript(
        {"220 ready\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 ok\r\n"});
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        Use(Envelope(100), peer.Port());
        // Use has just put all three fields back, so one field at a time is bad and each check is
        // met on its own.
        std::string* target[] = {&job_.senderAddress, &job_.recipientAddress, &job_.smtpServer};
        *target[field] += "\r\nRCPT TO:<eve@example.org>";
        CMailDeliveryAgent agent;
        EXPECT_EQ(agent.Send(&job_), E_DELIVERY_BAD_TEXT);
    }
    // The peer records on its own thread; the pause gives stray bytes time to arrive before the
    // record is expected to be empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.Received(), "");
}

// A subject pasted with line breaks reaches the server as one line: the mail
// goes to its one recipient with its own headers and nothing added.
TEST_F(SmtpDelivery, LineBreaksInTheSubjectGoAsSpaces) {
    ASSERT_TRUE(test::Sink().Ready());
    Use(Envelope(300), test::Sink().Port());
    // Holds both CRLF and a lone line feed. Each break has to become a single space, so
    // "Your\r\ndocuments" is expected as "Your documents" with one space and not two.
    job_.subject = "Your\r\ndocuments\nBcc: eve@example.org\r\nRCPT TO:<eve@example.org>";
    job_.attachmentName = "Secure\r\nMessage.qef";
    const size_t before = test::Sink().Mails().size();
    {
        CMailDeliveryAgent agent;
        ASSERT_EQ(agent.Send(&job_), S_OK) << agent.LastReply();
    }
    const auto mail = NewMail(before);
    EXPECT_EQ(test::Sink().Envelope(mail),
              (std::vector<std::string>{"bob@example.org", "ann@example.org"}));
    const test::ParsedMail parsed = test::ParseWithPython(mail);
    ASSERT_TRUE(parsed.ok) << parsed.output;
    EXPECT_EQ(parsed.attachment, envelope_);
    // The line feeds at both ends of the search text make it match a whole header line, so
    // anything added before or after the subject would fail.
    EXPECT_NE(parsed.headers.find(
                  "\nSubject: Your documents Bcc: eve@example.org RCPT TO:<eve@example.org>\n"),
              std::string::npos)
        << parsed.headers;
    EXPECT_EQ(parsed.headers.find("\nBcc:"), std::string::npos) << parsed.headers;
    EXPECT_NE(parsed.headers.find("\nfilename: Secure Message.qef\n"), std::string::npos)
        << parsed.headers;
}

TEST_F(SmtpDelivery, MissingPartsOfTheJob) {
    // No server is needed: the job has to be refused for what it lacks, before a connection could
    // matter.
    Use(Envelope(10), 1);
    CMailDeliveryAgent agent;
    EXPECT_EQ(agent.Send(nullptr), E_DELIVERY_ARGUMENTS);
    for (int field = 0; field < 5; ++field) {
        // A fresh copy per round, so that exactly one part is missing. The copy carries the same
        // descriptor number and does not own it.
        TransmitJob job = job_;
        if (field == 0)
            job.attachmentName.clear();
        if (field == 1)
            job.envelopeFile = -1;
        if (field == 2)
            job.senderAddress.clear();
        if (field == 3)
            job.recipientAddress.clear();
        if (field == 4)
            job.coverText.clear();
        EXPECT_EQ(agent.Send(&job), E_DELIVERY_INCOMPLETE) << field;
    }
}

// The error table against a scripted peer.
TEST_F(SmtpDelivery, ServerAnswersThatEndTheDialogue) {
    // One scripted dialogue and what has to come of it. An expected value of -1 stands for any
    // failure, for cases where the error depends on when the break is noticed. lastReply is the
    // refusing reply without its line end, and is empty after success or when no such reply was
    // taken in.
    struct Case {
        const char* name;
        std::vector<std::string> script;
        Result expected;
        const char* lastReply;
        const char* notSent;  // a command that must not have gone out
        bool quit = false;    // DATA was accepted, so QUIT ends the connection
    };
    // In the cases at the bound, "220 " counts for four characters: kSmtpMaxReplyLine - 4 letters
    // fill a line exactly, and - 3 makes it one too long. In the last case the repeated lines
    // alone reach the most lines allowed, and the closing "250 ok" is one more. A hyphen after the
    // code says that further lines follow.
    const std::vector<Case> cases = {
        {"421 greeting", {"421 too busy\r\n"}, E_FAIL, "421 too busy", "HELO"},
        {"550 on RCPT",
         {"220 hi\r\n", "250 hello\r\n", "250 sender ok\r\n", "550 no such user\r\n"},
         E_FAIL,
         "550 no such user",
         "DATA"},
        {"multi-line replies",
         {"220-first\r\n220-second\r\n220 ready\r\n", "250-hello\r\n250-SIZE 1000\r\n250 HELP\r\n",
          "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250-queued\r\n250 as 12\r\n", "221 bye\r\n"},
         S_OK,
         "",
         "",
         true},
        {"mail refused after DATA",
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
          "554 rejected\r\n"},
         E_FAIL,
         "554 rejected",
         "",
         true},
        {"drop during DATA",
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "<drop-in-data>"},
         -1,
         "",
         ""},
        {"never answers", {"<silent>"}, ETIMEDOUT, "", "HELO"},
        {"a greeting line without end", {"220" + std::string(6000, 'x')}, E_FAIL, "", "HELO"},
        {"silent after HELO", {"220 hi\r\n", "<silent>"}, E_FAIL, "", "MAIL"},
        // The bounds of a reply: a line of the most characters passes, one
        // more is refused with its line end as without it.
        {"a greeting line at the bound",
         {"220 " + std::string(kSmtpMaxReplyLine - 4, 'x') + "\r\n", "250 hello\r\n", "250 ok\r\n",
          "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         S_OK,
         "",
         "",
         true},
        {"a greeting line past the bound",
         {"220 " + std::string(kSmtpMaxReplyLine - 3, 'x') + "\r\n", "250 hello\r\n"},
         E_FAIL,
         "",
         "HELO"},
        {"a reply line past the bound after HELO",
         {"220 hi\r\n", "250-" + std::string(3 * kSmtpMaxReplyLine, 'x') + "\r\n250 ok\r\n",
          "250 ok\r\n"},
         E_FAIL,
         "",
         "MAIL"},
        {"a reply of more lines than the bound",
         {"220 hi\r\n", Repeated("250-more\r\n", kSmtpMaxReplyLines) + "250 ok\r\n", "250 ok\r\n"},
         E_FAIL,
         "",
         "MAIL"},
    };
    test::RawSmtpPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.SetScript(c.script);
        // The envelope is large so that the send still has much to do after the first bytes, which
        // are all that "<drop-in-data>" reads before it closes.
        Use(Envelope(300000), peer.Port());
        CMailDeliveryAgent agent;
        // The silent peer holds the connection until the client goes, so this timeout is what ends
        // those cases.
        agent.SetTimeout(500);
        const Result r = agent.Send(&job_);
        if (c.expected == -1) {
            EXPECT_NE(r, S_OK);
        } else {
            EXPECT_EQ(r, c.expected);
        }
        EXPECT_EQ(agent.LastReply(), c.lastReply);
        const std::string sent = peer.Received();
        // An empty entry means there is nothing to look for; find would report an empty text at
        // position 0 and fail the check.
        if (*c.notSent) {
            EXPECT_EQ(sent.find(c.notSent), std::string::npos) << sent.substr(0, 200);
        }
        // In the cases checked here no mail body is ever recorded, so the QUIT line inside the
        // cover text cannot be mistaken for the command.
        if (!c.quit) {
            EXPECT_EQ(sent.find("\r\nQUIT\r\n"), std::string::npos);
        }
        // The agent still exists at this point, so the mail file has to be gone by the time Send
        // returns, whatever its result, and not just when the agent is destroyed.
        EXPECT_TRUE(RecordedTempFiles().empty());
    }
}

TEST_F(SmtpDelivery, QuitEndsAnAcceptedMailWhenTheAgentEnds) {
    test::RawSmtpPeer peer;
    peer.SetScript({"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                    "250 queued\r\n", "221 bye\r\n"});
    Use(Envelope(100), peer.Port());
    {
        CMailDeliveryAgent agent;
        ASSERT_EQ(agent.Send(&job_), S_OK);
    }
    const std::string sent = peer.Received();
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // dialogue begins with exactly these four commands.
    EXPECT_EQ(sent.rfind("HELO 127.0.0.1\r\nMAIL FROM:<bob@example.org>\r\n"
                         "RCPT TO:<ann@example.org>\r\nDATA\r\n",
                         0),
              0u)
        << sent.substr(0, 200);
    // The expected ending is 11 characters long: five for the line break, dot and line break that
    // close the mail, and six for QUIT with its line end.
    EXPECT_EQ(sent.substr(sent.size() - 11), "\r\n.\r\nQUIT\r\n");
}

TEST_F(SmtpDelivery, CancelDuringTheBodyEndsTheSendAndWipesTheFile) {
    test::RawSmtpPeer peer;
    peer.SetScript({"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                    "250 queued\r\n"});
    Use(Envelope(2000000), peer.Port());
    std::atomic<bool> cancel{false};
    CMailDeliveryAgent agent;
    const Result r = agent.Send(&job_, &cancel, [&](unsigned message, int value) {
        // Building the mail reports positions up to 20, so a value above 30 can come only from the
        // send itself. The flag is thus raised while the body is going out, from inside the
        // agent's own callback.
        if (message == kProgressSetPos && value > 30)
            cancel = true;
    });
    EXPECT_EQ(r, E_CANCELLED);
    EXPECT_TRUE(RecordedTempFiles().empty());
}

TEST_F(SmtpDelivery, HostsAreResolvedByName) {
    struct Case {
        const char* host;
        Result expected;
    };
    test::RawSmtpPeer peer;
    // Names under .invalid are reserved and never resolve. This one also starts with a digit, so
    // taking it for a numeric address because of its first character would give another result.
    for (const Case c : {Case{"localhost", S_OK}, Case{"127.0.0.1", S_OK},
                         Case{"1nonexistent.invalid", kSocketHostNotFound}}) {
        SCOPED_TRACE(c.host);
        peer.SetScript({"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
                        "250 queued\r\n", "221 bye\r\n"});
        Use(Envelope(100), peer.Port());
        // Has to follow Use, which sets the server back to 127.0.0.1.
        job_.smtpServer = c.host;
        CMailDeliveryAgent agent;
        EXPECT_EQ(agent.Send(&job_), c.expected);
    }
    // Nothing listens on a port that was just found free, so the system's own refusal is expected
    // to come through unchanged.
    Use(Envelope(100), test::FreeLoopbackPort());
    CMailDeliveryAgent agent;
    EXPECT_EQ(agent.Send(&job_), ECONNREFUSED);
}

}  // namespace
}  // namespace vantrel
