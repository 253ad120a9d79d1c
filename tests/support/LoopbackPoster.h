// A poster for the service exchanges in tests: the program's HTTP client
// (the stack a test chooses), with a record of what was posted and received
// and hooks that let a test change either on the way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "security/exchange/ServicePoster.h"
#include "security/transport/HttpPostClient.h"
#include "tests/support/ScopedSeam.h"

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

    explicit LoopbackPoster(std::shared_ptr<std::vector<PostRecord>> log = nullptr,
                            HttpStack stack = HttpStack::Automatic);

    Result SetUrl(const std::string& url) override;
    void ClearHeaders() override;
    void AddHeader(const std::string& line) override;
    Result Post(const char* data, int length, std::string& reply, unsigned capacity) override;

private:
    CHttpPostClient m_client;
    std::string m_url;
    std::vector<std::string> m_headers;
    std::shared_ptr<std::vector<PostRecord>> m_log;
};

// Makes every exchange of the program use LoopbackPoster for the life of
// the object (the poster before it comes back after); `configure` prepares
// each poster made.
class UseLoopbackPoster {
public:
    explicit UseLoopbackPoster(std::function<void(LoopbackPoster&)> configure = nullptr,
                               HttpStack stack = HttpStack::Automatic);
    ~UseLoopbackPoster();
    // Everything posted so far.
    const std::vector<PostRecord>& Log() const { return *m_log; }

private:
    std::shared_ptr<std::vector<PostRecord>> m_log;
    ScopedSeam<ServicePosterFactory> m_seam;
};

}  // namespace vantrel::test
