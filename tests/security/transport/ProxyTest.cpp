// Round trips through a real proxy with Basic authentication, on both paths.
#include <gtest/gtest.h>

#include "security/transport/CurlBinding.h"
#include "security/transport/HttpPostClient.h"
#include "security/transport/ProxySettings.h"
#include "tests/security/transport/ScriptedServer.h"
#include "tests/security/transport/TinyProxy.h"
#include "tests/security/transport/TransportTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::ScriptedLoginPrompt;
using test::ScriptedServer;

constexpr const char* kUser = "proxyuser";
constexpr const char* kPassword = "proxy-pass-7";

// Each test runs once per HttpStack value, against one server and one proxy shared by the whole
// suite. The script stays in the server from test to test, so a test that looks at the reply sets
// its own first.
class ProxyTest : public testing::TestWithParam<HttpStack> {
protected:
    static void SetUpTestSuite() {
        server_ = new ScriptedServer;
        proxy_ = new test::TinyProxy(kUser, kPassword);
    }
    static void TearDownTestSuite() {
        delete proxy_;
        delete server_;
    }
    // A fatal failure in SetUp keeps gtest from running the test body, so no post is tried against
    // a proxy that did not start.
    void SetUp() override { ASSERT_TRUE(proxy_->Running()) << "tinyproxy did not start"; }

    // Writes the stored settings that the clients pick up. Every test calls it before MakeClient.
    // The strings come by value because SetSettings wants their addresses.
    static void StoreProxy(uint16_t port, std::string user, std::string password) {
        std::string server = "127.0.0.1";
        ASSERT_TRUE(CProxySettings().SetSettings(&server, port, &user, &password));
    }

    // The prompt is handed over by address, so the tests declare it ahead of the client, which is
    // then destroyed first.
    std::unique_ptr<CHttpPostClient> MakeClient(ScriptedLoginPrompt& prompt) {
        auto client = std::make_unique<CHttpPostClient>(GetParam());
        client->SetLoginPrompt(&prompt);
        EXPECT_EQ(client->SetUrl(server_->Url("/qel")), 0);
        return client;
    }
    bool Socket() const { return GetParam() == HttpStack::Socket; }

    static ScriptedServer* server_;
    static test::TinyProxy* proxy_;
};

ScriptedServer* ProxyTest::server_ = nullptr;
test::TinyProxy* ProxyTest::proxy_ = nullptr;

TEST_P(ProxyTest, RightCredentialsGoThroughWithoutAsking) {
    StoreProxy(proxy_->Port(), kUser, kPassword);
    server_->SetScript(ScriptedServer::Reply200("via proxy"));
    ScriptedLoginPrompt prompt;
    auto client = MakeClient(prompt);
    std::vector<uint8_t> reply;
    ASSERT_EQ(client->Post("request", 7, reply), 0) << proxy_->Log();
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "via proxy");
    EXPECT_EQ(server_->LastBody(), "request");

    // The file goes between the two strings, so 4 + 50000 + 4 = 50008 bytes have to reach the
    // server in order.
    test::BodyFile body(test::TestRoot() / "body", 50000);
    EXPECT_EQ(client->PostStream("head", body.Fd(), "tail"), 0);
    EXPECT_EQ(server_->LastBody(), "head" + test::BodyFile::Pattern(50000) + "tail");
    // The prompt has no scripted answers; with the right credentials stored it must not be asked.
    EXPECT_EQ(prompt.Asked(), 0);
    // The proxy's password never reaches the target server.
    EXPECT_EQ(server_->LastRequest().find("Authorization"), std::string::npos);
}

TEST_P(ProxyTest, RefusedCredentialsAskOnceAndTheTypedOnesAreStored) {
    // Wrong credentials (the proxy answers 401), and none (407).
    for (auto [storedUser, storedPassword] : {std::pair{"wrong", "guess"}, std::pair{"", ""}}) {
        SCOPED_TRACE(storedUser);
        StoreProxy(proxy_->Port(), storedUser, storedPassword);
        server_->SetScript(ScriptedServer::Reply200("after login"));
        ScriptedLoginPrompt prompt({{true, kUser, kPassword}});
        auto client = MakeClient(prompt);
        std::vector<uint8_t> reply;
        ASSERT_EQ(client->Post("x", 1, reply), 0) << proxy_->Log();
        EXPECT_EQ(std::string(reply.begin(), reply.end()), "after login");
        EXPECT_EQ(prompt.Asked(), 1);
        // The prompt is offered the stored user name, which is empty in the second round.
        EXPECT_EQ(prompt.ShownUser(), storedUser);
        std::string server, user, password;
        int port = 0;
        // The typed user and password replace the stored ones, while server and port must remain
        // what StoreProxy wrote.
        ASSERT_TRUE(CProxySettings().GetSettings(&server, &port, &user, &password));
        EXPECT_EQ(server, "127.0.0.1");
        EXPECT_EQ(port, proxy_->Port());
        EXPECT_EQ(user, kUser);
        EXPECT_EQ(password, kPassword);
    }
}

TEST_P(ProxyTest, AStreamedPostSendsTheWholeBodyAgainAfterTheLogin) {
    StoreProxy(proxy_->Port(), "wrong", "guess");
    server_->SetScript(ScriptedServer::Reply200("ok"));
    ScriptedLoginPrompt prompt({{true, kUser, kPassword}});
    auto client = MakeClient(prompt);
    // The refused first attempt may already have read from the descriptor. If the second went on
    // from there, the start of the file would be missing and the comparison of all 20002 bytes
    // would fail.
    test::BodyFile body(test::TestRoot() / "body", 20000);
    ASSERT_EQ(client->PostStream("H", body.Fd(), "T"), 0) << proxy_->Log();
    EXPECT_EQ(server_->LastBody(), "H" + test::BodyFile::Pattern(20000) + "T");
    EXPECT_EQ(prompt.Asked(), 1);
}

TEST_P(ProxyTest, ACancelledLoginEndsThePost) {
    StoreProxy(proxy_->Port(), "wrong", "guess");
    ScriptedLoginPrompt prompt({{false, "", ""}});
    auto client = MakeClient(prompt);
    std::vector<uint8_t> reply;
    // The stacks report a cancelled login differently: the socket client has a status of its own,
    // the system stack hands back 407.
    EXPECT_EQ(client->Post("x", 1, reply), Socket() ? kHttpStatusCancelled : 407);
    EXPECT_EQ(prompt.Asked(), 1);
    std::string user, password;
    ASSERT_TRUE(CProxySettings().ReadCredentials(&user, &password));
    EXPECT_EQ(user, "wrong");  // nothing typed, nothing stored
}

TEST_P(ProxyTest, AProxyThatIsDownFailsToConnectWithoutAsking) {
    // Nothing listens on this port, so the connection to the proxy itself fails, before
    // credentials could matter.
    StoreProxy(test::FreeLoopbackPort(), kUser, kPassword);
    ScriptedLoginPrompt prompt;
    auto client = MakeClient(prompt);
    std::vector<uint8_t> reply;
    // The system stack reports curl's error code added to E_HTTP_SYSTEM_BASE, the socket client a
    // fixed status.
    EXPECT_EQ(client->Post("x", 1, reply),
              Socket() ? kHttpStatusConnectFailed : E_HTTP_SYSTEM_BASE + CURLE_COULDNT_CONNECT);
    EXPECT_EQ(prompt.Asked(), 0);
}

// The socket client takes a reply that times out through a proxy for a
// proxy that wants a login, and asks.
TEST_P(ProxyTest, AReplyThatTimesOutThroughTheProxyAsksForTheLogin) {
    if (!Socket())
        GTEST_SKIP() << "the system stack reports a time-out as it is";
    // The credentials are right, so the question counted below comes from the time-out and not
    // from a refusal.
    StoreProxy(proxy_->Port(), kUser, kPassword);
    test::ServerScript late(ScriptedServer::Reply200("late"));
    // Has to be longer than the client waits for a reply; otherwise "late" would arrive and Post
    // would succeed.
    late.delayMs = 6000;
    server_->SetScript(late);
    // Cancelling ends the post after one question, hence the cancelled status rather than a
    // time-out.
    ScriptedLoginPrompt prompt({{false, "", ""}});
    auto client = MakeClient(prompt);
    std::vector<uint8_t> reply;
    EXPECT_EQ(client->Post("x", 1, reply), kHttpStatusCancelled);
    EXPECT_EQ(prompt.Asked(), 1);
}

// The last argument names the instances after their stack; without it gtest would number them.
INSTANTIATE_TEST_SUITE_P(BothPaths, ProxyTest,
                         testing::Values(HttpStack::Socket, HttpStack::System),
                         [](const auto& info) { return test::StackName(info.param); });

}  // namespace
}  // namespace vantrel
