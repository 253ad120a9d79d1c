/*
 * Drives the socket helpers against real sockets, with no mock in between. Connects go to the
 * loopback address and to a name that cannot resolve; waits and transfers use non-blocking socket
 * pairs, so the helpers must do their own waiting. Each call gets an absolute deadline from In and
 * reports an IoStatus, with the system error in a separate variable.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "security/transport/SocketIo.h"
#include "tests/security/transport/ScriptedServer.h"
#include "tests/security/transport/TransportTestSupport.h"

namespace vantrel::net {
namespace {

using Ms = std::chrono::milliseconds;

Clock::time_point In(int ms) {
    return Clock::now() + Ms(ms);
}

TEST(SocketIo, ConnectFailuresAreToldApart) {
    Socket s;
    int error = 0;
    // FreeLoopbackPort has bound and released this port, so the connect is refused at once, well
    // within the two seconds, and must not be reported as a timeout.
    EXPECT_EQ(ConnectTcp("127.0.0.1", test::FreeLoopbackPort(), In(2000), nullptr, s, error),
              IoStatus::Failed);
    EXPECT_EQ(error, ECONNREFUSED);
    // The .invalid top-level domain is reserved and never resolves, so this fails in the name
    // lookup, before any connect.
    EXPECT_EQ(ConnectTcp("no-such-host.invalid", 80, In(2000), nullptr, s, error),
              IoStatus::NotFound);
    std::atomic<bool> cancel{true};
    // The flag is set before the call, so the result must not depend on whether something listens
    // on port 80.
    EXPECT_EQ(ConnectTcp("127.0.0.1", 80, In(2000), &cancel, s, error), IoStatus::Cancelled);
    EXPECT_FALSE(s.IsOpen());
}

TEST(SocketIo, AWaitEndsAtItsDeadlineOrSoonAfterACancel) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    Socket a(pair[0]), b(pair[1]);
    int error = 0;
    auto start = Clock::now();
    EXPECT_EQ(WaitReady(a.Fd(), POLLIN, In(150), nullptr, error), IoStatus::Timeout);
    EXPECT_GE(Clock::now() - start, Ms(150));

    std::atomic<bool> cancel{false};
    test::CancelLater canceller(cancel, Ms(100));
    EXPECT_EQ(WaitReady(a.Fd(), POLLIN, In(5000), &cancel, error), IoStatus::Cancelled);
    // Taken before Join, so the time spent joining the helper thread doesn't count against the
    // limit.
    auto ended = Clock::now();
    canceller.Join();
    EXPECT_LT(ended - canceller.SetAt(),
              Ms(kCancelSliceMs * 16));  // a few slices, with room for a loaded machine
}

TEST(SocketIo, SendingToAClosedPeerFailsWithoutASignal) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    Socket a(pair[0]), b(pair[1]);
    char bytes[2] = {};
    size_t got = 0;
    int error = 0;
    ASSERT_EQ(SendAll(a.Fd(), "hi", 2, In(1000), nullptr, error), IoStatus::Ok);
    ASSERT_EQ(ReceiveSome(b.Fd(), bytes, 2, In(1000), nullptr, got, error), IoStatus::Ok);
    EXPECT_EQ(got, 2u);
    b.Close();
    // The exchange above showed that the pair works, so the failure here comes from the closed end
    // alone.
    std::string block(1 << 20, 'z');
    EXPECT_EQ(SendAll(a.Fd(), block.data(), block.size(), In(1000), nullptr, error),
              IoStatus::Failed);  // SIGPIPE would have ended the test program
    EXPECT_EQ(error, EPIPE);
    EXPECT_EQ(ReceiveSome(a.Fd(), bytes, 1, In(1000), nullptr, got, error), IoStatus::Closed);
}

}  // namespace
}  // namespace vantrel::net
