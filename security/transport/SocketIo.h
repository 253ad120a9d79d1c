// Socket helpers shared by the HTTP and SMTP clients: a TCP connect with a
// time-out, waits bounded by a deadline that also watch a cancel flag, and
// sends that never raise SIGPIPE. Waits sleep in poll(); the cancel flag is
// looked at every kCancelSliceMs, so a cancel ends a wait within that time.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel::net {

using Clock = std::chrono::steady_clock;

inline constexpr int kCancelSliceMs = 25;

enum class IoStatus {
    Ok,
    Timeout,    // the deadline passed
    Cancelled,  // the cancel flag was set
    Closed,     // the peer closed the connection (receive only)
    Failed,     // a socket error; errno-style code in the error argument
    NotFound,   // connect: the host name has no IPv4 address
};

// A socket that closes itself.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : fd_(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release();
    void Close();

private:
    int fd_ = -1;
};

// Resolves `host` (a name or a dotted IPv4 address) and connects a
// non-blocking TCP socket to the first address that answers before the
// deadline. NotFound when the name has no address; Failed with the socket
// error; Timeout; Cancelled.
IoStatus ConnectTcp(const std::string& host, uint16_t port, Clock::time_point deadline,
                    const std::atomic<bool>* cancel, Socket& out, int& error);

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT).
IoStatus WaitReady(int fd, short events, Clock::time_point deadline,
                   const std::atomic<bool>* cancel, int& error);

// Sends all `size` bytes (MSG_NOSIGNAL), waiting while the socket is full.
IoStatus SendAll(int fd, const void* data, size_t size, Clock::time_point deadline,
                 const std::atomic<bool>* cancel, int& error);

// Receives what is there, up to `size` bytes, waiting for at least one byte.
// Ok with received > 0; Closed at the peer's end of stream.
IoStatus ReceiveSome(int fd, void* data, size_t size, Clock::time_point deadline,
                     const std::atomic<bool>* cancel, size_t& received, int& error);

// Bytes written to `fd` that the peer has not acknowledged yet (the kernel's
// send queue); 0 when the kernel cannot tell.
size_t UnacknowledgedBytes(int fd);

// Waits until the peer has acknowledged every byte written to `fd`, so that
// a wait for its answer starts when it has the whole request. Ok then, or as
// soon as the peer has something to say (or has closed); Timeout when the
// queue has not shrunk for `stallMs`; Cancelled.
IoStatus WaitAcknowledged(int fd, int stallMs, const std::atomic<bool>* cancel);

// The TCP port of a service from the services database, else `fallback`.
uint16_t ServicePort(const char* service, uint16_t fallback);

}  // namespace vantrel::net
