// The HTTP/1.1 POST client over our own sockets, used when the system's HTTP
// stack is not available. It connects directly or through the proxy of the
// proxy settings (Basic authentication), sends the request and accepts a
// reply only when it is complete within ReplyDeadline of the moment the peer
// has the whole request. The request asks the server to close after its
// reply, and the reply is read to that end: bytes past its Content-Length
// make it a bad reply however they arrive. When the proxy refuses the credentials (407), or a proxy
// is set and its reply times out, it asks the registered proxy login prompt, stores what the user
// typed and tries again.
//
// Results are the client's own status numbers (kHttpStatus...), which the
// HTTP client returns unchanged.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "security/transport/ProxySettings.h"

namespace vantrel {

class IProxyLoginPrompt;

inline constexpr int kHttpStatusOk = 0;
inline constexpr int kHttpStatusNoHost = 1;
inline constexpr int kHttpStatusNoHeaders = 2;  // no header text / head text
inline constexpr int kHttpStatusNoBody = 3;     // PostStream without a body file
inline constexpr int kHttpStatusBadReplyArgs = 4;
inline constexpr int kHttpStatusHostNotFound = 6;
inline constexpr int kHttpStatusConnectFailed = 7;
inline constexpr int kHttpStatusSendFailed = 8;
inline constexpr int kHttpStatusReceiveFailed = 9;
inline constexpr int kHttpStatusTimeout = 11;
inline constexpr int kHttpStatusNoMemory = 12;
inline constexpr int kHttpStatusNoData = 13;
inline constexpr int kHttpStatusNotFound = 14;  // "HTTP/1.1 404"
inline constexpr int kHttpStatusNoReplyBody = 16;
inline constexpr int kHttpStatusCancelled = 18;
inline constexpr int kHttpStatusProxyAuth = 19;   // "HTTP/1.1 407"
inline constexpr int kHttpStatusBadReply = 20;    // wrong length or another status line
inline constexpr int kHttpStatusContinue = 999;   // "HTTP/1.1 100"
inline constexpr int kHttpStatusAccepted = 1001;  // "HTTP/1.1 202"

// The reply must be complete this long after the peer has the whole
// request, plus a second for every kSlowestReadBytesPerSecond bytes of the
// request: a server may still be reading a large body out of its own
// buffers when its acknowledgements are all in.
inline constexpr int kReplyDeadlineMs = 5000;
inline constexpr uint64_t kSlowestReadBytesPerSecond = 64 * 1024;
std::chrono::milliseconds ReplyDeadline(uint64_t requestBytes);
// The port a Host header leaves out.
inline constexpr int kDefaultHttpPort = 80;
inline constexpr int kConnectTimeoutMs = 5000;
// A send that makes no progress for this long fails.
inline constexpr int kSendStallMs = 30000;
// The most of a reply body kept by PostStream, which discards it.
inline constexpr uint32_t kStreamReplyBound = 25000;

// Percent 0-100, called on the posting thread.
using HttpProgress = std::function<void(int percent)>;

class CRawHttpClient {
public:
    CRawHttpClient();
    virtual ~CRawHttpClient();
    CRawHttpClient(const CRawHttpClient&) = delete;
    CRawHttpClient& operator=(const CRawHttpClient&) = delete;

    // Posts `length` bytes. The reply body, at most `capacity` bytes (a longer
    // one is cut), replaces `reply`. `headers` completes the request line: it
    // begins "HTTP/1.1\r\n" and each header ends in CR LF. port 0: the
    // "http" service port.
    int Post(const std::string& host, int port, const std::string& path, const std::string& headers,
             const char* data, int length, std::vector<uint8_t>& reply, uint32_t capacity);

    // Posts head text, the whole body file (from its start) and tail text;
    // totalLength is their sum, the Content-Length. The reply is not kept;
    // a 202 reply counts as success.
    int PostStream(const std::string& host, int port, const std::string& path,
                   const std::string& headers, std::string_view head, int bodyFd,
                   std::string_view tail, uint64_t totalLength);

    // Polled before each piece sent and during every wait; null for none.
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    void SetProgress(HttpProgress progress) { progress_ = std::move(progress); }
    // The prompt asked for proxy credentials; by default the registered one.
    void SetLoginPrompt(IProxyLoginPrompt* prompt);

    int Status() const { return status_; }
    int LastSocketError() const { return lastSocketError_; }
    bool UsesProxy() const { return useProxy_; }

private:
    struct Segment;
    struct Reply;

    // Post and PostStream without the guard against a failed allocation.
    int PostOnce(const std::string& host, int port, const std::string& path,
                 const std::string& headers, const char* data, int length,
                 std::vector<uint8_t>& reply, uint32_t capacity);
    int PostStreamOnce(const std::string& host, int port, const std::string& path,
                       const std::string& headers, std::string_view head, int bodyFd,
                       std::string_view tail, uint64_t totalLength);
    int Exchange(const std::string& host, int port, const std::vector<Segment>& request,
                 uint64_t progressTotal, Reply& reply);
    int SendRequest(int fd, const std::vector<Segment>& request, uint64_t progressTotal);
    int ReceiveReply(int fd, Reply& reply, std::chrono::milliseconds wait);
    std::string BuildHead(const std::string& host, int port, const std::string& path,
                          const std::string& headers, uint64_t length) const;
    void ReportProgress(uint64_t sent, uint64_t total);
    // The Basic credentials of the current user name and password.
    void RefreshCredentials();
    // Asks for new credentials and stores them; false when cancelled or
    // nobody can be asked.
    bool Login();

    CProxySettings proxySettings_;
    std::string user_;
    std::string password_;
    std::string credentials_;  // base64 of "user:password"
    std::string proxyHost_;
    int proxyPort_ = 0;
    bool useProxy_ = false;
    int status_ = 0;
    int lastSocketError_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
    HttpProgress progress_;
    IProxyLoginPrompt* prompt_ = nullptr;
    bool promptSet_ = false;
};

}  // namespace vantrel
