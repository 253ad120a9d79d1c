/*
 * Connects, sends and receives over non-blocking TCP sockets. Sending and receiving try the system
 * call first, go to WaitReady only when it would block, and then try again. Deadlines are absolute
 * points on the steady clock, so the retries within one call share a single time budget. The
 * cancel pointer may be null, and the error argument has meaning only beside a Failed or NotFound
 * result.
 */
#include "security/transport/SocketIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantrel::net {

// Closes the descriptor held so far before taking the other. Without the self test, a move onto
// itself would close the socket.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// The caller must now close the descriptor; the -1 left behind turns this object's own Close into
// a no-op.
int Socket::Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

namespace {

bool IsCancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// Rounded up, so a wait never ends before its deadline; 0 once it passed.
int MillisecondsLeft(Clock::time_point deadline) {
    // With 0.2 ms left this gives 1, not the 0 that WaitReady takes for a time-out. The upper
    // clamp, about 12 days, keeps the cast within int; WaitReady loops, so a later deadline still
    // holds.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1 << 30));
}

}  // namespace

IoStatus WaitReady(int fd, short events, Clock::time_point deadline,
                   const std::atomic<bool>* cancel, int& error) {
    for (;;) {
        if (IsCancelled(cancel))
            return IoStatus::Cancelled;
        // Worked out anew on each pass, so interrupted polls do not stretch the wait. With a
        // cancel flag and 60 ms left, the polls last 25, 25 and about 10 ms.
        int left = MillisecondsLeft(deadline);
        if (left == 0)
            return IoStatus::Timeout;
        int slice = cancel != nullptr ? std::min(left, kCancelSliceMs) : left;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, slice);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return IoStatus::Failed;
        }
        if (n > 0)
            return IoStatus::Ok;  // errors and hang-ups show in the next call
    }
}

size_t UnacknowledgedBytes(int fd) {
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<size_t>(queued);
}

// The stall clock restarts when the queue falls below its lowest count so far. With stallMs 5000
// and a single drop after 4 s, Timeout comes no sooner than 9 s after the start.
IoStatus WaitAcknowledged(int fd, int stallMs, const std::atomic<bool>* cancel) {
    size_t last = UnacknowledgedBytes(fd);
    Clock::time_point movedAt = Clock::now();
    while (last != 0) {
        if (IsCancelled(cancel))
            return IoStatus::Cancelled;
        pollfd p{fd, POLLIN, 0};
        // poll cannot report a shrinking queue, so the count is sampled after each slice, even
        // without a cancel flag.
        int n = ::poll(&p, 1, kCancelSliceMs);
        if (n > 0 || (n < 0 && errno != EINTR))
            return IoStatus::Ok;  // the answer (or the error) is read next
        const size_t queued = UnacknowledgedBytes(fd);
        const Clock::time_point now = Clock::now();
        if (queued < last) {
            last = queued;
            movedAt = now;
        } else if (now - movedAt >= std::chrono::milliseconds(stallMs)) {
            return IoStatus::Timeout;
        }
    }
    return IoStatus::Ok;
}

// Tries the addresses in turn under one deadline and replaces `out` only on success. With
// NotFound, `error` holds the getaddrinfo result, not an errno value.
IoStatus ConnectTcp(const std::string& host, uint16_t port, Clock::time_point deadline,
                    const std::atomic<bool>* cancel, Socket& out, int& error) {
    error = 0;
    if (IsCancelled(cancel))
        return IoStatus::Cancelled;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // A dotted address needs no name service.
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1)
        hints.ai_flags |= AI_NUMERICHOST;
    hints.ai_flags |= AI_NUMERICSERV;
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) {
        error = rc;
        return IoStatus::NotFound;
    }
    // The paths that go on to the next address leave Failed here, so running out of addresses
    // returns Failed with the last error.
    IoStatus last = IoStatus::Failed;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Closes itself when the loop moves on. SOCK_NONBLOCK makes connect return EINPROGRESS
        // instead of blocking past the deadline.
        Socket s(
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!s.IsOpen()) {
            error = errno;
            continue;
        }
        int one = 1;
        ::setsockopt(s.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(s.Fd(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                error = errno;
                last = IoStatus::Failed;
                continue;
            }
            last = WaitReady(s.Fd(), POLLOUT, deadline, cancel, error);
            if (last != IoStatus::Ok) {
                if (last == IoStatus::Failed)
                    continue;
                break;  // time-out or cancel ends the attempt
            }
            // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(s.Fd(), SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                error = soError;
                last = IoStatus::Failed;
                continue;
            }
        }
        out = std::move(s);
        last = IoStatus::Ok;
        break;
    }
    ::freeaddrinfo(found);
    return last;
}

// The deadline counts only while the socket is full. After a result other than Ok, part of the
// data may be on its way and the amount is not reported, so the caller cannot resume the message.
IoStatus SendAll(int fd, const void* data, size_t size, Clock::time_point deadline,
                 const std::atomic<bool>* cancel, int& error) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (IsCancelled(cancel))
            return IoStatus::Cancelled;
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            IoStatus w = WaitReady(fd, POLLOUT, deadline, cancel, error);
            if (w != IoStatus::Ok)
                return w;
            continue;
        }
        error = n < 0 ? errno : EPIPE;
        return IoStatus::Failed;
    }
    return IoStatus::Ok;
}

// Bytes already queued are returned even after the deadline. `size` must be above 0, because a
// zero-length recv also returns 0 and would read as Closed.
IoStatus ReceiveSome(int fd, void* data, size_t size, Clock::time_point deadline,
                     const std::atomic<bool>* cancel, size_t& received, int& error) {
    received = 0;
    for (;;) {
        if (IsCancelled(cancel))
            return IoStatus::Cancelled;
        ssize_t n = ::recv(fd, data, size, 0);
        if (n > 0) {
            received = static_cast<size_t>(n);
            return IoStatus::Ok;
        }
        if (n == 0)
            return IoStatus::Closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            IoStatus w = WaitReady(fd, POLLIN, deadline, cancel, error);
            if (w != IoStatus::Ok)
                return w;
            continue;
        }
        error = errno;
        return IoStatus::Failed;
    }
}

uint16_t ServicePort(const char* service, uint16_t fallback) {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (::getservbyname_r(service, "tcp", &entry, buffer, sizeof buffer, &found) == 0 &&
        found != nullptr) {
        // s_port is in network byte order: on a little-endian machine port 25 is stored as 6400,
        // and ntohs turns it back.
        return ntohs(static_cast<uint16_t>(found->s_port));
    }
    return fallback;
}

}  // namespace vantrel::net
