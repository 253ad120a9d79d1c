// The document's open requests while the message document of the open flow
// is not part of the program: requests wait while busy, exactly as the real
// document keeps them, and are then passed to a handler.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/shell/MessageDocument.h"

namespace vantrel {

class CBusyDocument : public MessageDocument {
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
        m_busy = false;
        if (m_pending) {
            const Request request = *std::exchange(m_pending, std::nullopt);
            OpenMessage(request.owner, request.path.c_str());
        }
    }
    bool IsBusy() const { return m_busy; }

private:
    struct Request {
        NoticeOwner owner;
        std::string path;
    };
    Handler m_handler;
    bool m_busy = true;
    std::optional<Request> m_pending;
};

}  // namespace vantrel
