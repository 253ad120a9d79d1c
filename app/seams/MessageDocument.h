// What the main frame and the start-up need of the document: opening a
// message file (kept while the document is busy) and the end of its busy
// start-up time.
#pragma once

#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

class QelMainFrame;

class MessageDocument {
public:
    virtual ~MessageDocument() = default;
    // Opens `path`; while the document is busy the request is kept (a later
    // one replacing it) and carried out when it is no longer busy.
    virtual Result OpenMessage(NoticeOwner owner, const char* path) = 0;
    // Ends the busy start-up time and carries out a kept request.
    virtual void OpenPendingMessage() = 0;
    // The program's main frame (null when it is gone): the owner of the
    // document's windows and the place its views live.
    virtual void AttachMainFrame(QelMainFrame*) {}
};

}  // namespace vantrel
