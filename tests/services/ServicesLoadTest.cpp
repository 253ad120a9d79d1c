// Slow and greedy clients against the running stand-in: each holds a worker
// for a bounded time only, one peer never holds them all, and everyone else
// is served meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "security/exchange/SmallTransactions.h"
#include "services/HttpFront.h"
#include "tests/support/ServicesFixture.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

// A connection to the stand-in from `source`, a loopback address (one
// other than 127.0.0.1, where the program's client connects from, is seen by
// the server as another peer).
platform::UniqueFd Connect(const char* source) {
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(test::Services().Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        return platform::UniqueFd();
    }
    return fd;
}

// How many of `fds` the server has closed (read to their end) by `until`;
// returns as soon as all are.
size_t ClosedBy(const std::vector<platform::UniqueFd>& fds, Clock::time_point until) {
    std::vector<bool> closed(fds.size(), false);
    size_t count = 0;
    while (count < fds.size() && Clock::now() < until) {
        std::vector<pollfd> waiting;
        std::vector<size_t> index;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!closed[i]) {
                waiting.push_back({fds[i].get(), POLLIN, 0});
                index.push_back(i);
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (::poll(waiting.data(), waiting.size(),
                   static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) {
            continue;
        }
        for (size_t k = 0; k < waiting.size(); ++k) {
            if (waiting[k].revents == 0)
                continue;
            char bytes[512];
            ssize_t n;
            while ((n = ::recv(waiting[k].fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed[index[k]] = true;
                ++count;
            }
        }
    }
    return count;
}

class ServicesLoad : public testing::Test {
protected:
    void SetUp() override { test::Services().InstallClientSettings(); }

    static void ExpectServed() {
        CDownloadSiteTransaction download;
        EXPECT_EQ(download.Execute(), S_OK);
    }
};

TEST_F(ServicesLoad, FortySlowClientsStallNoOneAndAreCutAtTheirDeadline) {
    std::vector<platform::UniqueFd> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(Connect("127.0.0.1"));
        ASSERT_TRUE(slow.back()) << i;
    }
    // Each sends its request head a byte a second, never ending it.
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        const std::string head = "POST /qel HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (size_t at = 0; dripping; ++at) {
            const char c = at < head.size() ? head[at] : 'x';
            for (const auto& fd : slow) {
                (void)::send(fd.get(), &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            for (int i = 0; i < 10 && dripping; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    });
    for (int i = 0; i < 5; ++i) {
        ExpectServed();
    }
    const size_t closed =
        ClosedBy(slow, Clock::now() + std::chrono::seconds(services::kHeadAllowanceSeconds + 20));
    dripping = false;
    drip.join();
    EXPECT_EQ(closed, slow.size());
}

TEST_F(ServicesLoad, OnePeerHoldsAtMostItsShareOfConnections) {
    constexpr int kBeyond = 16;
    std::vector<platform::UniqueFd> greedy;
    for (int i = 0; i < services::kConnectionsPerPeer + kBeyond; ++i) {
        greedy.push_back(Connect("127.0.0.3"));
        ASSERT_TRUE(greedy.back()) << i;
    }
    // The connections beyond the share are closed at once; the others wait
    // for their requests (far longer than this look).
    EXPECT_EQ(ClosedBy(greedy, Clock::now() + std::chrono::seconds(2)), size_t{kBeyond});
    ExpectServed();
}

}  // namespace
}  // namespace vantrel
