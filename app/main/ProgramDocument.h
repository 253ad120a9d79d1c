// The program's document as the shell meets it: QelEmailDoc behind the
// shell's seam (ShellDocument, for start-up, the main frame and the views)
// and the view hub that carries the
// document's hints to the main view and its mail views. The open wizard and
// the receipts are the program's own unless a test gives others.
#pragma once

#include <QPointer>
#include <memory>

#include "app/document/QelEmailDoc.h"
#include "app/savedraft/WizardSaveDraftPort.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"

namespace vantrel {

class QelMainFrame;

class CProgramDocument : public ShellDocument, public ViewHub {
public:
    // Null ports: the widgets' open wizard and the program's receipts.
    explicit CProgramDocument(OpenWizardPort* wizard = nullptr, ReceiptPort* receipts = nullptr);
    ~CProgramDocument() override;

    QelEmailDoc& Document() { return m_document; }
    const QelEmailDoc& Document() const { return m_document; }

    // ShellDocument
    Result OpenMessage(NoticeOwner owner, const char* path) override;
    void OpenPendingMessage() override;
    void AttachMainFrame(QelMainFrame* frame) override;
    bool HasPendingOpenRequest() const override;
    std::string CurrentFromAddress() const override;
    void RunBusy(const std::function<void()>& work) override;
    int OpenMessageCommand(void* owner) override;

    // ViewHub: the main view, then each mail view.
    void UpdateAllViews(int hint, void* object) override;

private:
    std::unique_ptr<OpenWizardPort> m_ownWizard;
    WizardSaveDraftPort m_saveDraftWizard;
    QelEmailDoc m_document;
    QPointer<QelMainFrame> m_frame;
    ViewHub* m_previousHub = nullptr;
    QelEmailDoc* m_previousDocument = nullptr;
};

}  // namespace vantrel
