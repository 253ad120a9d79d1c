/*
 * Shows whether the current contact has a signature and lets the user add another or finish.
 * WM_WIZARD_SET_ENTRY only stores the entry pointer; the texts are built later, when SetState
 * makes the step current, so they reflect the entry's state at that moment. More sends
 * WM_WIZARD_RESTART and Done sends WM_WIZARD_NEXT, which past the last step ends the wizard. The
 * entry is borrowed and must outlive its display here.
 */
#include "addressbook/wizards/AddDoneStep.h"

#include <QKeyEvent>
#include <QLabel>

#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/AddContactRules.h"
#include "app/model/AddressEntry.h"
#include "foundation/StringIds.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;
constexpr ControlTableEntry kToolTips[] = {
    {kAddDoneMoreId, kStrMoreTip, 0, 0, 0, 0, 0, 0},
    {kAddDoneDoneId, kStrDoneTip, 0, 0, 0, 0, 0, 0},
};

}  // namespace

CQelAddDoneStep::CQelAddDoneStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kAddDoneTemplate, width, height, kStrCompleteTab, kStrBlankTab) {
    SetToolTipTable(kToolTips);
}

void CQelAddDoneStep::CreateControls() {
    // The heading text is a placeholder until ShowResult replaces it with the one for the actual
    // result.
    m_heading =
        MakeStepLabel(this, kAddDoneHeadingId, LoadQString(kStrSignatureFoundRow), kStepBoldFont);
    m_for = MakeStepLabel(this, kAddDoneForId, QStringLiteral("for:"));
    m_address = MakeStepLabel(this, kAddDoneAddressId, QString(), kStepBoldFont);
    m_appearance = MakeStepLabel(this, kAddDoneAppearanceId, QString());
    m_appearance->setWordWrap(true);
    AddStepButton(kAddDoneDoneId, QStringLiteral("Done"))->setToolTip(LoadQString(kStrDoneTip));
    AddStepButton(kAddDoneMoreId, QStringLiteral("More"))->setToolTip(LoadQString(kStrMoreTip));
}

bool CQelAddDoneStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    Layout();
    return result;
}

void CQelAddDoneStep::Layout() {
    const int right = width() - kRightMargin;
    // Each label is placed from the geometry of the one before, so the order matters. QRect's
    // bottom() is the last row inside, hence the + 1: a heading at 22 with height 16 has bottom
    // 37, and the next row starts at 37 + 1 + 5 = 43.
    m_heading->adjustSize();
    m_heading->move(kLeft, kTop);
    m_for->adjustSize();
    m_for->move(kLeft, m_heading->geometry().bottom() + 1 + 5);
    const int addressLeft = m_for->geometry().right() + 1 + 5;
    m_address->setGeometry(addressLeft, m_for->y(), std::max(40, right - addressLeft),
                           std::max(m_for->height(), m_address->sizeHint().height()));
    const int textWidth = std::max(40, right - kLeft);
    // The wrapped text's height depends on its width; the floor of one label height keeps an empty
    // text from collapsing.
    m_appearance->setGeometry(kLeft, m_address->geometry().bottom() + 1 + 10, textWidth,
                              std::max(m_appearance->heightForWidth(textWidth), m_for->height()));
}

void CQelAddDoneStep::ShowResult() {
    m_address->setText(m_entry != nullptr ? QString::fromStdString(m_entry->GetEmail())
                                          : QString());
    // Without an entry the step reports "not found" with a blank address.
    const bool found = m_entry != nullptr && m_entry->IsActive();
    if (found) {
        // A found signature is also saved with the entry, so showing the result writes to the
        // address book.
        m_entry->StampAndSave(kEntryPropSignatureInfo);
    }
    const AddDoneTexts texts = MakeAddDoneTexts(found);
    m_heading->setText(QString::fromStdString(texts.heading));
    m_appearance->setText(QString::fromStdString(texts.appearance));
    // The new texts have other sizes, so the labels are placed again.
    Layout();
}

void CQelAddDoneStep::SetState(int state) {
    CAddressBookStep::SetState(state);
    // Before the controls exist the labels are null, and ShowResult would dereference them.
    if (state == kStepCurrent && IsCreated()) {
        ShowResult();
    }
}

void CQelAddDoneStep::Activate() {
    CAddressBookStep::Activate();
    if (QelBitmapButton* more = Button(kAddDoneMoreId)) {
        // With the focus here, Enter pressed straight away means More, because OnOK decides by the
        // focus.
        more->setFocus();
    }
}

LResult CQelAddDoneStep::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_WIZARD_SET_ENTRY) {
        m_entry = reinterpret_cast<CAddressEntry*>(lParam);
        return 0;
    }
    return CAddressBookStep::OnWindowMessage(message, wParam, lParam);
}

void CQelAddDoneStep::OnOK() {
    if (focusWidget() == Button(kAddDoneMoreId)) {
        SendWindowMessage(Frame(), WM_WIZARD_RESTART, 0, 0);
    } else {
        SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
    }
}

void CQelAddDoneStep::OnCancel() {
    // Replaces the base's WM_WIZARD_FINISH, so Cancel and Done leave by the same route as
    // completing the last step.
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

QString CQelAddDoneStep::HeadingText() const {
    return m_heading->text();
}
QString CQelAddDoneStep::AppearanceText() const {
    return m_appearance->text();
}
QString CQelAddDoneStep::AddressText() const {
    return m_address->text();
}

bool CQelAddDoneStep::OnStepCommand(int controlId) {
    if (controlId == kAddDoneMoreId) {
        // A click restarts whatever has the focus, unlike Enter in OnOK.
        SendWindowMessage(Frame(), WM_WIZARD_RESTART, 0, 0);
        return true;
    }
    if (controlId == kAddDoneDoneId) {
        OnCancel();
        return true;
    }
    return false;
}

}  // namespace vantrel
