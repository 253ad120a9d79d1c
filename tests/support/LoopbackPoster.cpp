/*
 * Posts through the HTTP client and records each exchange, with hooks on both sides. Post copies
 * URL, headers and body into a record, lets the body be edited, takes the reply from the client or
 * the canned text, edits and trims it, and appends the record to a shared log. UseLoopbackPoster
 * installs a factory whose posters all write to one log.
 */
#include "tests/support/LoopbackPoster.h"

namespace vantrel::test {

LoopbackPoster::LoopbackPoster(std::shared_ptr<std::vector<PostRecord>> log, HttpStack stack)
    : m_client(stack), m_log(std::move(log)) {}

Result LoopbackPoster::SetUrl(const std::string& url) {
    m_url = url;
    return m_client.SetUrl(url);
}

void LoopbackPoster::ClearHeaders() {
    m_headers.clear();
    m_client.ClearHeaders();
}

void LoopbackPoster::AddHeader(const std::string& line) {
    m_headers.push_back(line);
    (void)m_client.AddHeader(line);
}

Result LoopbackPoster::Post(const char* data, int length, std::string& reply, unsigned capacity) {
    PostRecord record{m_url, m_headers, std::string(data, static_cast<size_t>(length)), {}};
    if (editBody) {
        editBody(record.body);
    }
    if (cannedReply) {
        reply = *cannedReply;
    } else {
        std::vector<uint8_t> bytes;
        // The whole answer comes back, so that a test may change it before the cap.
        const Result r = m_client.Post(record.body.data(), static_cast<int>(record.body.size()),
                                       bytes, editReply ? 1u << 20 : capacity);
        // A failed post leaves here, so it adds no record and the reply hook does not run.
        if (r != S_OK) {
            return r;
        }
        reply.assign(bytes.begin(), bytes.end());
    }
    if (editReply) {
        editReply(reply);
    }
    // Cut after the hook, so edited and canned replies keep to the caller's limit too: 1500 bytes
    // at a capacity of 1000 become the first 1000.
    if (reply.size() > capacity) {
        reply.resize(capacity);
    }
    record.reply = reply;
    if (m_log) {
        m_log->push_back(record);
    }
    return S_OK;
}

UseLoopbackPoster::UseLoopbackPoster(std::function<void(LoopbackPoster&)> configure,
                                     HttpStack stack)
    : m_log(std::make_shared<std::vector<PostRecord>>()),
      m_seam(SetServicePosterFactory,
             [log = m_log, configure, stack]() -> std::unique_ptr<IServicePoster> {
                 auto poster = std::make_unique<LoopbackPoster>(log, stack);
                 if (configure) {
                     configure(*poster);
                 }
                 return poster;
             }) {}

UseLoopbackPoster::~UseLoopbackPoster() = default;

}  // namespace vantrel::test
