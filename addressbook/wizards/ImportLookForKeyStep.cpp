/*
 * Runs the import of the picked rows as a wizard page on top of the look-up step. Becoming current
 * builds a new run over the select step's list, the main list and the complete step's list. The
 * base class supplies the ticker, the labels and the bar, and its ticks arrive in OnLookupTick,
 * which drives the run instead of the base look-up and then moves the wizard on or cancels it.
 */
#include "addressbook/wizards/ImportLookForKeyStep.h"

#include <QLabel>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/wizards/ImportAddressBookFrame.h"
#include "addressbook/wizards/ImportCompleteStep.h"
#include "addressbook/wizards/SelectContactsStep.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

CQelImportLookForKeyStep::CQelImportLookForKeyStep(QWidget* frame, int width, int height)
    : CQelLookForKeyStep(frame, ImportLookupProgress(), width, height) {}

CQelImportLookForKeyStep::~CQelImportLookForKeyStep() = default;

void CQelImportLookForKeyStep::SetState(int state) {
    CQelLookForKeyStep::SetState(state);
    auto* frame = qobject_cast<CQelImportAddressBookFrame*>(Frame());
    // Leaving the step ends the run but keeps the object, so Run() still answers afterwards.
    if (state != kStepCurrent || frame == nullptr || !IsCreated()) {
        if (m_run)
            m_run->End();
        return;
    }
    ImportSelectAddressList* source = frame->SelectStepPage()->List();
    m_run = std::make_unique<CImportRun>(ImportLookupProgress(), source, frame->MainList(),
                                         frame->CompleteStepPage()->List());
    m_run->SetOwner(StepOwner(this));
    m_run->SetShowName(
        [this](const std::string& name) { SetAddressText(QString::fromStdString(name)); });
    // A flag left from an earlier pass would let OnOK move on before the new run is done.
    m_moveOn = false;
    m_run->Begin(source->GetSelectedRows());
}

LResult CQelImportLookForKeyStep::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_WIZARD_SET_ENTRY) {
        return 0;  // the importer: this step works on the picked rows
    }
    return CQelLookForKeyStep::OnWindowMessage(message, wParam, lParam);
}

void CQelImportLookForKeyStep::OnLookupTick() {
    if (!m_run) {
        return;
    }
    const CImportRun::TickResult result = m_run->OnTick();
    Progress()->SetPos(m_run->Progress());
    if (result == CImportRun::TickResult::kNext) {
        // Set before OnOK, which ignores calls, such as one from the Continue button, until the
        // run has finished.
        m_moveOn = true;
        OnOK();
    } else if (result == CImportRun::TickResult::kCancel) {
        if (auto* frame = qobject_cast<QMSFrame*>(Frame())) {
            frame->Cancel();
        }
    }
}

void CQelImportLookForKeyStep::OnOK() {
    if (m_moveOn) {
        SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    }
}

}  // namespace vantrel
