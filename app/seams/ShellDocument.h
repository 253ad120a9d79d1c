// What the shell's views need of the document: whether an open request is
// waiting, the sender of the current record, and the busy guard under which
// a view runs a modal command. The document implements it; tests script it.
#pragma once

#include <functional>
#include <string>

namespace vantrel {

class ShellDocument {
public:
    virtual ~ShellDocument() = default;
    // True while an open request is kept for later (a file named on the
    // command line, or one handed over while the document was busy).
    virtual bool HasPendingOpenRequest() const = 0;
    // The From address of the document's current record.
    virtual std::string CurrentFromAddress() const = 0;
    // Runs `work` under the document's busy guard; an open request that
    // arrives meanwhile runs once the guard ends.
    virtual void RunBusy(const std::function<void()>& work) = 0;
    // The view's Open command: the open flow with no file named, so that its
    // file step asks for one. Negative when nothing was opened.
    virtual int OpenMessageCommand(void* owner) = 0;
};

// The process-wide document; null while there is none.
ShellDocument* GetShellDocument();
// Installs `document` (not owned) and returns the previous one.
ShellDocument* SetShellDocument(ShellDocument* document);

}  // namespace vantrel
