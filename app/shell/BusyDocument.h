// The document's open requests, kept while the document is busy (from its
// making to the end of start-up, and while a view runs a command under its
// guard; a later request replaces an earlier one) and then passed to the
// handler that opens them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/shell/MessageDocument.h"
#include "app/shell/ShellDocument.h"

namespace vantrel {

class CBusyDocument : public MessageDocument, public ShellDocument {
public:
    using Handler = std::function<void(NoticeOwner, const std::string&)>;
    explicit CBusyDocument(Handler handler) : m_handler(std::move(handler)) {}

    Result OpenMessage(NoticeOwner owner, const char* path) override {
        const std::string file = path ? path : "";
        if (m_busy) {
            m_pending = Request{owner, file};
            return 0;
        }
        if (m_handler) {
            m_handler(owner, file);
        }
        return 0;
    }
    void OpenPendingMessage() override {
        if (m_busy > 0) {
            --m_busy;
        }
        if (m_busy == 0 && m_pending) {
            const Request request = *std::exchange(m_pending, std::nullopt);
            OpenMessage(request.owner, request.path.c_str());
        }
    }
    bool IsBusy() const { return m_busy > 0; }

    // ShellDocument
    bool HasPendingOpenRequest() const override { return m_pending.has_value(); }
    std::string CurrentFromAddress() const override { return {}; }
    void RunBusy(const std::function<void()>& work) override {
        ++m_busy;
        work();
        OpenPendingMessage();
    }

private:
    struct Request {
        NoticeOwner owner;
        std::string path;
    };
    Handler m_handler;
    int m_busy = 1;  // start-up
    std::optional<Request> m_pending;
};

}  // namespace vantrel
