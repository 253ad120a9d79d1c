// Marks the document busy while a command, a modal dialog or a long
// operation runs, so that a message-open request arriving meanwhile waits.
// Guards nest: the document is busy until the last one ends, and then a
// kept request runs.
#pragma once

namespace vantrel {

class QelEmailDoc;

class CDocumentBusyGuard {
public:
    explicit CDocumentBusyGuard(QelEmailDoc* document);
    ~CDocumentBusyGuard();
    CDocumentBusyGuard(const CDocumentBusyGuard&) = delete;
    CDocumentBusyGuard& operator=(const CDocumentBusyGuard&) = delete;

private:
    QelEmailDoc* m_document;
};

}  // namespace vantrel
