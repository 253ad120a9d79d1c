// A loopback SMTP sink for the benches: it answers every command and reads
// each mail to its "." line, keeping nothing; in raw mode it reads one mail's
// bytes without a dialogue and answers "k", for the raw-write references.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::bench {

// A loopback SMTP sink that answers every command and reads the mail to its
// "." line; in raw mode it reads a count of bytes and answers "k".
class LoopbackSmtpSink {
public:
    LoopbackSmtpSink() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackSmtpSink() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    uint16_t Port() const { return port_; }
    // The next connection is raw: the mail is read, then "k" is sent.
    void ExpectRaw(size_t bytes) { raw_ = bytes; }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            const size_t raw = raw_.exchange(0);
            raw ? ServeRaw(fd) : ServeSmtp(fd);
            ::close(fd);
        }
    }
    static void Say(int fd, const char* text) { ::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }
    // Reads the mail to its "." line, as the SMTP sink reads DATA, then "k".
    static void ServeRaw(int fd) {
        std::vector<char> buffer(1 << 16);
        std::string pending = "\r\n";
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            pending.append(buffer.data(), static_cast<size_t>(n));
            if (pending.find("\r\n.\r\n") != std::string::npos)
                break;
            if (pending.size() > 4)
                pending.erase(0, pending.size() - 4);
        }
        Say(fd, "k");
    }
    static void ServeSmtp(int fd) {
        Say(fd, "220 sink\r\n");
        std::vector<char> buffer(1 << 16);
        std::string pending;  // commands, or the last bytes of the mail so far
        bool data = false;
        for (;;) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0)
                return;
            pending.append(buffer.data(), static_cast<size_t>(n));
            for (;;) {
                if (data) {
                    const size_t end = pending.find("\r\n.\r\n");
                    if (end == std::string::npos) {
                        // Keep only what could start the end line.
                        if (pending.size() > 4)
                            pending.erase(0, pending.size() - 4);
                        break;
                    }
                    pending.erase(0, end + 5);
                    data = false;
                    Say(fd, "250 queued\r\n");
                    continue;
                }
                const size_t end = pending.find("\r\n");
                if (end == std::string::npos)
                    break;
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                if (line.rfind("DATA", 0) == 0) {
                    data = true;
                    pending.insert(0, "\r\n");
                    Say(fd, "354 go\r\n");
                } else if (line.rfind("QUIT", 0) == 0) {
                    Say(fd, "221 bye\r\n");
                    return;
                } else {
                    Say(fd, "250 ok\r\n");
                }
            }
        }
    }
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> raw_{0};
    std::thread thread_;
};

}  // namespace vantrel::bench
