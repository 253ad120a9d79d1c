/*
 * Runs the HTTP post client against a scripted server on the local machine, once through its own
 * socket code and once through libcurl. A table pairs server behaviours with the result expected
 * from either path, for a post from memory and for one streamed from a file; further tests cover
 * time-outs, cancelling, headers, URLs and the exact bytes sent. The tests share one server whose
 * script stays in force until replaced, so a test sets its script before it posts, and what the
 * server recorded belongs to the latest request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "security/transport/CurlBinding.h"
#include "security/transport/HttpPostClient.h"
#include "security/transport/ProxySettings.h"
#include "tests/security/transport/ScriptedServer.h"
#include "tests/security/transport/TransportTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::ScriptedServer;
using test::ServerScript;
using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Created on first use and kept until the process ends, so the port stays the same across tests.
// Scripts carry over from one test to the next for the same reason.
ScriptedServer& Server() {
    static ScriptedServer server;
    return server;
}

// The client reports a curl failure as a fixed base plus curl's own code; a time-out,
// CURLE_OPERATION_TIMEDOUT, is the base plus 28. This keeps such results apart from HTTP statuses
// like 404, which the system path returns unchanged.
constexpr Result kSystem(CURLcode code) {
    return E_HTTP_SYSTEM_BASE + static_cast<Result>(code);
}

// Builds a complete reply whose announced length matches its body. The status argument holds both
// the code and its phrase, as in "404 Not Found".
std::string Page(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: text/html\r\n\r\n" + body;
}

const std::string kErrorPage =
    "<html><head><title>Service down</title></head><body>Try later</body></html>";

// One server behaviour and what each path makes of it.
struct Row {
    const char* name;
    ServerScript script;
    // Results of a post from memory. The socket path reports an unwelcome status as a number of
    // its own, 14 for a 404, while the system path calls the same post a success and hands over
    // the page.
    Result socketPost;
    Result systemPost;
    // Replies are cut at 25000 bytes without an error: one of 25001 bytes and one of 10 MiB both
    // succeed with 25000.
    size_t replySize;  // of the Post reply when it succeeds
    // Results of a streamed post, which can differ from the post from memory: on a 202 the socket
    // path gives 1001 there and 0 here.
    Result socketStream;
    Result systemStream;
};

// Builds the table afresh for each caller. To add a server behaviour, append a row and give the
// result for both paths and both kinds of post.
std::vector<Row> Rows() {
    ServerScript big;
    big.reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10485760\r\n\r\n";
    // One MiB sent ten times makes up the announced 10485760 bytes without holding them all in
    // memory.
    big.body = std::string(1024 * 1024, 'x');
    big.repeat = 10;
    // Values follow the field order of Row. Reading "not_found": 14 from the socket path both
    // times; from the system path 0 with the 17 bytes of the page, then 404 when streamed.
    return {
        {"ok", {ScriptedServer::Reply200("hello")}, 0, 0, 5, 0, 0},
        {"http10",
         {"HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello"},
         20,
         0,
         5,
         20,
         0},
        {"not_found", {Page("404 Not Found", "<html>none</html>")}, 14, 0, 17, 14, 404},
        {"proxy_auth", {Page("407 Proxy Authentication Required", "")}, 19, 407, 0, 19, 407},
        {"accepted",
         {"HTTP/1.1 202 Accepted\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
         1001,
         0,
         0,
         0,
         0},
        {"empty_body", {ScriptedServer::Reply200("")}, 16, 0, 0, 16, 0},
        {"html_error",
         {Page("500 Internal Server Error", kErrorPage)},
         20,
         0,
         kErrorPage.size(),
         20,
         500},
        {"longer_than_announced",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 10\r\n\r\n0123456789ab"},
         20,
         0,
         10,
         20,
         0},
        // The request asks the server to close: whatever follows the body
        // is not part of a sound reply.
        {"next_answer_follows",
         {ScriptedServer::Reply200("0123456789") + "HTTP/1.1 400 Bad Request\r\n\r\n"},
         20,
         0,
         10,
         20,
         0},
        // Delivered is 200 or 202 on both paths; the system stack's streamed
        // post gives any other status as its result.
        {"created", {Page("201 Created", "")}, 20, 0, 0, 20, 201},
        {"no_content", {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"}, 20, 0, 0, 20, 204},
        {"status_299", {Page("299 Whatever", "")}, 20, 0, 0, 20, 299},
        {"multiple_choices", {Page("300 Multiple Choices", "")}, 20, 0, 0, 20, 300},
        {"shorter_than_announced",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 20\r\n\r\n0123456789"},
         20,
         kSystem(CURLE_PARTIAL_FILE),
         0,
         20,
         kSystem(CURLE_PARTIAL_FILE)},
        {"reply_25001", {ScriptedServer::Reply200(std::string(25001, 'r'))}, 0, 0, 25000, 0, 0},
        {"reply_10MiB", big, 0, 0, 25000, 0, 0},
        {"endless_head",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\nX-Filler: " + std::string(200 * 1024, 'f') +
          "\r\n\r\nbody"},
         20,
         kSystem(CURLE_OUT_OF_MEMORY),
         0,
         20,
         kSystem(CURLE_OUT_OF_MEMORY)},  // curl's word for it
        {"closed_without_reply",
         {""},
         16,
         kSystem(CURLE_GOT_NOTHING),
         0,
         16,
         kSystem(CURLE_GOT_NOTHING)},
    };
}

// Gives each test a new client on the path named by the parameter, aimed at the shared server,
// with a scripted login prompt that counts how often it is asked.
class HttpPathTest : public testing::TestWithParam<HttpStack> {
protected:
    void SetUp() override {
        client_ = std::make_unique<CHttpPostClient>(GetParam());
        if (GetParam() == HttpStack::System) {
            // Without this stop, a client that had fallen back to sockets would be held to curl's
            // results and fail in confusing ways. A fatal failure in SetUp also keeps the test
            // body from running.
            ASSERT_TRUE(client_->UsesSystemStack()) << "libcurl.so.4 did not load";
        }
        client_->SetLoginPrompt(&prompt_);
        ASSERT_EQ(client_->SetUrl(Server().Url("/qel")), 0);
    }
    bool Socket() const { return GetParam() == HttpStack::Socket; }

    // The client holds a pointer to the prompt. Members are destroyed in reverse order, so
    // declaring the prompt first keeps it alive until the client is gone.
    test::ScriptedLoginPrompt prompt_;
    std::unique_ptr<CHttpPostClient> client_;
};

TEST_P(HttpPathTest, PostFollowsTheTableOfServerBehaviours) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        Server().SetScript(row.script);
        // The three old bytes show that a successful post replaces the vector: the system path
        // expects size 0 for "empty_body", not 3.
        std::vector<uint8_t> reply{1, 2, 3};
        Result r = client_->Post("request", 7, reply);
        Result expected = Socket() ? row.socketPost : row.systemPost;
        EXPECT_EQ(r, expected);
        if (r == 0) {
            EXPECT_EQ(reply.size(), row.replySize);
        }
        // Checked for failing rows too: whatever the server answers, it must have received the
        // whole request body.
        EXPECT_EQ(Server().LastBody(), "request");
    }
    EXPECT_EQ(prompt_.Asked(), 0);  // no proxy: never a login dialog
}

TEST_P(HttpPathTest, PostStreamFollowsTheTableOfServerBehaviours) {
    // One descriptor serves all the rows, so the client has to send the file from its start every
    // time, wherever the previous post left the file position. A second post that carried on from
    // there would send an empty middle part.
    test::BodyFile body(test::TestRoot() / "body", 10000);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        Server().SetScript(row.script);
        Result r = client_->PostStream("HEAD:", body.Fd(), ":TAIL");
        EXPECT_EQ(r, Socket() ? row.socketStream : row.systemStream);
        // The head, the file and the tail arrive as one body of 5 + 10000 + 5 bytes.
        EXPECT_EQ(Server().LastBody(), "HEAD:" + test::BodyFile::Pattern(10000) + ":TAIL");
    }
    EXPECT_EQ(prompt_.Asked(), 0);
}

TEST_P(HttpPathTest, AReplyThatComesTooLateTimesOutAfterFiveSecondsWithoutALoginDialog) {
    // The reply comes well after the deadline, so a loaded machine cannot
    // blur the time-out into a late success.
    ServerScript late{ScriptedServer::Reply200("late")};
    late.delayMs = 8000;
    Server().SetScript(late);
    std::vector<uint8_t> reply;
    auto start = SteadyClock::now();
    Result r = client_->Post("x", 1, reply);
    auto took = std::chrono::duration_cast<Ms>(SteadyClock::now() - start).count();
    EXPECT_EQ(r, Socket() ? kHttpStatusTimeout : kSystem(CURLE_OPERATION_TIMEDOUT));
    // The lower bound allows 100 ms of slack below five seconds. The upper one stays under the 8 s
    // delay, so a client that simply waited for the reply would fail.
    EXPECT_GE(took, 4900);
    EXPECT_LT(took, 7500);
    EXPECT_EQ(prompt_.Asked(), 0);
}

TEST_P(HttpPathTest, CancelEndsTheWaitForTheReplyAtOnce) {
    ServerScript late{ScriptedServer::Reply200("late")};
    late.delayMs = 6000;
    Server().SetScript(late);
    test::BodyFile body(test::TestRoot() / "body", 1000);
    // Atomic because the helper thread sets it while this thread is inside PostStream.
    std::atomic<bool> cancel{false};
    test::CancelLater canceller(cancel, Ms(300));
    Result r = client_->PostStream("h", body.Fd(), "t", &cancel);
    // Taken before the join, so the time spent waiting for the helper thread does not count. SetAt
    // is read after the join, when that thread has finished writing it.
    auto ended = SteadyClock::now();
    canceller.Join();
    EXPECT_EQ(r, E_CANCELLED);
    // The reply is due 5.7 s after the cancel: ending within half of that
    // tells "at once" from "waited for it", however loaded the machine.
    EXPECT_LT(std::chrono::duration_cast<Ms>(ended - canceller.SetAt()).count(), 2850);
}

TEST_P(HttpPathTest, ACancelSetBeforehandSendsNoBody) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    test::BodyFile body(test::TestRoot() / "body", 100000);
    std::atomic<bool> cancel{true};
    // The flag is honoured although the server stands ready to answer 200.
    EXPECT_EQ(client_->PostStream("h", body.Fd(), "t", &cancel), E_CANCELLED);
}

TEST_P(HttpPathTest, AHeaderValueWithALineBreakIsRefusedAndNothingIsSent) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    std::vector<uint8_t> reply;
    // A successful post first proves that client and server work, so the refusals below can only
    // come from the headers.
    ASSERT_EQ(client_->Post("warm", 4, reply), 0);
    const int before = Server().Connections();
    for (const char* line :
         {"qel-subject: hi\r\nBcc: x@example.com", "qel-subject: a\nb", "qel-subject: a\rb"}) {
        SCOPED_TRACE(line);
        client_->ClearHeaders();
        // A good header goes in first to show that one bad line is enough to block the request.
        EXPECT_EQ(client_->AddHeader("qel-version: 1"), 0);
        EXPECT_EQ(client_->AddHeader(line), E_HTTP_BAD_HEADER);
        // The refusal sticks: even if a caller ignores the result of AddHeader, both kinds of post
        // keep failing until ClearHeaders is called.
        EXPECT_EQ(client_->Post("x", 1, reply), E_HTTP_BAD_HEADER);
        test::BodyFile body(test::TestRoot() / "body", 10);
        EXPECT_EQ(client_->PostStream("h", body.Fd(), "t"), E_HTTP_BAD_HEADER);
    }
    EXPECT_EQ(Server().Connections(), before);
    client_->ClearHeaders();
    EXPECT_EQ(client_->Post("x", 1, reply), 0);
}

TEST_P(HttpPathTest, HeadersReachTheServerTrimmedInTheirOrder) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    EXPECT_EQ(client_->AddHeader("  qel-message-id: 42  "), 0);
    // A line break at the end is trimmed away like a blank; the test above shows that one inside
    // the line is refused.
    EXPECT_EQ(client_->AddHeader("qel-version: 1\r\n"), 0);
    // A blank line is accepted but adds nothing, since an empty line in the head would end it
    // early.
    EXPECT_EQ(client_->AddHeader("   "), 0);
    EXPECT_EQ(client_->ExtraHeaders(), "qel-message-id: 42\r\nqel-version: 1\r\n");
    std::vector<uint8_t> reply;
    ASSERT_EQ(client_->Post("abc", 3, reply), 0);
    std::string request = Server().LastRequest();
    // The leading line break ties the match to the start of a header line, and the single string
    // also fixes the order of the two.
    EXPECT_NE(request.find("\r\nqel-message-id: 42\r\nqel-version: 1\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nUser-Agent: VANTREL\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept: text/*\r\n"), std::string::npos);
    // curl can add an Expect header to a post by itself and then wait for an interim answer, so
    // its absence has to be checked.
    EXPECT_EQ(request.find("Expect:"), std::string::npos);
}

TEST_P(HttpPathTest, StreamedProgressRisesToOneHundred) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    test::BodyFile body(test::TestRoot() / "body", 200000);
    std::vector<int> seen;
    ASSERT_EQ(client_->PostStream("head", body.Fd(), "tail", nullptr,
                                  [&](int percent) { seen.push_back(percent); }),
              0);
    ASSERT_FALSE(seen.empty());
    // The two paths may start at different values, at least 10 for sockets and 20 for curl; after
    // that the same rules hold for both.
    EXPECT_GE(seen.front(), Socket() ? 10 : 20);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_P(HttpPathTest, AServerThatIsDownFailsToConnect) {
    ASSERT_EQ(
        client_->SetUrl("http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort()) + "/qel"),
        0);
    std::vector<uint8_t> reply;
    EXPECT_EQ(client_->Post("x", 1, reply),
              Socket() ? kHttpStatusConnectFailed : kSystem(CURLE_COULDNT_CONNECT));
    EXPECT_EQ(prompt_.Asked(), 0);
}

TEST_P(HttpPathTest, UrlsThatAreNotPlainHttpAreRefused) {
    // Beside other schemes the list covers blanks and line breaks, a port above 65535, an empty or
    // non-numeric port, user names, a question mark in the host and IPv6 literals. A line break
    // let through would add a header of its own to the request.
    for (const char* url :
         {"https://example.com/qel", "ftp://example.com/", "http://a b/", "http://host/\r\nX: y",
          "http://host:99999/", "http://host:/", "http://host:8x/", "http://user@host/qel",
          "http://ho?st/", "http://[::1]/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(client_->SetUrl(url), E_HTTP_BAD_REPLY);
    }
    // The scheme is matched without regard to case, while the host keeps the spelling it was
    // given.
    EXPECT_EQ(client_->SetUrl("HTTP://Example.com:8080/certmail"), 0);
    EXPECT_EQ(client_->Host(), "Example.com");
    EXPECT_EQ(client_->Port(), 8080);
    EXPECT_EQ(client_->Path(), "/certmail");
    EXPECT_EQ(client_->SetUrl("example.com"), 0);
    EXPECT_EQ(client_->Path(), "/");
    // Zero stands for "no port named". The 8080 of the previous URL must not linger.
    EXPECT_EQ(client_->Port(), 0);
}

// Runs the TEST_P cases above and also the one further down, because googletest expands parameters
// when the program starts the tests, not at this point in the source.
INSTANTIATE_TEST_SUITE_P(BothPaths, HttpPathTest,
                         testing::Values(HttpStack::Socket, HttpStack::System),
                         [](const auto& info) { return test::StackName(info.param); });

// What peers rely on: the socket client's exact request heads. Every
// request names its host (with the port when it is not 80), as HTTP/1.1
// requires, and asks the server to close after its reply.
TEST(SocketHttpHead, PostNamesTheHostAndHasFourBytesAfterTheBody) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    CHttpPostClient client(HttpStack::Socket);
    ASSERT_EQ(client.SetUrl(Server().Url("/qel")), 0);
    client.AddHeader("qel-version: 1");
    std::vector<uint8_t> reply;
    ASSERT_EQ(client.Post("hello", 5, reply), 0);
    // The whole request is compared, so order and spelling count. Added headers stand between
    // User-Agent and Host, and the two line breaks after "hello" are not part of the announced
    // length of 5.
    EXPECT_EQ(Server().LastRequest(),
              "POST /qel HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: VANTREL\r\n"
              "qel-version: 1\r\nHost: 127.0.0.1:" +
                  std::to_string(Server().Port()) +
                  "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello\r\n\r\n");
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "ok");
}

TEST(SocketHttpHead, PostStreamNamesTheHost) {
    Server().SetScript({ScriptedServer::Reply200("ok")});
    CHttpPostClient client(HttpStack::Socket);
    ASSERT_EQ(client.SetUrl(Server().Url("/vantrel")), 0);
    test::BodyFile body(test::TestRoot() / "body", 3);
    ASSERT_EQ(client.PostStream("H", body.Fd(), "T"), 0);
    // The length 5 is "H", the three file bytes "abc" and "T". Unlike Post, a streamed post puts
    // nothing after the body.
    EXPECT_EQ(Server().LastRequest(),
              "POST /vantrel HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: VANTREL\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(Server().Port()) +
                  "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nHabcT");
}

TEST(SocketHttpHead, ThroughAProxyTheRequestNamesTheWholeUrlAndCarriesTheCredentials) {
    // The scripted server stands in for the proxy: it sees the head as sent.
    Server().SetScript({ScriptedServer::Reply200("ok")});
    std::string server = "127.0.0.1", user = "bob", password = "pw";
    // Stored through a temporary object and picked up by the client created afterwards, so the
    // settings live outside both; they have to be in place before the post.
    ASSERT_TRUE(CProxySettings().SetSettings(&server, Server().Port(), &user, &password));
    CHttpPostClient client(HttpStack::Socket);
    ASSERT_EQ(client.SetUrl("http://relay.example.com:8080/vantrel"), 0);
    std::vector<uint8_t> reply;
    ASSERT_EQ(client.Post("hello", 5, reply), 0);
    // The relay host is not contacted; the connection goes to the proxy address and the full URL
    // tells the proxy where to forward. The credentials are the user name, a colon and the
    // password in base64.
    EXPECT_EQ(Server().LastRequest(),
              "POST http://relay.example.com:8080/vantrel HTTP/1.1\r\nAccept: text/*\r\n"
              "User-Agent: VANTREL\r\nHost: relay.example.com:8080\r\nContent-Length: 5\r\n"
              "Connection: close\r\nProxy-Authorization: Basic Ym9iOnB3\r\n"
              "Proxy-Connection: close\r\nPragma: No-Cache\r\n\r\nhello\r\n\r\n");
    // Port 80, named or not, is left out of the Host header.
    for (const char* url : {"relay.example.com/vantrel", "http://relay.example.com:80/vantrel"}) {
        SCOPED_TRACE(url);
        ASSERT_EQ(client.SetUrl(url), 0);
        ASSERT_EQ(client.Post("hello", 5, reply), 0);
        const std::string request = Server().LastRequest();
        // 29 is the length of the expected text: 5 for "POST ", 7 for the scheme and 17 for the
        // host. The first URL has no scheme, so the client must have supplied it.
        EXPECT_EQ(request.substr(0, 29), "POST http://relay.example.com");
        EXPECT_NE(request.find("\r\nHost: relay.example.com\r\n"), std::string::npos) << request;
    }
}

// However the peer's writes cut the reply, the socket client reads the same
// reply: bytes past the announced length make it a bad one.
TEST(SocketHttpReply, TheResultDoesNotDependOnHowTheBytesArrive) {
    struct Case {
        const char* name;
        std::string reply;
        Result expected;
    };
    CHttpPostClient client(HttpStack::Socket);
    ASSERT_EQ(client.SetUrl(Server().Url("/qel")), 0);
    for (const Case& c :
         {Case{"whole", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0},
          Case{"past its length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokXY",
               kHttpStatusBadReply}}) {
        // Tries a break in front of each byte of the reply. The first reply is 40 bytes long and
        // the second 42, which makes 82 posts.
        for (size_t cut = 0; cut < c.reply.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut before " + std::to_string(cut));
            ServerScript script{c.reply};
            // Cut 0 would leave an empty first part, so it serves as the case where the reply is
            // sent in one piece. In the second reply, cut 40 falls right between "ok" and "XY": a
            // client that stopped after the announced two bytes would wrongly report success.
            script.cutAt = cut == 0 ? std::string::npos : cut;
            Server().SetScript(script);
            std::vector<uint8_t> reply;
            EXPECT_EQ(client.Post("x", 1, reply), c.expected);
            if (c.expected == 0) {
                EXPECT_EQ(std::string(reply.begin(), reply.end()), "ok");
            }
        }
    }
}

// A large post over a slow link: the server reads the whole body long after
// the client wrote its last byte into its send buffer, then answers 200.
TEST_P(HttpPathTest, ASlowReaderThatTakesTheWholeBodyAndAnswersDelivers) {
    // About 6.5 s of reading, most of it after the client's last write.
    constexpr size_t kBody = 2600 * 1024;
    ServerScript slow{ScriptedServer::Reply200("ok")};
    // At this rate the reading lasts longer than the five seconds after which a silent server
    // times out. The client must therefore not count that limit from the start of the post, or it
    // would give up on a delivery that succeeds.
    slow.readBytesPerSecond = 400 * 1000;
    Server().SetScript(slow);
    test::BodyFile body(test::TestRoot() / "body", kBody);
    EXPECT_EQ(client_->PostStream("HEAD:", body.Fd(), ":TAIL"), 0);
    // The ten extra bytes are the five of "HEAD:" and the five of ":TAIL".
    EXPECT_EQ(Server().LastBody().size(), kBody + 10);
}

TEST(SocketHttpArguments, MissingPiecesGiveTheClientsStatusNumbers) {
    CHttpPostClient client(HttpStack::Socket);
    std::vector<uint8_t> reply;
    EXPECT_EQ(client.Post("x", 1, reply), kHttpStatusNoHost);  // no URL yet
    ASSERT_EQ(client.SetUrl(Server().Url()), 0);
    EXPECT_EQ(client.Post(nullptr, 0, reply), kHttpStatusNoData);
    // A pointer that is not null does not help when the length is zero; both count as no data.
    EXPECT_EQ(client.Post("x", 0, reply), kHttpStatusNoData);
    test::BodyFile body(test::TestRoot() / "body", 3);
    // The body file is valid here, so the empty head alone causes the refusal.
    EXPECT_EQ(client.PostStream("", body.Fd(), "t"), kHttpStatusNoHeaders);
    EXPECT_EQ(client.PostStream("h", -1, "t"), kHttpStatusNoBody);
}

TEST(SystemHttpArguments, PostsBeforeSetUrlAreNotConnected) {
    CHttpPostClient client(HttpStack::System);
    ASSERT_TRUE(client.UsesSystemStack());
    std::vector<uint8_t> reply;
    EXPECT_EQ(client.Post("x", 1, reply), E_HTTP_NOT_CONNECTED);
    test::BodyFile body(test::TestRoot() / "body", 3);
    EXPECT_EQ(client.PostStream("h", body.Fd(), "t"), E_HTTP_NOT_CONNECTED);
    // No URL is set yet, but the bad descriptor is what gets reported, so arguments are checked
    // before the connection.
    EXPECT_EQ(client.PostStream("h", -1, "t"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(client.SetUrl(Server().Url()), 0);
    // The URL is set first so that the null data with a length of 3 is the only thing left to
    // object to.
    EXPECT_EQ(client.Post(nullptr, 3, reply), ERROR_INVALID_PARAMETER);
}

TEST(HttpStackChoice, WithoutLibcurlTheSocketClientServes) {
    EXPECT_EQ(LoadCurlLibrary("libcurl-missing.so.4"), nullptr);
    // Loading the library is not enough: the functions are looked up too, and a library that lacks
    // them is turned down like one that is absent.
    EXPECT_EQ(LoadCurlLibrary("libc.so.6"), nullptr);  // there, but without curl's functions
    EXPECT_NE(LoadCurl(), nullptr);
    // The default choice is the system stack, so this line needs libcurl on the machine that runs
    // the tests.
    EXPECT_TRUE(CHttpPostClient().UsesSystemStack());
    EXPECT_FALSE(CHttpPostClient(HttpStack::Socket).UsesSystemStack());
}

TEST(HttpConnection, PostsToTheSameHostReuseTheClient) {
    Server().SetScript({ScriptedServer::Reply200("again")});
    CHttpPostClient client;
    ASSERT_EQ(client.SetUrl(Server().Url("/qel")), 0);
    // A second URL on the same host has to take effect on a client that already had one; the last
    // check finds the new path in the request.
    ASSERT_EQ(client.SetUrl(Server().Url("/certmail")), 0);
    std::vector<uint8_t> reply;
    // Posting three times shows that no state left by a finished reply gets in the way of the next
    // post.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(client.Post("x", 1, reply), 0);
        EXPECT_EQ(std::string(reply.begin(), reply.end()), "again");
    }
    EXPECT_NE(Server().LastRequest().find("POST /certmail "), std::string::npos);
}

}  // namespace
}  // namespace vantrel
