// The one HTTP client of the program: posts a request body to a URL and
// returns the reply. It uses the system's HTTP stack (libcurl, bound at run
// time) when it can be loaded, else the socket client (CRawHttpClient).
//
// Results: 0; E_HTTP_NOT_CONNECTED before a successful SetUrl (system
// stack); E_HTTP_BAD_REPLY for a URL that is not plain HTTP;
// E_HTTP_BAD_HEADER when a header line given to AddHeader holds a CR or LF
// (nothing is sent until ClearHeaders); E_CANCELLED; ERROR_INVALID_PARAMETER;
// E_OUTOFMEMORY.
// The system stack adds E_HTTP_SYSTEM_BASE + its error number, and the HTTP
// status of a refused streamed post; the socket client's status numbers
// (kHttpStatus..., RawHttpClient.h) pass through unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/transport/RawHttpClient.h"

namespace vantrel {

class IProxyLoginPrompt;

// The reply buffer the service exchanges give Post.
inline constexpr uint32_t kPostReplyCapacity = 25000;
// Body pieces of a streamed post.
inline constexpr size_t kStreamPieceBytes = 4096;

enum class HttpStack {
    Automatic,  // the system stack when it loads, else the socket client
    System,     // the same; kept apart so tests can say what they expect
    Socket,     // always the socket client
};

class CHttpPostClient {
public:
    CHttpPostClient();
    explicit CHttpPostClient(HttpStack stack);
    virtual ~CHttpPostClient();
    CHttpPostClient(const CHttpPostClient&) = delete;
    CHttpPostClient& operator=(const CHttpPostClient&) = delete;

    // "http://host[:port]/path" (the scheme may be left out). 0, or
    // E_HTTP_BAD_REPLY for another scheme, a bad port, a host that is not a
    // plain name or dotted address, or a URL with blanks or control
    // characters.
    Result SetUrl(std::string_view url);

    // Trims blanks (and CR LF) on both sides and appends the line with CR LF;
    // an empty line is ignored. E_HTTP_BAD_HEADER, and every post refused
    // until ClearHeaders, when a CR or LF is left inside the line.
    Result AddHeader(std::string_view line);
    void ClearHeaders();

    // Posts `length` bytes; the reply body, cut to `capacity` bytes,
    // replaces `reply`.
    Result Post(const void* data, int length, std::vector<uint8_t>& reply,
                uint32_t capacity = kPostReplyCapacity);

    // Posts head text, the body file from its start in kStreamPieceBytes
    // pieces, and tail text. `cancel` is polled before each piece (set:
    // E_CANCELLED); progress runs from 20 to 100 percent (the socket client
    // from 10).
    Result PostStream(std::string_view head, int bodyFd, std::string_view tail,
                      const std::atomic<bool>* cancel = nullptr, HttpProgress progress = {});

    // The prompt asked for proxy credentials; by default the registered one.
    void SetLoginPrompt(IProxyLoginPrompt* prompt);

    bool UsesSystemStack() const { return system_ != nullptr; }
    const std::string& Host() const { return host_; }
    const std::string& Path() const { return path_; }
    int Port() const { return port_; }
    const std::string& ExtraHeaders() const { return extraHeaders_; }

private:
    struct SystemSession;

    // Post and PostStream without the guard against a failed allocation.
    Result PostOnce(const void* data, int length, std::vector<uint8_t>& reply, uint32_t capacity);
    Result PostStreamOnce(std::string_view head, int bodyFd, std::string_view tail,
                          const std::atomic<bool>* cancel, HttpProgress progress);

    std::unique_ptr<SystemSession> system_;
    std::unique_ptr<CRawHttpClient> socket_;
    std::string host_;
    std::string path_;
    int port_ = 0;
    std::string extraHeaders_;
    bool refusedHeader_ = false;
};

}  // namespace vantrel
