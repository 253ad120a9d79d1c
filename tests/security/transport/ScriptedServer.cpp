/*
 * Runs a small HTTP server on a loopback port that answers each connection from a script, and
 * offers helpers to find ports, wait for peers and stop them. One thread accepts connections and
 * starts a worker for each; the worker copies the script, reads the request, records it and sends
 * the reply with the delays, cuts and repeats asked for. The script, the recorded request and the
 * list of workers share one lock. A stop flag, looked at between short waits, lets the threads end
 * when the server is destroyed.
 */
#include "tests/security/transport/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vantrel::test {
namespace {

// Takes the head with the line break of its last header. The search includes the preceding line
// break, so a header that merely ends in this name does not match. A missing or non-numeric value
// counts as 0.
size_t ContentLength(const std::string& head) {
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    // 17 is the length of the searched text, two bytes of line break and 15 of name and colon;
    // strtoul skips the blank after it.
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Binding to port 0 lets the kernel choose, and getsockname tells which port it was. The socket is
// closed again, so the number is free but not reserved.
uint16_t FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool LoopbackAccepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Waits 25 ms after each failed try, so 40 tries take about a second. A successful probe is a real
// connection that the peer sees open and close.
bool WaitUntilAccepts(uint16_t port, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (LoopbackAccepts(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void StopSpawnedPeer(pid_t pid, const std::filesystem::path& folder) {
    // kill treats 0 and negative numbers as process groups, so such a pid must not get through.
    if (pid > 0) {
        // A peer that still holds a client's connection may take its time
        // over SIGTERM (tinyproxy waits for its children): give it two
        // seconds, then end it, so a test program never hangs at exit.
        ::kill(pid, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {
            // With WNOHANG waitpid returns 0 while the peer still runs, and its pid once it has
            // ended and been reaped.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    // Comes after the peer has ended, so it no longer writes into the folder while it is removed.
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Returns a descriptor the caller must close, or -1; port is written on success alone.
int ListenOnLoopback(int backlog, uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

ScriptedServer::ScriptedServer() {
    listenFd_ = ListenOnLoopback(16, port_);
    if (listenFd_ < 0) {
        throw std::runtime_error("scripted server: cannot listen");
    }
    // Set before the thread starts, so no lock is needed here.
    script_.reply = Reply200("ok");
    thread_ = std::thread([this] { Serve(); });
}

// The order matters. The accept thread is joined first, after which workers_ can no longer grow
// and is walked without the lock. The listening socket is closed last, so its number cannot be
// reused while Serve still polls it. A worker waiting for request bytes may hold this up for its
// 2000 ms.
ScriptedServer::~ScriptedServer() {
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listenFd_);
}

std::string ScriptedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedServer::SetScript(ServerScript script) {
    std::lock_guard guard(lock_);
    script_ = std::move(script);
}

std::string ScriptedServer::LastRequest() const {
    std::lock_guard guard(lock_);
    return lastRequest_;
}

std::string ScriptedServer::LastBody() const {
    std::lock_guard guard(lock_);
    return lastBody_;
}

std::string ScriptedServer::Reply200(const std::string& body) {
    // Handle serves one request per connection, so the reply announces the close.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// Returns true when the full time has passed, false when the server stops or the client has gone.
// Each poll lasts 10 ms at most, so a stop is noticed quickly.
bool ScriptedServer::Sleep(int ms, int fd) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stop_)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return true;
        // The client's end of stream (or a reset) ends the wait; bytes it
        // still sends are left unread.
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 10))) > 0 &&
            (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            return false;
        }
    }
}

void ScriptedServer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        // Held while the worker is added; the new thread's first lock in Handle waits until that
        // is done.
        std::lock_guard guard(lock_);
        workers_.emplace_back([this, fd] {
            Handle(fd);
            ::close(fd);
        });
    }
}

void ScriptedServer::Handle(int fd) {
    ServerScript script;
    {
        std::lock_guard guard(lock_);
        // A copy, so a later SetScript affects new connections and not this one.
        script = script_;
    }
    std::string request;
    // npos means the head is not complete yet; no request reaches that size, so the long wait
    // applies until the blank line is found.
    size_t need = std::string::npos;
    char buffer[65536];
    const auto start = std::chrono::steady_clock::now();
    // Reads the head, then the announced body; then takes what follows at once.
    for (;;) {
        int wait = request.size() >= need ? 20 : 2000;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0)
            break;
        size_t take = sizeof buffer;
        // At 1000 bytes per second a read takes at most 20 bytes, and after 500 bytes the next is
        // due 500 ms from the start. The minimum of 1 matters for rates below 50, where a read of
        // 0 bytes would look like the end of the stream.
        if (script.readBytesPerSecond > 0) {
            // At most what the rate allows so far, a small read at a time.
            take = std::min<size_t>(take, std::max<size_t>(script.readBytesPerSecond / 50, 1));
            const auto due = start + std::chrono::microseconds(request.size() * 1000000 /
                                                               script.readBytesPerSecond);
            if (due > std::chrono::steady_clock::now() &&
                !Sleep(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            due - std::chrono::steady_clock::now())
                                            .count()),
                       fd)) {
                return;
            }
        }
        ssize_t n = ::recv(fd, buffer, take, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            // With the blank line found at 96 and a Content-Length of 7, need is 96 + 4 + 7 = 107.
            need = end + 4 + ContentLength(request.substr(0, end + 2));
        }
    }
    {
        std::lock_guard guard(lock_);
        // Recorded before any reply byte leaves, so a client that has its answer finds its own
        // request here. lastRequest_ keeps all bytes read, lastBody_ at most the announced length.
        lastRequest_ = request;
        size_t end = request.find("\r\n\r\n");
        lastBody_ = end == std::string::npos
                        ? std::string()
                        : request.substr(end + 4, ContentLength(request.substr(0, end + 2)));
    }
    if (script.delayMs > 0 && !Sleep(script.delayMs, fd))
        return;
    if (script.cutAt < script.reply.size()) {
        // Each part leaves in a segment of its own.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The pause lets the first part go out before the second is handed over. A cutAt of 0
        // sends nothing first and merely delays the reply.
        if (!SendAll(fd, script.reply.substr(0, script.cutAt)) || !Sleep(10, fd) ||
            !SendAll(fd, script.reply.substr(script.cutAt))) {
            return;
        }
    } else if (!SendAll(fd, script.reply)) {
        return;
    }
    // These bytes follow the reply as they are; a Content-Length that covers them has to be in the
    // script's reply.
    for (size_t i = 0; i < script.repeat && !script.body.empty(); ++i) {
        if (!SendAll(fd, script.body))
            return;
    }
    if (script.hold) {
        // Until the client gives up and closes, or the server stops.
        while (!stop_) {
            // Bytes that still arrive are read and dropped; a result of 0 or less means the client
            // closed or failed.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
}

}  // namespace vantrel::test
