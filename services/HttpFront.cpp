#include "services/HttpFront.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "security/exchange/KeyRegistration.h"
#include "services/Handoff.h"
#include "services/MailRelay.h"
#include "services/ServiceHandlers.h"

namespace vantrel::services {
namespace {

constexpr int kReadTimeoutMs = 5000;
// Large enough for a relayed mail with its attachment.
constexpr size_t kMaxRequestBody = 96 * 1024 * 1024;

// A socket stream that reads from the socket through a buffer (the request
// head is read a byte at a time, which must not cost a system call each)
// and keeps everything written, so that the whole answer leaves in one send.
class CollectingStream : public httplib::Stream {
public:
    explicit CollectingStream(int sock) : m_sock(sock) {}

    bool is_readable() const override {
        if (m_inNext < m_inEnd) {
            return true;
        }
        pollfd fd{m_sock, POLLIN, 0};
        return ::poll(&fd, 1, kReadTimeoutMs) > 0;
    }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        if (m_inNext == m_inEnd) {
            if (!is_readable()) {
                return -1;
            }
            const ssize_t n = ::recv(m_sock, m_in, sizeof m_in, 0);
            if (n <= 0) {
                return n;
            }
            m_inNext = 0;
            m_inEnd = static_cast<size_t>(n);
        }
        const size_t taken = std::min(size, m_inEnd - m_inNext);
        std::memcpy(ptr, m_in + m_inNext, taken);
        m_inNext += taken;
        return static_cast<ssize_t>(taken);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return m_sock; }

    // Sends what was written (one send while the socket takes it all) and
    // closes the connection after the peer's last bytes were drained, so
    // that unread bytes never turn the close into a reset.
    void SendAndClose() {
        size_t sent = 0;
        while (sent < m_out.size()) {
            const ssize_t n = ::send(m_sock, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        ::shutdown(m_sock, SHUT_WR);
        char drain[512];
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            pollfd fd{m_sock, POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) {
                continue;
            }
            if (::recv(m_sock, drain, sizeof drain, 0) <= 0) {
                break;
            }
        }
        ::close(m_sock);
    }

private:
    int m_sock;
    std::string m_out;
    char m_in[16384];
    size_t m_inNext = 0;
    size_t m_inEnd = 0;
};

std::string DecodeFormText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (std::vector<uint8_t> byte;
                   text[i] == '%' && i + 2 < text.size() && ParseHexText(text.substr(i + 1, 2), byte)) {
            out += static_cast<char>(byte[0]);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The fields of a form body ("a=1&b=2"); line ends and blanks around the
// body are ignored.
std::map<std::string, std::string> ParseFormFields(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n' || body.back() == ' ')) {
        body.remove_suffix(1);
    }
    while (!body.empty()) {
        const size_t end = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, end);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            fields[DecodeFormText(pair.substr(0, eq))] = DecodeFormText(pair.substr(eq + 1));
        }
        body.remove_prefix(std::min(end + 1, body.size()));
    }
    return fields;
}

class OneWriteServer : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override {
        CollectingStream stream(sock);
        bool closed = true;
        const bool ok = process_request(stream, true, closed, [](httplib::Request&) {});
        stream.SendAndClose();
        return ok;
    }
};

void SetPickupAnswer(httplib::Response& res, const PickupAnswer& answer) {
    res.status = answer.status;
    // The pages load nothing and run nothing; a file is only ever saved.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    if (!answer.fileName.empty()) {
        res.set_header("Content-Disposition",
                       "attachment; filename=\"" + answer.fileName + "\"");
    }
    res.set_content(answer.body, answer.contentType);
}

void AddPickupRoutes(httplib::Server& server, CHandoffService& handoff) {
    server.Get(R"(/pickup/([0-9a-f]{1,64}))",
               [&handoff](const httplib::Request& req, httplib::Response& res) {
                   SetPickupAnswer(res, handoff.Form(req.matches[1].str()));
               });
    server.Post(R"(/pickup/([0-9a-f]{1,64}))",
                [&handoff](const httplib::Request& req, httplib::Response& res) {
                    const auto fields = ParseFormFields(req.body);
                    const auto code = fields.find("code");
                    SetPickupAnswer(res, handoff.Open(req.matches[1].str(),
                                                      code == fields.end() ? "" : code->second));
                });
    server.Post(R"(/pickup/([0-9a-f]{1,64})/file/([0-9]{1,6}))",
                [&handoff](const httplib::Request& req, httplib::Response& res) {
                    const auto fields = ParseFormFields(req.body);
                    const auto code = fields.find("code");
                    SetPickupAnswer(res, handoff.Download(req.matches[1].str(),
                                                          code == fields.end() ? "" : code->second,
                                                          req.matches[2].str()));
                });
}

}  // namespace

struct CHttpFront::Impl {
    explicit Impl(CServiceHandlers& h) : handlers(h) {}
    CServiceHandlers& handlers;
    OneWriteServer server;
};

CHttpFront::CHttpFront(CServiceHandlers& handlers, CMailRelay* relay, CHandoffService* handoff)
    : m_impl(std::make_unique<Impl>(handlers)) {
    auto& server = m_impl->server;
    auto& h = m_impl->handlers;
    server.set_payload_max_length(kMaxRequestBody);
    server.set_keep_alive_max_count(1);
    server.Post("/qel", [&h](const httplib::Request& req, httplib::Response& res) {
        res.set_content(h.HandleSignatureServer(req.body), "text/plain");
    });
    server.Post("/certmail", [&h](const httplib::Request& req, httplib::Response& res) {
        res.set_content(h.HandleCertifiedMail(req.body), "text/plain");
    });
    server.Post("/register", [&h](const httplib::Request& req, httplib::Response& res) {
        std::map<std::string, std::string> fields = ParseFormFields(req.body);
        // Always 200: the answer's text says whether the key was taken.
        const std::string error = h.HandleRegister(fields);
        res.set_content(error.empty() ? std::string("registered\n") : error + "\n", "text/plain");
    });
    if (relay != nullptr) {
        server.Post("/vantrel", [relay](const httplib::Request& req, httplib::Response& res) {
            const RelayAnswer answer = relay->Handle(
                [&req](std::string_view name) { return req.get_header_value(std::string(name)); },
                req.body);
            res.status = answer.status;
            res.set_content(answer.text, "text/plain");
        });
    }
    if (handoff != nullptr) {
        AddPickupRoutes(server, *handoff);
    }
    server.Get("/download", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><title>Vantrel download</title></head><body>"
            "<h1>Vantrel</h1><p>This deployment runs the newest Vantrel.</p></body></html>",
            "text/html");
    });
}

CHttpFront::~CHttpFront() = default;

int CHttpFront::Bind(int port) {
    if (port == 0) {
        return m_impl->server.bind_to_any_port("127.0.0.1");
    }
    return m_impl->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool CHttpFront::Run() {
    return m_impl->server.listen_after_bind();
}

void CHttpFront::Stop() {
    m_impl->server.stop();
}

bool CHttpFront::IsRunning() const {
    return m_impl->server.is_running();
}

}  // namespace vantrel::services
