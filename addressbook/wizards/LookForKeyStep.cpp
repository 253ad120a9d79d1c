/*
 * Shows a contact's address and a moving bar while a ticker paces the signature look-up. The
 * contact arrives by WM_WIZARD_SET_ENTRY, SetState starts the ticker when the step becomes
 * current, and WM_TICK_LOOKUP messages lead to the virtual OnLookupTick, which a derived step can
 * replace. The progress object belongs to the caller and is held by reference, and OnOK here moves
 * on only when it stands at 100.
 */
#include "addressbook/wizards/LookForKeyStep.h"

#include <QKeyEvent>
#include <QLabel>

#include "addressbook/wizards/WizardStepParts.h"
#include "app/model/AddressEntry.h"
#include "foundation/StringIds.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;
constexpr ControlTableEntry kToolTips[] = {
    {kLookupProgressId, kStrLookupProgressTip, 0, 0, 0, 0, 0, 0},
};

}  // namespace

// A negative caption id selects the default tab text, which is what the header's -1 defaults rely
// on. The look-up is handed the same progress object that m_progress refers to, so that object
// must outlive the step's use of it.
CQelLookForKeyStep::CQelLookForKeyStep(QWidget* frame, CLookupProgress& progress, int width,
                                       int height, int captionId1, int captionId2)
    : CAddressBookStep(frame, kLookForKeyTemplate, width, height,
                       captionId1 < 0 ? static_cast<int>(kStrCheckingTab) : captionId1,
                       captionId2 < 0 ? static_cast<int>(kStrOrvekSignatureTab) : captionId2),
      m_progress(progress),
      m_lookup(progress) {
    SetToolTipTable(kToolTips);
}

CQelLookForKeyStep::~CQelLookForKeyStep() = default;

void CQelLookForKeyStep::CreateControls() {
    m_heading =
        MakeStepLabel(this, kLookupHeadingId, QStringLiteral("Checking Orvek Signature for:"));
    m_address = MakeStepLabel(this, kLookupAddressId, QString(), kStepBoldFont);
    m_progressCtrl = new CQelProgressCtrl(this, kLookupProgressId);
    m_progressCtrl->setToolTip(LoadQString(kStrLookupProgressTip));
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelLookForKeyStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    // The shared value and the bar both start at 1, so they agree before the first tick.
    m_progress.Set(1);
    m_progressCtrl->OnSetRange32(0, 100);
    m_progressCtrl->SetPos(1);
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setEnabled(false);
    }
    Layout();
    return result;
}

void CQelLookForKeyStep::Layout() {
    const int right = width() - kRightMargin;
    m_heading->move(kLeft, kTop);
    const int addressTop = m_heading->geometry().bottom() + 1 + 5;
    m_address->setGeometry(kLeft, addressTop, std::max(40, right - kLeft),
                           m_address->sizeHint().height());
    m_progressCtrl->setGeometry(kLeft, m_address->geometry().bottom() + 1 + 15,
                                std::max(40, right - kLeft), 18);
}

void CQelLookForKeyStep::SetAddressText(const QString& text) {
    m_address->setText(text);
}

void CQelLookForKeyStep::SetState(int state) {
    CAddressBookStep::SetState(state);
    if (state == kStepCurrent) {
        m_lookup.Begin();
        // The bar is null until CreateControls has run, so a state change before that must not
        // touch it.
        if (m_progressCtrl != nullptr) {
            m_progressCtrl->SetPos(1);
        }
        m_ticker = StartStepTicker<CLookForKeyTicker>(this);
        QelBitmapButton* next = Button(kStepContinueId);
        // Continue is locked only when a ticker really started, because it is a tick that unlocks
        // it again.
        if (m_ticker != nullptr && next != nullptr) {
            next->setEnabled(false);
        }
    } else {
        // The ticker goes before the look-up ends, so no new tick is sent for an ended look-up. A
        // tick still in the queue is dropped by the null check in OnWindowMessage.
        m_ticker.reset();  // stops its thread
        m_lookup.End();
    }
}

// Moves the bar alone and leaves the shared progress as it was. Continue is enabled from 100
// upwards, so 99 keeps it grey.
void CQelLookForKeyStep::ShowStill(int progress) {
    m_ticker.reset();
    m_progressCtrl->SetPos(progress);
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setEnabled(progress >= 100);
    }
}

LResult CQelLookForKeyStep::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_WIZARD_SET_ENTRY) {
        // The entry is borrowed, not owned, and must stay alive while ticks may use it. A zero
        // lParam clears both the entry and the address shown; the label must already exist.
        m_entry = reinterpret_cast<CAddressEntry*>(lParam);
        SetAddressText(m_entry != nullptr ? QString::fromStdString(m_entry->GetEmail())
                                          : QString());
        return 0;
    }
    if (message == WM_TICK_LOOKUP) {
        // Ticks count only while the step is current, its bar exists and its ticker is alive;
        // others are swallowed.
        if (m_progressCtrl != nullptr && m_ticker != nullptr && GetState() == kStepCurrent) {
            OnLookupTick();
        }
        return 0;
    }
    return CAddressBookStep::OnWindowMessage(message, wParam, lParam);
}

void CQelLookForKeyStep::OnLookupTick() {
    // The look-up is passed in as a callback, so OnTick decides in which tick it runs. Without an
    // entry the callback does nothing, but the progress rules still apply.
    const auto result = m_lookup.OnTick([this] {
        if (m_entry != nullptr) {
            m_entry->LookUpSignature(StepOwner(this));
        }
    });
    // The bar is brought up to date first, so it shows the last value before OnOK can change the
    // step.
    m_progressCtrl->SetPos(m_progress.Value());
    if (result == CAddContactLookup::TickResult::kNext) {
        OnOK();
    } else if (result == CAddContactLookup::TickResult::kEnableContinue) {
        if (QelBitmapButton* next = Button(kStepContinueId)) {
            next->setEnabled(true);
        }
    }
}

void CQelLookForKeyStep::OnOK() {
    // This check also covers the call from OnLookupTick: at 99 nothing is sent, whoever calls.
    if (m_progress.Value() == 100) {
        SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    }
}

}  // namespace vantrel
