#include "tests/security/transport/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vantrel::test {
namespace {

size_t ContentLength(const std::string& head) {
    std::string lower;
    for (char c : head)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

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

ScriptedServer::ScriptedServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0) {
        throw std::runtime_error("scripted server: cannot listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    script_.reply = Reply200("ok");
    thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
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
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nContent-Type: text/plain\r\n\r\n" + body;
}

bool ScriptedServer::Sleep(int ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (stop_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stop_;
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
        Handle(fd);
        ::close(fd);
    }
}

void ScriptedServer::Handle(int fd) {
    std::string request;
    size_t need = std::string::npos;
    char buffer[65536];
    // Reads the head, then the announced body; then takes what follows at once.
    for (;;) {
        int wait = request.size() >= need ? 20 : 2000;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0)
            break;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            need = end + 4 + ContentLength(request.substr(0, end + 2));
        }
    }
    ServerScript script;
    {
        std::lock_guard guard(lock_);
        lastRequest_ = request;
        size_t end = request.find("\r\n\r\n");
        lastBody_ = end == std::string::npos
                        ? std::string()
                        : request.substr(end + 4, ContentLength(request.substr(0, end + 2)));
        script = script_;
    }
    if (script.delayMs > 0 && !Sleep(script.delayMs))
        return;
    if (!SendAll(fd, script.reply))
        return;
    for (size_t i = 0; i < script.repeat && !script.body.empty(); ++i) {
        if (!SendAll(fd, script.body))
            return;
    }
    if (script.hold) {
        // Until the client gives up and closes, or the server stops.
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
}

}  // namespace vantrel::test
