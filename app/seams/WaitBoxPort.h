// The modeless wait box ("Sending Receipt ... Please wait.") that logic
// without widgets opens around a long step. The widgets install a port that
// shows the program's wait box; tests install one that records.
#pragma once

#include <string>

#include "app/seams/Notifier.h"

namespace vantrel {

class WaitBoxPort {
public:
    virtual ~WaitBoxPort() = default;
    // Shows the box (caption and markup text) until Close.
    virtual void Open(NoticeOwner owner, const std::string& caption, const std::string& text) = 0;
    virtual void Close() = 0;
    // Shows the box for `milliseconds`, keeping the windows painted, then
    // closes it.
    virtual void ShowFor(NoticeOwner owner, const std::string& caption, const std::string& text,
                         int milliseconds) = 0;
};

// The process-wide port; without one installed the boxes are not shown.
WaitBoxPort& GetWaitBoxPort();
// Installs `port` (not owned; null restores the default) and returns the
// previous one.
WaitBoxPort* SetWaitBoxPort(WaitBoxPort* port);

// Opens a box for the life of the object.
class ScopedWaitBox {
public:
    ScopedWaitBox(NoticeOwner owner, const std::string& caption, const std::string& text) {
        GetWaitBoxPort().Open(owner, caption, text);
    }
    ~ScopedWaitBox() { GetWaitBoxPort().Close(); }
    ScopedWaitBox(const ScopedWaitBox&) = delete;
    ScopedWaitBox& operator=(const ScopedWaitBox&) = delete;
};

}  // namespace vantrel
