/*
 * Joins the mail document to the shell. The constructor gives the document its ports and installs
 * this object as view hub and the document as the current one, keeping what was there before; the
 * destructor puts those back. Shell calls are forwarded to the document, and its hints come back
 * through UpdateAllViews to the main view and the mail views.
 */
#include "app/main/ProgramDocument.h"

#include "app/open/WizardOpenPort.h"
#include "app/shell/QelMainFrame.h"
#include "app/shell/QelMainView.h"
#include "app/shell/VantrelFormView.h"

namespace vantrel {

CProgramDocument::CProgramDocument(OpenWizardPort* wizard, ReceiptPort* receipts) {
    // The document is given a plain pointer, so a wizard made here is kept in m_ownWizard,
    // declared before m_document and therefore destroyed after it. A wizard passed in stays the
    // caller's and must outlive this object.
    if (wizard == nullptr) {
        m_ownWizard = std::make_unique<CWizardOpenPort>();
        wizard = m_ownWizard.get();
    }
    m_document.SetOpenWizardPort(wizard);
    m_document.SetSaveDraftWizardPort(&m_saveDraftWizard);
    if (receipts != nullptr) {
        m_document.SetReceiptPort(receipts);
    }
    m_document.SetViewHub(this);
    m_previousHub = SetViewHub(this);
    m_previousDocument = SetEmailDocument(&m_document);
}

CProgramDocument::~CProgramDocument() {
    // Each global is restored just when it still points here, so a document installed later is not
    // displaced.
    if (GetEmailDocument() == &m_document) {
        SetEmailDocument(m_previousDocument);
    }
    if (GetViewHub() == this) {
        SetViewHub(m_previousHub);
    }
    if (GetShellDocument() == this) {
        SetShellDocument(nullptr);
    }
}

Result CProgramDocument::OpenMessage(NoticeOwner owner, const char* path) {
    return m_document.OpenMessage(owner, path);
}

void CProgramDocument::OpenPendingMessage() {
    m_document.OpenPendingMessage();
}

void CProgramDocument::AttachMainFrame(QelMainFrame* frame) {
    m_frame = frame;
    m_document.SetOwnerWindow(static_cast<QWidget*>(frame));
}

bool CProgramDocument::HasPendingOpenRequest() const {
    return m_document.HasPendingOpenRequest();
}

std::string CProgramDocument::CurrentFromAddress() const {
    return m_document.CurrentFromAddress();
}

void CProgramDocument::RunBusy(const std::function<void()>& work) {
    m_document.RunBusy(work);
}

int CProgramDocument::OpenMessageCommand(void* owner) {
    return m_document.OpenMessage(owner, "");
}

void CProgramDocument::UpdateAllViews(int hint, void* object) {
    // m_frame is a QPointer and turns null when the window is destroyed, so a late hint is
    // dropped.
    QelMainView* view = m_frame ? m_frame->MainView() : nullptr;
    if (view == nullptr) {
        return;
    }
    view->OnUpdate(hint, object);
    for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
        // A mail view that does not exist gives null and is skipped.
        if (VantrelFormView* mail = view->View(id)) {
            mail->OnUpdate(hint, object);
        }
    }
}

}  // namespace vantrel
