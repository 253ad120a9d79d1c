/*
 * One detached thread accepts loopback connections one after another and answers each with a reply
 * kept under a mutex. The first LoopbackPeerPort call starts it. Set the reply before the client
 * connects, because it is copied as soon as the connection is accepted.
 */
#include "fuzz/LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::fuzz {
namespace {

std::mutex g_mutex;
std::vector<uint8_t> g_reply;

void Serve(int listener) {
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::vector<uint8_t> reply;
        {
            std::lock_guard lock(g_mutex);
            // Copied so that sending happens without the lock and a new reply cannot mix into one
            // under way.
            reply = g_reply;
        }
        size_t sent = 0;
        while (sent < reply.size()) {
            // MSG_NOSIGNAL turns a client that has hung up into an error instead of a fatal
            // SIGPIPE.
            const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
    }
}

uint16_t StartPeer() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return 0;
    }
    // The port stays 0, so the system picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return 0;
    }
    std::thread(Serve, listener).detach();
    return ntohs(address.sin_port);
}

}  // namespace

uint16_t LoopbackPeerPort() {
    // A failed start is kept too: later calls return 0 without trying again.
    static const uint16_t port = StartPeer();
    return port;
}

void SetLoopbackReply(std::span<const uint8_t> bytes) {
    std::lock_guard lock(g_mutex);
    g_reply.assign(bytes.begin(), bytes.end());
}

}  // namespace vantrel::fuzz
