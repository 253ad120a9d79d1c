// A poster for the service exchanges in tests: it speaks to a loopback
// server exactly as the program's socket client does (request line and
// base headers, the extra headers, "Content-Length", "Connection:
// Keep-Alive", no Host line, the body and four bytes after it) and reads the
// answer until the peer closes. It records what was posted and received, and
// lets a test change either on the way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "security/exchange/ServicePoster.h"

namespace vantrel::test {

struct PostRecord {
    std::string url;
    std::vector<std::string> headers;
    std::string body;   // as sent
    std::string reply;  // as handed back
};

class LoopbackPoster : public IServicePoster {
public:
    // Called with the body before it is sent and the reply before it is
    // handed back; either may change it.
    std::function<void(std::string&)> editBody;
    std::function<void(std::string&)> editReply;
    // When set, the reply is this text and nothing is sent.
    std::optional<std::string> cannedReply;

    explicit LoopbackPoster(std::shared_ptr<std::vector<PostRecord>> log = nullptr);

    Result SetUrl(const std::string& url) override;
    void ClearHeaders() override { m_headers.clear(); }
    void AddHeader(const std::string& line) override { m_headers.push_back(line); }
    Result Post(const char* data, int length, std::string& reply, unsigned capacity) override;

private:
    std::string m_url;
    std::string m_host;
    int m_port = 80;
    std::string m_path;
    std::vector<std::string> m_headers;
    std::shared_ptr<std::vector<PostRecord>> m_log;
};

// Makes every exchange of the program use LoopbackPoster for the life of
// the object (the poster before it comes back after); `configure` prepares
// each poster made.
class UseLoopbackPoster {
public:
    explicit UseLoopbackPoster(std::function<void(LoopbackPoster&)> configure = nullptr);
    ~UseLoopbackPoster();
    // Everything posted so far.
    const std::vector<PostRecord>& Log() const { return *m_log; }

private:
    std::shared_ptr<std::vector<PostRecord>> m_log;
    ServicePosterFactory m_previous;
};

}  // namespace vantrel::test
