#include "tests/support/LoopbackPoster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vantrel::test {

LoopbackPoster::LoopbackPoster(std::shared_ptr<std::vector<PostRecord>> log)
    : m_log(std::move(log)) {}

Result LoopbackPoster::SetUrl(const std::string& url) {
    m_url = url;
    std::string rest = url.rfind("http://", 0) == 0 ? url.substr(7) : url;
    const size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    m_path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = host.find(':');
    m_port = colon == std::string::npos ? 80 : std::atoi(host.c_str() + colon + 1);
    m_host = host.substr(0, colon);
    return S_OK;
}

Result LoopbackPoster::Post(const char* data, int length, std::string& reply, unsigned capacity) {
    PostRecord record{m_url, m_headers, std::string(data, static_cast<size_t>(length)), {}};
    if (editBody) {
        editBody(record.body);
    }
    if (cannedReply) {
        reply = *cannedReply;
    } else {
        std::string request = "POST " + m_path + " HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: VANTREL\r\n";
        for (const auto& header : m_headers) {
            request += header + "\r\n";
        }
        request += "Content-Length: " + std::to_string(record.body.size()) +
                   "\r\nConnection: Keep-Alive\r\n\r\n" + record.body + "\r\n\r\n";
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        ::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
        if (sock < 0 || ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (sock >= 0) ::close(sock);
            return kServiceNotConnected;
        }
        size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        std::string answer;
        char buffer[4096];
        for (;;) {
            pollfd fd{sock, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0) break;
            const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        ::close(sock);
        const size_t end = answer.find("\r\n\r\n");
        if (answer.rfind("HTTP/1.1 200", 0) != 0 || end == std::string::npos) {
            return kServiceBadReply;
        }
        reply = answer.substr(end + 4);
    }
    if (editReply) {
        editReply(reply);
    }
    if (reply.size() > capacity) {
        reply.resize(capacity);
    }
    record.reply = reply;
    if (m_log) {
        m_log->push_back(record);
    }
    return S_OK;
}

UseLoopbackPoster::UseLoopbackPoster(std::function<void(LoopbackPoster&)> configure)
    : m_log(std::make_shared<std::vector<PostRecord>>()), m_previous(GetServicePosterFactory()) {
    auto log = m_log;
    SetServicePosterFactory([log, configure]() -> std::unique_ptr<IServicePoster> {
        auto poster = std::make_unique<LoopbackPoster>(log);
        if (configure) {
            configure(*poster);
        }
        return poster;
    });
}

UseLoopbackPoster::~UseLoopbackPoster() {
    SetServicePosterFactory(m_previous);
}

}  // namespace vantrel::test
