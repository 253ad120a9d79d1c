/*
 * Serves the HTTP routes on a loopback port, with its own accept loop and worker threads around
 * cpp-httplib's parser and router. Bind has to succeed before Run, which polls the listener and
 * queues admitted sockets for the workers. A worker reads one request through a CollectingStream,
 * lets the routes answer into memory, then sends the answer and closes the socket. The queue and
 * the per-peer counts are shared under one lock. Stop ends Run through a flag and a byte on a
 * pipe; nothing resets the flag, so a front runs once.
 */
#include "services/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/UniqueFd.h"
#include "security/exchange/KeyRegistration.h"
#include "services/Handoff.h"
#include "services/MailRelay.h"
#include "services/ServiceHandlers.h"

namespace vantrel::services {
namespace {

using Clock = std::chrono::steady_clock;

// Large enough for a relayed mail with its attachment.
constexpr size_t kMaxRequestBody = 96 * 1024 * 1024;
// How long a send of the answer may wait for the peer to take it.
constexpr int kSendTimeoutSeconds = 10;
// The longest single wait, so that a stop is noticed soon.
constexpr int kWaitSliceMs = 200;

// A socket stream that reads from the socket through a buffer (the request
// head is read a byte at a time, which must not cost a system call each)
// and keeps everything written, so that the whole answer leaves in one send.
// Reading ends at the request's deadline: the head's allowance from the
// connection's start, plus the time the bytes received so far may take at
// the least body rate.
class CollectingStream : public httplib::Stream {
public:
    // The request's clock starts here, when a worker takes the socket, so time spent in the queue
    // does not count. The stop flag is held by reference and has to outlive the stream.
    CollectingStream(int sock, const std::atomic<bool>& stopping)
        : m_sock(sock), m_stopping(stopping), m_start(Clock::now()) {}

    // Buffered bytes count as readable without asking the socket: after the buffer took the whole
    // request, a poll could wait for bytes that never come.
    bool is_readable() const override { return m_inNext < m_inEnd || WaitReadable(); }
    // Writes go to memory, so there is nothing to wait for.
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        // The socket is read again once the buffer is used up. If recv brings 300 bytes and the
        // parser asks for one, the other 299 are served from memory by later calls. The result is
        // -1 on a deadline, a stop or a failed poll, and 0 when the peer has closed.
        if (m_inNext == m_inEnd) {
            if (!WaitReadable()) {
                return -1;
            }
            const ssize_t n = ::recv(m_sock, m_in, sizeof m_in, 0);
            if (n <= 0) {
                return n;
            }
            // Counts what arrived, not what the parser consumed, because Deadline grows with the
            // bytes the peer has delivered.
            m_received += static_cast<size_t>(n);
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
    // Reports a fixed loopback address without asking the socket. The peer's real address is read
    // by PeerAddress at accept time and serves the connection counts.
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
        // A send may take just part of the answer: if 20000 of 50000 bytes go first, the next
        // round starts at offset 20000.
        size_t sent = 0;
        while (sent < m_out.size()) {
            const ssize_t n =
                ::send(m_sock, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
            // The send timeout set at accept also ends up here, so a peer that stops reading
            // cannot hold the worker in this loop for good.
            if (n <= 0) {
                break;
            }
            sent += static_cast<size_t>(n);
        }
        ::shutdown(m_sock, SHUT_WR);
        char drain[512];
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        // The drain is bounded to about half a second, as a peer may keep its side open or go on
        // sending. Each poll waits at most 100 ms, so the stop flag is looked at in between.
        while (Clock::now() < until && !m_stopping) {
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
    // Each kLeastBodyRate bytes received add 1000 ms to the head's allowance. A steady sender
    // keeps moving its deadline, while one that trickles bytes gains almost nothing and runs out
    // of time.
    Clock::time_point Deadline() const {
        return m_start + std::chrono::seconds(kHeadAllowanceSeconds) +
               std::chrono::milliseconds(m_received * 1000 / kLeastBodyRate);
    }
    bool WaitReadable() const {
        while (!m_stopping) {
            // The time left is worked out anew each round, since an interrupted or timed-out poll
            // has used some of it. With 450 ms left, the polls wait at most 200, 200 and then
            // about 50 ms.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(Deadline() - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd fd{m_sock, POLLIN, 0};
            const int ready =
                ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), kWaitSliceMs)));
            if (ready > 0) {
                return true;
            }
            // A signal merely interrupts the wait; other poll errors end the reading.
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    int m_sock;
    const std::atomic<bool>& m_stopping;
    Clock::time_point m_start;
    size_t m_received = 0;
    std::string m_out;
    // The bytes from m_inNext up to m_inEnd are received but not yet handed out; equal indexes
    // mean an empty buffer.
    char m_in[16384];
    size_t m_inNext = 0;
    size_t m_inEnd = 0;
};

// Undoes form encoding: "a%20b+c" becomes "a b c". A percent sign without two characters after it,
// or with two that ParseHexText refuses, is kept as it stands, so "100%" comes through unchanged.
std::string DecodeFormText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (std::vector<uint8_t> byte; text[i] == '%' && i + 2 < text.size() &&
                                              ParseHexText(text.substr(i + 1, 2), byte)) {
            out += static_cast<char>(byte[0]);
            // Skips the two digits; the loop's own step passes the percent sign.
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
        // The last pair has no "&" after it, so the search result is cut to the body's size. For
        // "a=1&b=2" the first end is 3 and four characters are removed, leaving "b=2".
        const size_t end = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, end);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos) {
            // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of a value.
            // A repeated name keeps its last value, and a pair without "=" is dropped.
            fields[DecodeFormText(pair.substr(0, eq))] = DecodeFormText(pair.substr(eq + 1));
        }
        body.remove_prefix(std::min(end + 1, body.size()));
    }
    return fields;
}

// cpp-httplib's request reading and routing, for the connections the front
// accepts itself.
class OneWriteServer : public httplib::Server {
public:
    // Reads one request from `sock`, answers it and closes the socket.
    void Serve(int sock, const std::atomic<bool>& stopping) {
        CollectingStream stream(sock, stopping);
        // The connection is treated as closing whatever the client asked for, so the flag the
        // library sets is not looked at again. Deriving from Server is what gives access to its
        // protected process_request.
        bool closed = true;
        (void)process_request(stream, true, closed, [](httplib::Request&) {});
        stream.SendAndClose();
    }
};

void SetPickupAnswer(httplib::Response& res, const PickupAnswer& answer) {
    res.status = answer.status;
    // The pages load nothing and run nothing; a file is only ever saved.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    // Keeps browsers from guessing another content type than the one declared.
    res.set_header("X-Content-Type-Options", "nosniff");
    // An opened message should not stay behind in a browser's or proxy's cache.
    res.set_header("Cache-Control", "no-store");
    // The page's address contains the message id, which a Referer header would pass on.
    res.set_header("Referrer-Policy", "no-referrer");
    // The name is placed between the quotes without escaping, so it must arrive free of quotes and
    // control characters.
    if (!answer.fileName.empty()) {
        res.set_header("Content-Disposition", "attachment; filename=\"" + answer.fileName + "\"");
    }
    res.set_content(answer.body, answer.contentType);
}

void AddPickupRoutes(httplib::Server& server, CHandoffService& handoff) {
    // The pattern has to match the whole path, in lower-case digits. It admits 1 to 64 of them, so
    // an id of the wrong length still reaches the hand-off service, which decides the answer.
    server.Get(R"(/pickup/([0-9a-f]{1,64}))",
               [&handoff](const httplib::Request& req, httplib::Response& res) {
                   SetPickupAnswer(res, handoff.Form(req.matches[1].str()));
               });
    server.Post(R"(/pickup/([0-9a-f]{1,64}))",
                [&handoff](const httplib::Request& req, httplib::Response& res) {
                    const auto fields = ParseFormFields(req.body);
                    const auto code = fields.find("code");
                    // A form without a code is passed on as an empty one, so the service answers
                    // that case too. The code travels in the POST body and thus stays out of the
                    // address.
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

// The port is left out, so that all connections from one host share one count. A family other than
// IPv4 or IPv6 gives an empty text.
std::string PeerAddress(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text,
                    sizeof text);
    } else if (peer.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text,
                    sizeof text);
    }
    return text;
}

}  // namespace

struct CHttpFront::Impl {
    explicit Impl(CServiceHandlers& h) : handlers(h) {
        // A failed pipe is remembered as -1, and Run then refuses to start, since Stop could not
        // wake its poll. Both ends are non-blocking, so the write in Stop never waits.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            wake[0] = wake[1] = -1;
        }
    }
    ~Impl() {
        for (int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Takes every connection waiting on the listener: queued for a worker,
    // or closed at once when its peer holds its share already.
    void AcceptWaiting() {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            // The listener is non-blocking, so accept4 fails once nobody is waiting, and that ends
            // the loop. On Linux the accepted socket does not inherit that mode and blocks, which
            // is why its sends need a timeout.
            const int sock = ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                                       SOCK_CLOEXEC);
            if (sock < 0) {
                // The listener stays readable while a connection waits, so without the pause Run's
                // poll would return at once and spin.
                if (errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors: give the workers a moment to free some.
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return;
            }
            const timeval sendTimeout{kSendTimeoutSeconds, 0};
            ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            std::string address = PeerAddress(peer);
            std::lock_guard guard(lock);
            // The count covers queued connections as well as those being served. Check and
            // increment happen under one lock, which the workers also take to lower the count.
            int& held = perPeer[address];
            if (held >= kConnectionsPerPeer) {
                ::close(sock);
                continue;
            }
            ++held;
            waiting.emplace_back(sock, std::move(address));
            queued.notify_one();
        }
    }

    void Work() {
        for (;;) {
            std::pair<int, std::string> next;
            {
                std::unique_lock guard(lock);
                // The condition is tested under the lock, so a notification sent before the wait
                // began is not lost.
                queued.wait(guard, [this] { return stopping || !waiting.empty(); });
                // A stop goes before queued work: sockets still waiting are left for Run to close.
                if (stopping) {
                    return;
                }
                next = std::move(waiting.front());
                waiting.pop_front();
            }
            // Serving happens without the lock, so a slow client does not hold up the accept loop
            // or the other workers.
            server.Serve(next.first, stopping);
            std::lock_guard guard(lock);
            // The peer's place is freed after the socket is closed. A count going from 2 to 1
            // stays in the map; from 1 to 0 it is erased, so the map does not grow with every
            // address ever seen.
            if (--perPeer[next.second] <= 0) {
                perPeer.erase(next.second);
            }
        }
    }

    CServiceHandlers& handlers;
    OneWriteServer server;
    platform::UniqueFd listener;
    int wake[2] = {-1, -1};  // written by Stop
    // Set under the lock for the sake of the waiting workers, and atomic because the streams and
    // Run's loop read it without the lock.
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::mutex lock;
    std::condition_variable queued;
    std::deque<std::pair<int, std::string>> waiting;  // socket, peer address
    std::map<std::string, int> perPeer;               // connections held per peer
};

CHttpFront::CHttpFront(CServiceHandlers& handlers, CMailRelay* relay, CHandoffService* handoff)
    : m_impl(std::make_unique<Impl>(handlers)) {
    auto& server = m_impl->server;
    auto& h = m_impl->handlers;
    server.set_payload_max_length(kMaxRequestBody);
    server.set_keep_alive_max_count(1);
    // The route functions run on the worker threads, so several may call the handlers at the same
    // time. The handlers, the relay and the hand-off service belong to the caller and have to
    // outlive the front.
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
    // Without a relay the route is not registered, and the library answers such a request with
    // 404.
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

// Defaulted here because destroying the unique_ptr needs the complete Impl.
CHttpFront::~CHttpFront() = default;

// Port 0 lets the system choose a free port; getsockname reads back the real one, which is
// returned. On failure the result is -1 and the listener held so far is left as it was.
int CHttpFront::Bind(int port) {
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        return -1;
    }
    // Allows binding again soon after a restart, while old connections linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), kListenBacklog) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    m_impl->listener = std::move(fd);
    return ntohs(address.sin_port);
}

bool CHttpFront::Run() {
    Impl& front = *m_impl;
    if (!front.listener || front.wake[0] < 0) {
        return false;
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < kFrontWorkers; ++i) {
        workers.emplace_back([&front] { front.Work(); });
    }
    front.running = true;
    bool ok = true;
    while (!front.stopping) {
        // The poll has no timeout, so the pipe is what lets Stop wake it. The byte needs no
        // reading, as the loop's condition sees the flag next.
        pollfd fds[2] = {{front.listener.get(), POLLIN, 0}, {front.wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            front.AcceptWaiting();
        }
    }
    {
        // Needed when the loop ended on a poll error: the workers leave only once the flag is set.
        std::lock_guard guard(front.lock);
        front.stopping = true;
    }
    front.queued.notify_all();
    // After the joins no other thread touches the queue, so it can be emptied without the lock.
    for (std::thread& worker : workers) {
        worker.join();
    }
    // These connections never reached a worker and are closed unanswered.
    for (const auto& [sock, peer] : front.waiting) {
        ::close(sock);
    }
    front.waiting.clear();
    front.running = false;
    return ok;
}

void CHttpFront::Stop() {
    {
        // Taking the lock keeps the change from falling between a worker's test of the condition
        // and its wait, where the notification would be missed.
        std::lock_guard guard(m_impl->lock);
        m_impl->stopping = true;
    }
    m_impl->queued.notify_all();
    if (m_impl->wake[1] >= 0) {
        const char byte = 1;
        (void)!::write(m_impl->wake[1], &byte, 1);
    }
}

bool CHttpFront::IsRunning() const {
    return m_impl->running;
}

}  // namespace vantrel::services
