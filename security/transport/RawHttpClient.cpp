/*
 * Posts a request over a TCP connection of its own, directly or through a proxy, and judges the
 * reply. Post and PostStream guard against failed allocations and hand over to PostOnce and
 * PostStreamOnce, which loop: RefreshCredentials, BuildHead, Exchange, and Login when the proxy
 * seems to refuse. RefreshCredentials has to come before BuildHead, which copies credentials_ into
 * the head, and Login changes the user name and password that the next round encodes. Exchange
 * connects, runs SendRequest, waits for the acknowledgement and ends in ReceiveReply. The outcome
 * is kept in status_, the socket's error number in lastSocketError_.
 */
#include "security/transport/RawHttpClient.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/AsciiText.h"
#include "security/codec/Base64Codec.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/transport/ProxyLoginPrompt.h"
#include "security/transport/SocketIo.h"

namespace vantrel {
namespace {

using net::Clock;
using net::IoStatus;

// Also the step in which SendRequest checks for cancellation and reports progress.
constexpr size_t kPieceBytes = 64 * 1024;
constexpr size_t kReceiveBytes = 16 * 1024;
// A reply head longer than this is not an answer of ours.
constexpr size_t kMaxReplyHead = 64 * 1024;
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Through a proxy, an answer that it refused the credentials: 407 in either
// HTTP version, and the 401 that some proxies (tinyproxy) give for wrong
// Basic credentials.
bool IsProxyRefusal(std::string_view status) {
    // "HTTP/1.1 407" is not tested here because ReceiveReply tests it beforehand, with or without
    // a proxy. A 401 on a direct connection does not come here and ends as kHttpStatusBadReply.
    return StartsWithNoCase(status, "HTTP/1.0 407") || StartsWithNoCase(status, "HTTP/1.0 401") ||
           StartsWithNoCase(status, "HTTP/1.1 401");
}

// The Content-Length of a reply head, or -1 when it has none.
int64_t AnnouncedLength(std::string_view head) {
    // Starting at the first CR LF skips the status line. In "HTTP/1.1 200 OK\r\nContent-Length:
    // 42\r\n" that is offset 15, the header line starts at 17, and the result is 42. The final CR
    // LF has nothing behind it, which ends the loop.
    size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        size_t start = at + 2;
        size_t end = head.find("\r\n", start);
        std::string_view line =
            head.substr(start, end == std::string_view::npos ? end : end - start);
        constexpr std::string_view kName = "content-length:";
        if (StartsWithNoCase(line, kName)) {
            std::string_view value = line.substr(kName.size());
            size_t i = 0;
            while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
                ++i;
            int64_t n = 0;
            size_t digits = 0;
            // Stopping after 18 digits keeps n below 10^18, within int64_t.
            for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && digits < 18;
                 ++i, ++digits) {
                n = n * 10 + (value[i] - '0');
            }
            // The first Content-Length line decides. Without a digit it counts as no length, and
            // the body then runs until the connection closes.
            return digits > 0 ? n : -1;
        }
        at = end;
    }
    return -1;
}

}  // namespace

// A piece of the request: bytes in memory, or `length` bytes of a file read
// from its start.
struct CRawHttpClient::Segment {
    // A view, not a copy: the text behind it must stay alive and unchanged until Exchange has
    // returned.
    std::string_view bytes;
    // A descriptor of 0 or more selects the file and leaves `bytes` unused; -1 selects `bytes` and
    // leaves `length` unused.
    int fd = -1;
    uint64_t length = 0;
};

struct CRawHttpClient::Reply {
    // `cap` bounds the bytes kept in `body`, not the size of the reply that may arrive.
    explicit Reply(uint32_t cap) : capacity(cap) {}
    uint32_t capacity;
    std::vector<uint8_t> body;
};

CRawHttpClient::CRawHttpClient() {
    std::string server;
    int port = 0;
    // The result is not needed, as the server string tells enough. Unreadable credentials leave it
    // empty and the client connects directly; a missing port leaves it filled.
    proxySettings_.GetSettings(&server, &port, &user_, &password_);
    if (!server.empty()) {
        useProxy_ = true;
        proxyHost_ = server;
        // A stored port outside 1 to 65535, such as 0 or 70000, becomes 80, so Exchange can narrow
        // it to 16 bits without loss.
        proxyPort_ = port > 0 && port < 65536 ? port : 80;
    }
}

CRawHttpClient::~CRawHttpClient() {
    WipeMemory(password_.data(), password_.size());
    // Base64 is reversible, so the encoded pair is wiped like the password itself.
    WipeMemory(credentials_.data(), credentials_.size());
}

void CRawHttpClient::SetLoginPrompt(IProxyLoginPrompt* prompt) {
    prompt_ = prompt;
    // Tells a prompt set to null from one that was not set: after SetLoginPrompt(nullptr) nobody
    // is asked, not even the registered prompt.
    promptSet_ = true;
}

// A request of 1 MiB gives 5000 + 1048576 * 1000 / 65536 = 21000 ms. Multiplying before dividing
// keeps parts of a second: 32 KiB adds 500 ms.
std::chrono::milliseconds ReplyDeadline(uint64_t requestBytes) {
    return std::chrono::milliseconds(kReplyDeadlineMs) +
           std::chrono::milliseconds(requestBytes * 1000 / kSlowestReadBytesPerSecond);
}

std::string CRawHttpClient::BuildHead(const std::string& host, int port, const std::string& path,
                                      const std::string& headers, uint64_t length) const {
    std::string head = "POST ";
    if (useProxy_) {
        head += "http://" + host;
        if (port != 0)
            head += ":" + std::to_string(port);
    }
    head += path;
    head += ' ';
    // Supplies the HTTP version that ends the request line, then the caller's own headers; the
    // lines added below rely on it ending in CR LF.
    head += headers;
    head += "Host: " + host;
    if (port != 0 && port != kDefaultHttpPort)
        head += ":" + std::to_string(port);
    head += "\r\n";
    head += "Content-Length: " + std::to_string(length) + "\r\n";
    // Each exchange has a connection of its own: the server closes it after
    // its reply, and the reply is read to that end.
    head += "Connection: close\r\n";
    // The credentials are meant for the proxy, so a direct request leaves them out although
    // credentials_ is filled then too.
    if (useProxy_) {
        head += "Proxy-Authorization: Basic " + credentials_ + "\r\n";
        head += "Proxy-Connection: close\r\nPragma: No-Cache\r\n";
    }
    // The empty line that ends the head; the body must follow directly.
    head += "\r\n";
    return head;
}

void CRawHttpClient::ReportProgress(uint64_t sent, uint64_t total) {
    if (!progress_)
        return;
    // Sending covers the range from 7 to 97: half of the total gives 52. The lowest value shown is
    // 10, and the final 100 comes from SendRequest. `sent` includes the request head, which
    // PostOnce and PostStreamOnce leave out of `total`, so the clamp also holds the upper end.
    int64_t percent = total == 0 ? 100 : 7 + static_cast<int64_t>(90 * sent / total);
    if (percent < 0)
        percent = 100;
    progress_(static_cast<int>(std::clamp<int64_t>(percent, 10, 100)));
}

int CRawHttpClient::SendRequest(int fd, const std::vector<Segment>& request,
                                uint64_t progressTotal) {
    // The segments are gathered into pieces of up to kPieceBytes, so a small
    // request goes out in one send.
    std::unique_ptr<char[]> piece(new char[kPieceBytes]);
    size_t filled = 0;
    // flush sets `filled` back to 0, so this mark is what still tells how far the buffer held
    // request bytes.
    size_t used = 0;  // the most of the piece ever filled
    // The piece held the head with the credentials: wiped however this ends.
    struct Wipe {
        char* data;
        const size_t& used;
        const size_t& filled;
        // The references make the destructor see the final counts. `filled` matters when a return
        // comes before the first flush, while `used` is still 0. `wipe` is declared after `piece`,
        // so it is destroyed first, while the buffer still exists.
        ~Wipe() { WipeMemory(data, std::max(used, filled)); }
    } wipe{piece.get(), used, filled};
    uint64_t sent = 0;
    auto flush = [&]() -> int {
        if (filled == 0)
            return kHttpStatusOk;
        if (cancel_ != nullptr && cancel_->load())
            return kHttpStatusCancelled;
        // Reported before the piece goes out, so the percentage stands for earlier pieces; the
        // first report is made with `sent` at 0.
        ReportProgress(sent, progressTotal);
        int error = 0;
        used = std::max(used, filled);
        // The deadline is set anew for every piece, so a large request may take longer than
        // kSendStallMs in total.
        IoStatus s =
            net::SendAll(fd, piece.get(), filled,
                         Clock::now() + std::chrono::milliseconds(kSendStallMs), cancel_, error);
        if (s == IoStatus::Cancelled)
            return kHttpStatusCancelled;
        if (s != IoStatus::Ok) {
            lastSocketError_ = error;
            return kHttpStatusSendFailed;
        }
        sent += filled;
        filled = 0;
        return kHttpStatusOk;
    };
    for (const Segment& segment : request) {
        const uint64_t length = segment.fd >= 0 ? segment.length : segment.bytes.size();
        for (uint64_t done = 0; done < length;) {
            // A full piece is flushed when more bytes are waiting, and the rest goes out after the
            // loop. A request of 150000 bytes leaves as 65536, 65536 and 18928.
            if (filled == kPieceBytes) {
                if (int r = flush(); r != kHttpStatusOk)
                    return r;
            }
            size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceBytes - filled, length - done));
            if (segment.fd >= 0) {
                // Reading at an explicit offset does not depend on the descriptor's position or
                // move it, so a retry after a login sends the file from its start again without a
                // seek.
                ssize_t got =
                    ::pread(segment.fd, piece.get() + filled, n, static_cast<off_t>(done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {  // the file ended before its announced length
                    // An error number of 0 tells a file that was too short from a read that
                    // failed.
                    lastSocketError_ = got < 0 ? errno : 0;
                    return kHttpStatusSendFailed;
                }
                // A short read is normal: the loop asks again for the remainder at the new offset.
                n = static_cast<size_t>(got);
            } else {
                std::memcpy(piece.get() + filled, segment.bytes.data() + done, n);
            }
            filled += n;
            done += n;
        }
    }
    // Sends the last, partly filled piece; for a small request this is the one send.
    if (int r = flush(); r != kHttpStatusOk)
        return r;
    if (progress_)
        progress_(100);  // the whole request is out
    return kHttpStatusOk;
}

int CRawHttpClient::ReceiveReply(int fd, Reply& reply, std::chrono::milliseconds wait) {
    // One deadline for the entire reply. It is not extended when bytes arrive, so a slow trickle
    // cannot prolong the wait.
    const Clock::time_point deadline = Clock::now() + wait;
    std::string head;
    bool headDone = false;
    int64_t announced = -1;
    uint64_t received = 0;  // body bytes, kept or not
    // The body has its announced length: only the end of the stream may
    // follow. The request asked the server to close, so a reply is judged on
    // everything it sent, however its bytes were cut on the way.
    bool whole = false;
    std::unique_ptr<char[]> buffer(new char[kReceiveBytes]);
    // Even a 200 reply that is complete gives kHttpStatusNoReplyBody when no body byte was kept.
    auto ended = [&]() { return reply.body.empty() ? kHttpStatusNoReplyBody : kHttpStatusOk; };

    // Takes body bytes; a result other than -1 ends the wait.
    auto takeBody = [&](const char* data, size_t size) -> int {
        // With 10 bytes announced and 8 received, 3 more make 11 and the reply is bad. After a
        // whole body a single further byte ends here too.
        if (announced >= 0 && received + size > static_cast<uint64_t>(announced))
            return kHttpStatusBadReply;  // more than the reply announced
        // Bytes beyond the room are counted in `received` but not kept, so the check against the
        // announced length stays exact.
        size_t room = reply.capacity - std::min<size_t>(reply.capacity, reply.body.size());
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        reply.body.insert(reply.body.end(), bytes, bytes + std::min(room, size));
        received += size;
        // Tested before the bound, so a body that ends exactly at its announced length waits for
        // the end of the stream even when it fills the capacity. With 30000 announced and a
        // capacity of 25000, reading stops once 25000 are kept.
        if (announced >= 0 && received == static_cast<uint64_t>(announced)) {
            whole = true;
        } else if (reply.body.size() >= reply.capacity) {
            return kHttpStatusOk;  // cut at the bound; the rest is not read
        }
        return -1;
    };

    for (;;) {
        size_t count = 0;
        int error = 0;
        IoStatus s =
            net::ReceiveSome(fd, buffer.get(), kReceiveBytes, deadline, cancel_, count, error);
        switch (s) {
            case IoStatus::Cancelled:
                return kHttpStatusCancelled;
            case IoStatus::Timeout:
                // A server that keeps the connection after a whole reply.
                return whole ? ended() : kHttpStatusTimeout;
            case IoStatus::Failed:
                lastSocketError_ = error;
                return kHttpStatusReceiveFailed;
            case IoStatus::Closed:
                // A close before the first byte means there was no reply; a close within the head
                // means a broken one.
                if (!headDone)
                    return head.empty() ? kHttpStatusNoReplyBody : kHttpStatusBadReply;
                // A reply that ends short of its announced length is not whole.
                if (announced >= 0 && !whole)
                    return kHttpStatusBadReply;
                return ended();
            default:
                break;
        }
        if (headDone) {
            int r = takeBody(buffer.get(), count);
            if (r >= 0)
                return r;
            continue;
        }
        head.append(buffer.get(), count);
        for (;;) {  // interim "100" replies are skipped
            // Twelve characters are exactly "HTTP/1.1 200", version and code. With fewer the
            // status cannot be judged yet, and the outer loop receives more.
            if (head.size() < 12)
                break;
            std::string_view status(head.data(), 12);
            // These statuses are settled by the first twelve characters, without waiting for the
            // rest of the head or reading a body.
            if (StartsWithNoCase(status, "HTTP/1.1 404"))
                return kHttpStatusNotFound;
            if (StartsWithNoCase(status, "HTTP/1.1 407"))
                return kHttpStatusProxyAuth;
            // Must come before the test for 200 below, which would turn these refusals into
            // kHttpStatusBadReply and so prevent the login.
            if (useProxy_ && IsProxyRefusal(status))
                return kHttpStatusProxyAuth;
            // PostStreamOnce turns this into success; PostOnce hands it to its caller as it is.
            if (StartsWithNoCase(status, "HTTP/1.1 202"))
                return kHttpStatusAccepted;
            bool interim = StartsWithNoCase(status, "HTTP/1.1 100");
            if (!interim && !StartsWithNoCase(status, "HTTP/1.1 200"))
                return kHttpStatusBadReply;
            size_t end = head.find(kHeadEnd);
            if (end == std::string::npos) {
                if (head.size() > kMaxReplyHead)
                    return kHttpStatusBadReply;
                break;
            }
            if (interim) {
                // The final reply may have arrived in the same receive, so what is left of `head`
                // is examined at once.
                head.erase(0, end + kHeadEnd.size());
                continue;
            }
            // end + 2 keeps the CR LF of the last header line and drops the empty line.
            announced = AnnouncedLength(std::string_view(head).substr(0, end + 2));
            headDone = true;
            whole = announced == 0;
            // Bounded by the capacity, so a huge announced length does not cause a huge
            // allocation.
            reply.body.reserve(announced >= 0 ? std::min<uint64_t>(reply.capacity, announced)
                                              : std::min<uint32_t>(reply.capacity, kReceiveBytes));
            // Whatever came in behind the head is the start of the body and goes through the same
            // checks as later bytes.
            std::string rest = head.substr(end + kHeadEnd.size());
            int r = takeBody(rest.data(), rest.size());
            if (r >= 0)
                return r;
            break;
        }
    }
}

int CRawHttpClient::Exchange(const std::string& host, int port, const std::vector<Segment>& request,
                             uint64_t progressTotal, Reply& reply) {
    reply.body.clear();
    uint16_t connectPort = 0;
    if (useProxy_) {
        // Through a proxy the connection goes to the proxy's host and port; the target's own host
        // and port appear in the head alone.
        connectPort = static_cast<uint16_t>(proxyPort_);
    } else if (port > 0 && port < 65536) {
        connectPort = static_cast<uint16_t>(port);
    } else {
        // Reached for port 0 and for values outside the 16-bit range.
        connectPort = net::ServicePort("http", kDefaultHttpPort);
    }
    const std::string& connectHost = useProxy_ ? proxyHost_ : host;
    net::Socket socket;
    int error = 0;
    IoStatus c = net::ConnectTcp(connectHost, connectPort,
                                 Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs),
                                 cancel_, socket, error);
    if (c != IoStatus::Ok) {
        lastSocketError_ = error;
        if (c == IoStatus::Cancelled)
            return kHttpStatusCancelled;
        return c == IoStatus::NotFound ? kHttpStatusHostNotFound : kHttpStatusConnectFailed;
    }
    int r = SendRequest(socket.Fd(), request, progressTotal);
    if (r != kHttpStatusOk)
        return r;
    // The wait for the reply starts once the peer has the whole request, not
    // when the last byte went into our own send buffer.
    switch (net::WaitAcknowledged(socket.Fd(), kSendStallMs, cancel_)) {
        case IoStatus::Cancelled:
            return kHttpStatusCancelled;
        case IoStatus::Timeout:
            return kHttpStatusTimeout;
        default:
            break;
    }
    // Counts the request head as well, unlike progressTotal, because the peer has to read that
    // too.
    uint64_t requestBytes = 0;
    for (const Segment& segment : request)
        requestBytes += segment.fd >= 0 ? segment.length : segment.bytes.size();
    return ReceiveReply(socket.Fd(), reply, ReplyDeadline(requestBytes));
}

void CRawHttpClient::RefreshCredentials() {
    // The old text is wiped while its buffer is still the one in credentials_.
    WipeMemory(credentials_.data(), credentials_.size());
    // Basic authentication splits the pair at the first colon, so a user name cannot contain one,
    // while a password can.
    std::string pair = user_ + ":" + password_;
    CBase64Codec().EncodeBlock(reinterpret_cast<const uint8_t*>(pair.data()),
                               static_cast<int>(pair.size()), credentials_);
    WipeMemory(pair.data(), pair.size());
}

bool CRawHttpClient::Login() {
    IProxyLoginPrompt* prompt = promptSet_ ? prompt_ : RegisteredProxyLoginPrompt();
    if (prompt == nullptr)
        return false;
    // The prompt works on copies that start with the current values, so a cancelled login leaves
    // user_ and password_ as they were.
    std::string user = user_;
    std::string password = password_;
    if (!prompt->AskProxyLogin(user, password)) {
        WipeMemory(password.data(), password.size());
        return false;
    }
    WipeMemory(password_.data(), password_.size());
    user_ = std::move(user);
    password_ = std::move(password);
    // The next round takes its credentials from the members, not from the registry, so the retry
    // does not depend on this store.
    proxySettings_.SetSettings(&proxyHost_, proxyPort_, &user_, &password_);
    return true;
}

int CRawHttpClient::Post(const std::string& host, int port, const std::string& path,
                         const std::string& headers, const char* data, int length,
                         std::vector<uint8_t>& reply, uint32_t capacity) {
    try {
        return PostOnce(host, port, path, headers, data, length, reply, capacity);
    } catch (const std::bad_alloc&) {
        // `reply` still has its former contents here, because PostOnce assigns it as its last
        // step.
        return status_ = kHttpStatusNoMemory;
    }
}

int CRawHttpClient::PostStream(const std::string& host, int port, const std::string& path,
                               const std::string& headers, std::string_view head, int bodyFd,
                               std::string_view tail, uint64_t totalLength) {
    try {
        return PostStreamOnce(host, port, path, headers, head, bodyFd, tail, totalLength);
    } catch (const std::bad_alloc&) {
        return status_ = kHttpStatusNoMemory;
    }
}

int CRawHttpClient::PostOnce(const std::string& host, int port, const std::string& path,
                             const std::string& headers, const char* data, int length,
                             std::vector<uint8_t>& reply, uint32_t capacity) {
    // The arguments are checked before anything is connected, and the first failing check decides
    // the status.
    if (host.empty())
        return status_ = kHttpStatusNoHost;
    if (headers.empty())
        return status_ = kHttpStatusNoHeaders;
    if (data == nullptr || length <= 0)
        return status_ = kHttpStatusNoData;
    // Runs until the outcome is no matter for a login or Login returns false; the number of
    // attempts has no limit of its own.
    for (;;) {
        RefreshCredentials();
        std::string head = BuildHead(host, port, path, headers, static_cast<uint64_t>(length));
        // The closing kHeadEnd is sent behind the data and counted in the progress total, but not
        // in the length given to BuildHead.
        std::vector<Segment> request{
            {head}, {std::string_view(data, static_cast<size_t>(length))}, {kHeadEnd}};
        Reply got(capacity);
        status_ =
            Exchange(host, port, request, static_cast<uint64_t>(length) + kHeadEnd.size(), got);
        // Not before Exchange has returned, since the first segment is a view of this string.
        WipeMemory(head.data(), head.size());
        // Through a proxy a timeout is treated like a refusal, whether it came from connecting no
        // further than the acknowledgement or from the reply.
        bool askLogin =
            useProxy_ && (status_ == kHttpStatusTimeout || status_ == kHttpStatusProxyAuth);
        if (!askLogin) {
            // Assigned on failures too, so the caller's old contents are replaced by what was
            // received, possibly nothing.
            reply = std::move(got.body);
            return status_;
        }
        if (!Login()) {
            // With a prompt at hand, a failed Login means that the user declined, reported as
            // cancelled. With nobody to ask, the timeout or refusal itself is returned.
            if (promptSet_ ? prompt_ != nullptr : RegisteredProxyLoginPrompt() != nullptr) {
                status_ = kHttpStatusCancelled;
            }
            return status_;
        }
    }
}

int CRawHttpClient::PostStreamOnce(const std::string& host, int port, const std::string& path,
                                   const std::string& headers, std::string_view head, int bodyFd,
                                   std::string_view tail, uint64_t totalLength) {
    if (host.empty())
        return status_ = kHttpStatusNoHost;
    // `head` is the text in front of the file and part of the body; the HTTP headers in `headers`
    // are not checked here.
    if (head.empty())
        return status_ = kHttpStatusNoHeaders;
    if (bodyFd < 0)
        return status_ = kHttpStatusNoBody;
    // Keeps the unsigned subtraction below from wrapping. A total of 1000 with a head of 300 and a
    // tail of 100 leaves 600 bytes for the file.
    if (totalLength < head.size() + tail.size())
        return status_ = kHttpStatusNoData;
    const uint64_t bodyLength = totalLength - head.size() - tail.size();
    for (;;) {
        RefreshCredentials();
        std::string requestHead = BuildHead(host, port, path, headers, totalLength);
        Segment body;
        body.fd = bodyFd;
        body.length = bodyLength;
        std::vector<Segment> request{{requestHead}, {head}, body, {tail}};
        // The body is collected so that ReceiveReply can judge the reply, and is dropped with
        // `got`.
        Reply got(kStreamReplyBound);
        status_ = Exchange(host, port, request, totalLength, got);
        WipeMemory(requestHead.data(), requestHead.size());
        bool askLogin =
            useProxy_ && (status_ == kHttpStatusTimeout || status_ == kHttpStatusProxyAuth);
        if (!askLogin)
            break;
        // Unlike PostOnce, a declined prompt returns the timeout or refusal that led to it.
        if (!Login())
            return status_;
    }
    // A 200 reply still needs a body to count as success: kHttpStatusNoReplyBody is returned
    // unchanged.
    if (status_ == kHttpStatusAccepted)
        status_ = kHttpStatusOk;
    return status_;
}

}  // namespace vantrel
