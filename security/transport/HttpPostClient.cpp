/*
 * Sends a request body over HTTP through one of two transports, chosen in the constructor and kept
 * for the client's life. SetUrl and AddHeader store the target and the header text that later
 * posts share. On the curl side a post describes its body in a Transfer, Send repeats Perform
 * while a proxy asks for a login, and Perform drives curl, whose callbacks pull the body from the
 * Transfer and append to its reply. SetUrl must succeed first there, because it creates the curl
 * handles. On the socket side the same stored parts are passed to CRawHttpClient.
 */
#include "security/transport/HttpPostClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/AsciiText.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/transport/CurlBinding.h"
#include "security/transport/ProxyLoginPrompt.h"
#include "security/transport/ProxySettings.h"
#include "security/transport/SocketIo.h"

namespace vantrel {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kSystemBaseHeaders = "Accept: text/*\r\nUser-Agent: VANTREL\r\n";
// Begins with the protocol version, which ends the request line, so this block has to stay ahead
// of any added header.
constexpr std::string_view kSocketBaseHeaders =
    "HTTP/1.1\r\nAccept: text/*\r\nUser-Agent: VANTREL\r\n";
// Upper bound on one wait in Perform's loop, and so on how late a cancel or a timeout is noticed
// there.
constexpr int kPollSliceMs = 25;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Moves curl's error numbers into a range of their own: CURLE_OPERATION_TIMEDOUT, 28, becomes
// E_HTTP_SYSTEM_BASE + 28. CURLE_OK stays 0.
Result SystemResult(CURLcode code) {
    return code == CURLE_OK ? 0 : E_HTTP_SYSTEM_BASE + static_cast<Result>(code & 0xFFF);
}

// What one transfer through the system stack reads from and writes to.
struct Transfer {
    std::string_view head;
    int fd = -1;
    uint64_t fdLength = 0;
    std::string_view tail;
    // The body is head, file and tail laid end to end, and `sent` is one offset into that whole.
    // With a head of 100 bytes, a file of 5000 and a tail of 20, total is 5120 and the file covers
    // offsets 100 to 5099. The head and tail views and the descriptor are borrowed and must
    // outlive the transfer.
    uint64_t total = 0;
    uint64_t sent = 0;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled = false;
    bool shortBody = false;
    HttpProgress progress;
    std::vector<uint8_t>* reply = nullptr;
    uint32_t capacity = 0;
    bool capped = false;
    bool noMemory = false;

    bool AllSent() const { return sent >= total; }

    // Puts the body back at its start and drops any reply so far, so an attempt that is repeated
    // neither sends half a body nor mixes two replies. `reply` must be set before this runs.
    void Rewind() {
        sent = 0;
        cancelled = false;
        shortBody = false;
        capped = false;
        noMemory = false;
        reply->clear();
    }

    void ReportProgress() {
        if (!progress)
            return;
        // Maps the sent share onto 20 to 100: with 4196 of 5120 bytes sent, 80 * 4196 / 5120 is
        // 65, giving 85. An empty body is kept away from the division.
        int64_t percent = total == 0 ? 100 : 20 + static_cast<int64_t>(80 * sent / total);
        if (percent < 0)
            percent = 100;
        try {
            progress(static_cast<int>(std::clamp<int64_t>(percent, 20, 100)));
        } catch (...) {  // nothing may be thrown through curl
        }
    }

    // Fills up to `room` bytes from the request at its current position.
    size_t Fill(char* out, size_t room) {
        // One call may cross from head to file to tail. With the 5120-byte body above and a room
        // of 16384, the passes copy 100, 4096, 904 and 20 bytes, with a cancel check before each
        // and a progress report after each. Returning 0, once everything is sent, tells curl the
        // body has ended.
        size_t filled = 0;
        while (filled < room && sent < total) {
            if (cancel != nullptr && cancel->load()) {
                cancelled = true;
                // An abort discards what this call has already copied; the flag set just before is
                // what lets Perform tell a cancel from a read failure.
                return CURL_READFUNC_ABORT;
            }
            size_t n = 0;
            if (sent < head.size()) {
                n = std::min(room - filled, head.size() - sent);
                std::memcpy(out + filled, head.data() + sent, n);
            } else if (sent < head.size() + fdLength) {
                uint64_t at = sent - head.size();
                size_t want = static_cast<size_t>(
                    std::min<uint64_t>({room - filled, kStreamPieceBytes, fdLength - at}));
                // pread takes its offset from `sent` and leaves the descriptor's own position
                // alone, so a second attempt reads the file from its start without a seek.
                ssize_t got = ::pread(fd, out + filled, want, static_cast<off_t>(at));
                if (got < 0 && errno == EINTR)
                    continue;
                // End of file here means the file is shorter than when its length was taken. The
                // announced length can no longer be met, so the transfer is given up instead of
                // being padded.
                if (got <= 0) {
                    shortBody = true;
                    return CURL_READFUNC_ABORT;
                }
                n = static_cast<size_t>(got);
            } else {
                uint64_t at = sent - head.size() - fdLength;
                n = std::min<size_t>(room - filled, tail.size() - static_cast<size_t>(at));
                std::memcpy(out + filled, tail.data() + at, n);
            }
            filled += n;
            sent += n;
            ReportProgress();
        }
        return filled;
    }
};

size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
    return static_cast<Transfer*>(user)->Fill(buffer, size * count);
}

// curl asks for this when it has to send the body again on its own. Only a return to the very
// start is supported, since Rewind knows no other position.
int SeekCallback(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset != 0)
        return CURL_SEEKFUNC_CANTSEEK;
    t->Rewind();
    return CURL_SEEKFUNC_OK;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // The subtraction cannot go below zero. With capacity 10 and 8 bytes held, a block of 5 finds
    // room for 2; those 2 are kept and returned, and curl takes the short count as a write error,
    // which Perform turns back into success because `capped` is set. A reply that fits exactly
    // never sets it.
    size_t room = t->capacity - std::min<size_t>(t->capacity, t->reply->size());
    size_t take = std::min(room, bytes);
    try {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data);
        t->reply->insert(t->reply->end(), bytes, bytes + take);
    } catch (const std::bad_alloc&) {
        t->noMemory = true;  // nothing may be thrown through curl
        return 0;
    }
    if (take < bytes)
        t->capped = true;  // ends the transfer; the reply is cut here
    return take;
}

// True when the system stack goes through a proxy: the stored one, or one
// named by the environment as curl reads it.
bool ProxyInUse(const CProxySettings& settings) {
    std::string server, user, password;
    int port = 0;
    if (settings.GetSettings(&server, &port, &user, &password) && !server.empty())
        return true;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        // A variable that is set but empty counts as no proxy.
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// Asks the prompt for proxy credentials and stores them (with the stored
// server when there is one). False when cancelled or nobody can be asked.
bool AskProxyCredentials(IProxyLoginPrompt* prompt, CProxySettings& settings) {
    if (prompt == nullptr)
        return false;
    std::string server, user, password;
    int port = 0;
    // Decides both where the prompt's initial values come from and where the answer goes. With a
    // stored server the whole set is written back, so that server and port survive the login;
    // without one only the credentials are stored.
    bool haveServer = settings.GetSettings(&server, &port, &user, &password) && !server.empty();
    if (!haveServer)
        settings.ReadCredentials(&user, &password);
    bool ok = prompt->AskProxyLogin(user, password);
    if (ok) {
        if (haveServer) {
            settings.SetSettings(&server, port, &user, &password);
        } else {
            settings.WriteCredentials(&user, &password);
        }
    }
    // Runs after a cancel as well, because the stored password was loaded into this string for the
    // prompt.
    WipeMemory(password.data(), password.size());
    return ok;
}

}  // namespace

// Holds what outlives a single request: the two curl handles, the proxy settings and the prompt.
// `easy` and `multi` are either both set or both null between calls, so a test of `easy` alone
// tells whether Connect has succeeded.
struct CHttpPostClient::SystemSession {
    explicit SystemSession(const CurlApi* a) : api(a) {}
    ~SystemSession() {
        if (multi != nullptr)
            api->multi_cleanup(multi);
        if (easy != nullptr)
            api->easy_cleanup(easy);
        WipeMemory(proxy.password.data(), proxy.password.size());
    }

    // The proxy settings, read at the first post and again after a login.
    void LoadProxy() {
        CProxySettings settings;
        // The old password is overwritten before the string is refilled, since assigning a new
        // value need not erase the old bytes.
        WipeMemory(proxy.password.data(), proxy.password.size());
        proxy.server.clear();
        if (!settings.GetSettings(&proxy.server, &proxy.port, &proxy.user, &proxy.password)) {
            proxy.server.clear();
            settings.ReadCredentials(&proxy.user, &proxy.password);
        }
        proxy.loaded = true;
    }

    // Creates the handles and opens no network connection. Repeated calls keep the existing pair,
    // and when the second handle fails the first is freed again, so a later call can start over.
    Result Connect() {
        if (easy != nullptr)
            return 0;
        easy = api->easy_init();
        multi = easy != nullptr ? api->multi_init() : nullptr;
        if (multi == nullptr) {
            if (easy != nullptr)
                api->easy_cleanup(easy);
            easy = nullptr;
            return E_HTTP_SESSION;
        }
        return 0;
    }

    // One request; response code in `status`.
    Result Perform(const std::string& url, const std::string& extraHeaders, Transfer& t,
                   long& status);
    // Requests until the proxy accepts or the login is refused.
    Result Send(const std::string& url, const std::string& extraHeaders, Transfer& t, long& status);

    const CurlApi* api;
    struct {
        bool loaded = false;
        std::string server;
        int port = 0;
        std::string user;
        std::string password;
    } proxy;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    IProxyLoginPrompt* prompt = nullptr;
    // Tells a prompt set to null from one never set: the first means nobody is asked, the second
    // falls back to the registered prompt.
    bool promptSet = false;
};

// Makes a single attempt. The result covers the transfer itself, while a refusal by HTTP status
// shows only in `status`, which stays 0 when no response arrived.
Result CHttpPostClient::SystemSession::Perform(const std::string& url,
                                               const std::string& extraHeaders, Transfer& t,
                                               long& status) {
    status = 0;
    // Send may call this again with the same Transfer, so both the body position and the options
    // from the last attempt are cleared first.
    t.Rewind();
    api->easy_reset(easy);
    curl_slist* headers = nullptr;
    // Splits a block at CR LF, since curl wants one list entry per header and adds the line ends
    // itself: "A: 1\r\nB: 2\r\n" gives two entries. A last line without CR LF is taken too. The
    // list copies each string, so the local `line` may go.
    auto addHeaders = [&](std::string_view block) {
        while (!block.empty()) {
            size_t end = block.find("\r\n");
            std::string line(block.substr(0, end));
            if (!line.empty())
                headers = api->slist_append(headers, line.c_str());
            block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
        }
    };
    addHeaders(kSystemBaseHeaders);
    addHeaders(extraHeaders);
    // No "Expect: 100-continue" wait and no form content type of curl's own.
    headers = api->slist_append(headers, "Expect:");
    // A name with nothing after its colon makes curl leave that header out.
    headers = api->slist_append(headers, "Content-Type:");

    api->easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    api->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    api->easy_setopt(easy, CURLOPT_POST, 1L);
    // Gives curl the exact length for Content-Length; the read callback must then deliver that
    // many bytes. No POSTFIELDS is set, so the callback is the source of the body.
    api->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.total));
    api->easy_setopt(easy, CURLOPT_READFUNCTION, &ReadCallback);
    api->easy_setopt(easy, CURLOPT_READDATA, &t);
    api->easy_setopt(easy, CURLOPT_SEEKFUNCTION, &SeekCallback);
    api->easy_setopt(easy, CURLOPT_SEEKDATA, &t);
    api->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteCallback);
    api->easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    api->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));

    // The proxy of the settings when one is stored, else the system's; the
    // stored credentials go to the proxy only.
    if (!proxy.loaded)
        LoadProxy();
    if (!proxy.server.empty()) {
        api->easy_setopt(easy, CURLOPT_PROXY, proxy.server.c_str());
        // A stored port of 0 means none was given and becomes 80; curl's own default for a proxy
        // would be 1080.
        api->easy_setopt(easy, CURLOPT_PROXYPORT,
                         static_cast<long>(proxy.port != 0 ? proxy.port : 80));
    }
    if (!proxy.user.empty()) {
        api->easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
        api->easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        api->easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    }

    Result result = 0;
    bool timedOut = false;
    if (api->multi_add_handle(multi, easy) != CURLM_OK) {
        result = E_HTTP_SESSION;
    } else {
        // The wait for the reply starts once the server has acknowledged the
        // whole request (curl hands the last bytes to a send buffer that a
        // slow reader may take many seconds to empty); until then the send
        // must keep moving.
        const auto replyWait = ReplyDeadline(t.total);
        // The zero time point marks the sending phase. Setting `waitFrom` switches the loop, for
        // good, from the stall limit to the reply limit.
        SteadyClock::time_point waitFrom{};
        SteadyClock::time_point movedAt = SteadyClock::now();
        uint64_t acknowledged = 0;
        int running = 1;
        for (;;) {
            if (api->multi_perform(multi, &running) != CURLM_OK) {
                result = E_HTTP_SESSION;
                break;
            }
            if (running == 0)
                break;
            // The read callback checks the flag only while it is handing out body bytes. This
            // check covers connecting, draining the send buffer and waiting for the reply.
            if (t.cancel != nullptr && t.cancel->load()) {
                t.cancelled = true;
                break;
            }
            const SteadyClock::time_point now = SteadyClock::now();
            if (waitFrom == SteadyClock::time_point{}) {
                curl_socket_t socket = CURL_SOCKET_BAD;
                size_t queued = 0;
                if (api->easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
                    socket != CURL_SOCKET_BAD) {
                    queued = net::UnacknowledgedBytes(socket);
                }
                // With 5000 bytes handed to curl and 2000 still unacknowledged, 3000 have arrived.
                // The stall clock restarts only when this figure grows, so a slow but moving
                // upload may last any length of time. While connecting, the figure is 0 and the
                // clock runs from `movedAt`'s first value.
                const uint64_t nowAcknowledged = t.sent - std::min<uint64_t>(t.sent, queued);
                // Both parts are needed: the body may be handed over while the socket still holds
                // some of it, and an empty queue may only mean that the next piece is not written
                // yet.
                if (t.AllSent() && queued == 0) {
                    waitFrom = now;
                } else if (nowAcknowledged > acknowledged) {
                    acknowledged = nowAcknowledged;
                    movedAt = now;
                } else if (now - movedAt >= std::chrono::milliseconds(kSendStallMs)) {
                    timedOut = true;
                    break;
                }
            } else if (now - waitFrom >= replyWait) {
                timedOut = true;
                break;
            }
            // Returns early on socket activity, so the slice delays only the checks above, not the
            // data.
            api->multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
        }
        CURLcode code = CURLE_OK;
        bool done = false;
        int left = 0;
        // Must come before the handle is removed, as a message does not survive that; the code is
        // copied out for the same reason.
        while (CURLMsg* message = api->multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
                done = true;
            }
        }
        api->multi_remove_handle(multi, easy);
        // The local reasons go first because curl reports them only as a general abort, write
        // error or broken transfer. A write error counts as success just when the reply was cut at
        // its capacity, and a loop that ended without a completion message is a session error.
        if (result == 0) {
            if (t.cancelled) {
                result = E_CANCELLED;
            } else if (timedOut) {
                result = SystemResult(CURLE_OPERATION_TIMEDOUT);
            } else if (t.noMemory) {
                result = E_OUTOFMEMORY;
            } else if (t.shortBody) {
                result = SystemResult(CURLE_READ_ERROR);
            } else if (done && code == CURLE_WRITE_ERROR && t.capped) {
                result = 0;
            } else {
                result = done ? SystemResult(code) : E_HTTP_SESSION;
            }
        }
        // Read after a failed transfer too: Send needs the 407 of a proxy that answered and then
        // closed the connection.
        api->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    }
    // The easy handle lives on, so it is made to forget the list before the list is freed.
    api->easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    api->slist_free_all(headers);
    return result;
}

// There is no limit on attempts: each refusal asks again, and the loop ends when the answer is
// something other than 401 or 407, no proxy is in use, or the prompt gives no login. In the last
// case `status` becomes 407 even if it was 401, so callers have one value to test.
Result CHttpPostClient::SystemSession::Send(const std::string& url, const std::string& extraHeaders,
                                            Transfer& t, long& status) {
    for (;;) {
        Result r = Perform(url, extraHeaders, t, status);
        if (status != 407 && status != 401)
            return r;
        // Without a proxy the answer came from the server itself: nobody to
        // log in to. A proxy that refuses may close before reading the
        // request, so its answer counts even when the transfer then failed.
        CProxySettings settings;
        if (!ProxyInUse(settings))
            return r;
        if (!AskProxyCredentials(promptSet ? prompt : RegisteredProxyLoginPrompt(), settings)) {
            status = 407;
            return 0;  // the caller reports the refusal
        }
        proxy.loaded = false;  // the typed credentials are stored: read them again
    }
}

CHttpPostClient::CHttpPostClient() : CHttpPostClient(HttpStack::Automatic) {}

// Exactly one of `system_` and `socket_` is set here, and the other methods choose their path by
// testing `system_`. A binding that cannot be loaded leads to the same branch as an explicit
// Socket.
CHttpPostClient::CHttpPostClient(HttpStack stack) {
    const CurlApi* api = stack == HttpStack::Socket ? nullptr : LoadCurl();
    if (api != nullptr) {
        system_ = std::make_unique<SystemSession>(api);
    } else {
        socket_ = std::make_unique<CRawHttpClient>();
    }
}

CHttpPostClient::~CHttpPostClient() = default;

void CHttpPostClient::SetLoginPrompt(IProxyLoginPrompt* prompt) {
    if (system_) {
        system_->prompt = prompt;
        system_->promptSet = true;
    } else {
        socket_->SetLoginPrompt(prompt);
    }
}

Result CHttpPostClient::SetUrl(std::string_view url) {
    for (char c : url) {
        // Control characters and blanks would otherwise reach the request line, where a CR LF
        // could begin a new header.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return E_HTTP_BAD_REPLY;
    }
    size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        if (!EqualsNoCase(url.substr(0, scheme), "http"))
            return E_HTTP_BAD_REPLY;
        url.remove_prefix(scheme + 3);
    }
    size_t slash = url.find('/');
    std::string_view host = url.substr(0, slash);
    std::string path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    int port = 0;
    size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        std::string_view digits = host.substr(colon + 1);
        // Five digits at most keep std::stoi within int, so it cannot throw; 99999 passes this
        // test and fails the range check below. Port 0 is stored like a missing port and left out
        // of the URL.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return E_HTTP_BAD_REPLY;
        }
        port = std::stoi(std::string(digits));
        if (port > 65535)
            return E_HTTP_BAD_REPLY;
        host = host.substr(0, colon);
    }
    // A host name or a dotted address, nothing else (no user part).
    auto hostChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    };
    if (!std::all_of(host.begin(), host.end(), hostChar))
        return E_HTTP_BAD_REPLY;
    if (system_ && host.empty())
        return E_HTTP_BAD_REPLY;
    host_ = std::string(host);
    path_ = std::move(path);
    port_ = port;
    // For curl the handles are created here, and a failure is returned although the new target is
    // already stored.
    return system_ ? system_->Connect() : 0;
}

// "  X-A: 1\r\n" is stored as "X-A: 1\r\n". Lines add up over several calls and go out with every
// post until ClearHeaders.
Result CHttpPostClient::AddHeader(std::string_view line) {
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    if (line.empty())
        return 0;
    if (line.find_first_of("\r\n") != std::string_view::npos) {
        // The refusal is remembered, so a caller that ignores this result cannot send a request
        // that lacks the header.
        refusedHeader_ = true;
        return E_HTTP_BAD_HEADER;
    }
    extraHeaders_ += line;
    extraHeaders_ += "\r\n";
    return 0;
}

void CHttpPostClient::ClearHeaders() {
    extraHeaders_.clear();
    refusedHeader_ = false;
}

Result CHttpPostClient::Post(const void* data, int length, std::vector<uint8_t>& reply,
                             uint32_t capacity) {
    try {
        return PostOnce(data, length, reply, capacity);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

Result CHttpPostClient::PostStream(std::string_view head, int bodyFd, std::string_view tail,
                                   const std::atomic<bool>* cancel, HttpProgress progress) {
    try {
        return PostStreamOnce(head, bodyFd, tail, cancel, std::move(progress));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

Result CHttpPostClient::PostOnce(const void* data, int length, std::vector<uint8_t>& reply,
                                 uint32_t capacity) {
    // Cleared before any check, so an early error never leaves the previous reply in the caller's
    // buffer.
    reply.clear();
    if (refusedHeader_)
        return E_HTTP_BAD_HEADER;
    if (!system_) {
        std::string headers(kSocketBaseHeaders);
        headers += extraHeaders_;
        return socket_->Post(host_, port_, path_, headers, static_cast<const char*>(data), length,
                             reply, capacity);
    }
    if (system_->easy == nullptr)
        return E_HTTP_NOT_CONNECTED;
    if (length < 0 || (data == nullptr && length > 0))
        return ERROR_INVALID_PARAMETER;
    Transfer t;
    t.head = std::string_view(static_cast<const char*>(data), static_cast<size_t>(length));
    t.total = static_cast<uint64_t>(length);
    t.reply = &reply;
    t.capacity = capacity;
    long status = 0;
    // The port is written only when one was given; `path_` already begins with a slash.
    std::string url = "http://" + host_ + (port_ != 0 ? ":" + std::to_string(port_) : "") + path_;
    Result r = system_->Send(url, extraHeaders_, t, status);
    // Other HTTP statuses are not turned into results here: the caller gets 0 and whatever body
    // came with them.
    if (r == 0 && status == 407)
        return 407;  // the proxy refused and no login was given
    return r;
}

Result CHttpPostClient::PostStreamOnce(std::string_view head, int bodyFd, std::string_view tail,
                                       const std::atomic<bool>* cancel, HttpProgress progress) {
    if (refusedHeader_)
        return E_HTTP_BAD_HEADER;
    if (bodyFd < 0)
        return system_ ? ERROR_INVALID_PARAMETER : kHttpStatusNoBody;
    struct stat st {};
    if (::fstat(bodyFd, &st) != 0)
        return ERROR_INVALID_PARAMETER;
    // The length is fixed at this moment. Bytes added to the file later are not sent by curl's
    // path, and a file that shrinks ends there in CURLE_READ_ERROR.
    const uint64_t bodyLength = static_cast<uint64_t>(st.st_size);
    const uint64_t total = head.size() + bodyLength + tail.size();
    if (!system_) {
        socket_->SetCancel(cancel);
        socket_->SetProgress(std::move(progress));
        std::string headers(kSocketBaseHeaders);
        headers += extraHeaders_;
        int status = socket_->PostStream(host_, port_, path_, headers, head, bodyFd, tail, total);
        // The flag belongs to the caller and the progress function may refer to the caller's data,
        // so neither stays in the socket client after the call.
        socket_->SetCancel(nullptr);
        socket_->SetProgress({});
        // The status alone is not enough; it becomes E_CANCELLED only when the caller's flag is
        // really set, and otherwise passes through as a number.
        if (status == kHttpStatusCancelled && cancel != nullptr && cancel->load()) {
            return E_CANCELLED;
        }
        return status;
    }
    if (system_->easy == nullptr)
        return E_HTTP_NOT_CONNECTED;
    // Catches a cancel made before the start, without opening a connection.
    if (cancel != nullptr && cancel->load())
        return E_CANCELLED;
    std::vector<uint8_t> reply;
    Transfer t;
    t.head = head;
    t.fd = bodyFd;
    t.fdLength = bodyLength;
    t.tail = tail;
    t.total = total;
    t.cancel = cancel;
    t.progress = std::move(progress);
    t.reply = &reply;
    // The reply of a streamed post is dropped on return, so its size is merely bounded; reaching
    // the bound is no error.
    t.capacity = kStreamReplyBound;
    long status = 0;
    std::string url = "http://" + host_ + (port_ != 0 ? ":" + std::to_string(port_) : "") + path_;
    Result r = system_->Send(url, extraHeaders_, t, status);
    if (r != 0)
        return r;
    // Delivered is 200 or 202, as the socket client takes it; any other
    // status is the result.
    if (status != 200 && status != 202)
        return static_cast<Result>(status);
    return 0;
}

}  // namespace vantrel
