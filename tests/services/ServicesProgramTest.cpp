// The vantrel-services program itself: provisioning once, serving until
// SIGTERM, its command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "foundation/settings/Deployment.h"
#include "security/crypto/KeyInfo.h"
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/TransportKey.h"
#include "security/messages/TrustAnchors.h"
#include "services/Deployment.h"
#include "services/Mailboxes.h"
#include "services/ServiceState.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

// Exercises the program through the shared services fixture and judges it by exit codes, its first
// line of output and the state and settings it leaves on disk. Three tests go through the
// fixture's RunCommand, which yields an exit code. The serve test spawns the program itself,
// because it needs the process id to signal and a pipe to read. The provisioning and mail tests
// also open the fixture's state folder directly, to compare what the commands did with what is
// stored.
extern char** environ;

namespace vantrel {
namespace {

// Opens the state anew on each call, so two calls compare what is stored before and after a
// command. EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
// value to return.
services::ServiceDeployment LoadFixtureDeployment() {
    services::CServiceState state;
    EXPECT_TRUE(state.Open(test::Services().StateFolder()));
    services::ServiceDeployment deployment;
    EXPECT_EQ(services::LoadDeployment(state, deployment), S_OK);
    return deployment;
}

TEST(ServicesProgram, ProvisioningAgainChangesNothing) {
    const services::ServiceDeployment before = LoadFixtureDeployment();
    const std::filesystem::path client = test::TestRoot() / "client";
    ASSERT_EQ(test::Services().RunCommand({"provision", "--client-config", client.string()}), 0);
    const services::ServiceDeployment after = LoadFixtureDeployment();
    EXPECT_EQ(after.serverKey.n.Compare(before.serverKey.n), 0);
    EXPECT_EQ(after.certificate, before.certificate);
    EXPECT_EQ(after.transportKeyText, before.transportKeyText);

    // The client settings written match the deployment.
    ::setenv("XDG_CONFIG_HOME", client.c_str(), 1);
    EXPECT_EQ(ReadTransportKeyText(), before.transportKeyText);
    EXPECT_EQ(ReadTrustAnchors().serviceKey.keyId.Compare(before.serverKey.PublicKey().keyId), 0);
    // Index 3 requires the deployment and the client's anchors to hold at least four roots each.
    EXPECT_EQ(ReadTrustAnchors().rootPublicKeys[3].keyId.Compare(before.roots[3].PublicKey().keyId),
              0);
    EXPECT_EQ(ReadDeploymentString("RelayMailboxAddress", ""), before.certifiedMailbox);
    EXPECT_EQ(ReadDeploymentString(kServiceHostSetting, ""), "127.0.0.1");
}

TEST(ServicesProgram, ServeStopsCleanlyOnSigterm) {
    const std::string program = test::ServicesProgram().string();
    const std::string state = test::Services().StateFolder().string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Port 0 lets the system pick a free port, so the test cannot collide with another listener.
    // The strings behind these pointers must outlive the spawn call.
    char* argv[] = {const_cast<char*>(program.c_str()),
                    const_cast<char*>("serve"),
                    const_cast<char*>("--state"),
                    const_cast<char*>(state.c_str()),
                    const_cast<char*>("--port"),
                    const_cast<char*>("0"),
                    nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c = 0;
    // Waiting for the line keeps SIGTERM from arriving before the server has announced itself.
    // With the parent's write end closed, a child that dies early gives end of file here instead
    // of a hang.
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    // Searching at position 0 only makes this a prefix test, since the port varies. A mismatch
    // does not end the test, so the child is still stopped and reaped.
    EXPECT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = -1;
    pid_t done = 0;
    // WNOHANG returns 0 while the child runs, so 100 rounds of 50 ms allow about five seconds.
    for (int i = 0; i < 100 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Kill and reap come before FAIL, which returns from the test and would leave the child
    // running.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "serve did not stop on SIGTERM";
    }
    // False if the signal itself ended the process, so the program has to handle SIGTERM and exit
    // by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Exit code 2 marks a malformed command line, such as a port above 65535 or a missing argument; 1
// marks a well-formed command that fails, such as an unreadable key file or an unregistered
// address.
TEST(ServicesProgram, CommandLineMistakesAreRefused) {
    const auto& services = test::Services();
    EXPECT_EQ(services.RunCommand({"serve", "--port", "70000"}), 2);
    EXPECT_EQ(services.RunCommand({"register", "only-an-address@example.org"}), 2);
    EXPECT_EQ(services.RunCommand({"register", "x@example.org", "/nonexistent/key.qky"}), 1);
    EXPECT_EQ(services.RunCommand({"set-status", "never.registered@example.org", "2"}), 1);
    EXPECT_EQ(services.RunCommand({"unknown"}), 2);
}

TEST(ServicesProgram, MailShowTakesPlainMessageIdsOnly) {
    const auto& services = test::Services();
    const std::string address = "mail.show@example.org";
    services::CMailboxes mailboxes(services.StateFolder());
    ASSERT_TRUE(mailboxes.Deliver(address, "Subject: Hello\r\n\r\nBody.\r\n"));
    const auto mails = mailboxes.List(address);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(services.RunCommand({"mail", "show", address, mails[0].id}), 0);

    // A link in the maildir under a message id's name, to the state database.
    CBigNumber128 hash;
    (void)ComputeAddressHash(address, &hash);
    uint8_t bytes[16];
    hash.WriteBytes(bytes);
    const std::filesystem::path maildir = services.StateFolder() / "mail" / HexText(bytes);
    // The target exists, so a refusal cannot be put down to a dangling link.
    std::filesystem::create_symlink(services.StateFolder() / "services.db",
                                    maildir / "new" / "1.link.vantrel");
    // Counted from the maildir's "new" folder, "../../../services.db" climbs past the maildir and
    // "mail" to the real database in the state folder.
    for (const char* id : {"../new/" /* a folder */, "..", ".", "../../../services.db",
                           "/etc/passwd", "1/../../../services.db", ".hidden", "1.link.vantrel"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(mailboxes.Read(address, id).has_value());
        EXPECT_EQ(services.RunCommand({"mail", "show", address, id}), 1);
    }
}

}  // namespace
}  // namespace vantrel
