// What the shell needs of the document: for start-up and the main frame,
// opening a message file (kept while the document is busy) and the end of
// its busy start-up time; for the views, whether an open request is
// waiting, the sender of the current record, and the busy guard under which
// a view runs a modal command. The document implements it; tests script it.
#pragma once

#include <functional>
#include <string>

#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

class QelMainFrame;

class ShellDocument {
public:
    virtual ~ShellDocument() = default;
    // Opens `path`; while the document is busy the request is kept (a later
    // one replacing it) and carried out when it is no longer busy.
    virtual Result OpenMessage(NoticeOwner owner, const char* path) = 0;
    // Ends the busy start-up time and carries out a kept request.
    virtual void OpenPendingMessage() = 0;
    // The program's main frame (null when it is gone): the owner of the
    // document's windows and the place its views live.
    virtual void AttachMainFrame(QelMainFrame*) {}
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
