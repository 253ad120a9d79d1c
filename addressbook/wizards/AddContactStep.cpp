/*
 * Collects an e-mail and a nickname, turns them into a stored contact and moves the wizard on.
 * OnOK does the work in a fixed order: build the entry, store it, give it to the frame, announce
 * it, then ask for the next step. A failure in building or storing returns early with the typed
 * text intact, so the user can correct it. Continue follows the e-mail field alone; the nickname
 * may be empty as far as the button is concerned.
 */
#include "addressbook/wizards/AddContactStep.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "addressbook/wizards/AddContactFrame.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/AddContactRules.h"
#include "app/model/AddressEntry.h"
#include "foundation/StringIds.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kEditRightMargin = 27;
constexpr ControlTableEntry kToolTips[] = {
    {kAddNicknameEditId, kStrNewNicknameTip, 0, 0, 0, 0, 0, 0},
    {kAddEmailEditId, kStrNewEmailTip, 0, 0, 0, 0, 0, 0},
};

}  // namespace

CQelAddContactStep::CQelAddContactStep(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kAddContactTemplate, width, height, kStrAddTab, kStrContactTab) {
    SetToolTipTable(kToolTips);
}

void CQelAddContactStep::CreateControls() {
    m_emailLabel = MakeStepMarkup(this, kAddEmailLabelId, LoadQString(kStrEnterEmailLabel));
    m_email = MakeStepEdit(this, kAddEmailEditId);
    m_nicknameLabel = MakeStepMarkup(this, kAddNicknameLabelId, LoadQString(kStrNicknameLabel));
    m_nickname = MakeStepEdit(this, kAddNicknameEditId);
    m_example = MakeStepMarkup(this, kAddExampleId, LoadQString(kStrEmailExample));
    m_email->setToolTip(LoadQString(kStrNewEmailTip));
    m_nickname->setToolTip(LoadQString(kStrNewNicknameTip));
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
    connect(m_email, &QLineEdit::textChanged, this, [this] { UpdateContinue(); });
    setTabOrder(m_email, m_nickname);
}

bool CQelAddContactStep::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    // Layout and UpdateContinue dereference the controls, so CreateControls must have run by the
    // time the base call returns.
    Layout();
    UpdateContinue();
    return result;
}

void CQelAddContactStep::Layout() {
    // Both edits start right of the wider label, so they line up. With labels up to 100 wide in a
    // step 450 wide, the edits start at 22 + 100 + 5 = 127 and are 450 - 27 - 127 = 296 wide; very
    // long labels leave them at least 40.
    const int labelWidth =
        std::max(m_emailLabel->sizeHint().width(), m_nicknameLabel->sizeHint().width());
    const int editLeft = kLeft + labelWidth + 5;
    const int editWidth = std::max(40, width() - kEditRightMargin - editLeft);
    const int editHeight = m_email->sizeHint().height();
    m_email->setGeometry(editLeft, kTop, editWidth, editHeight);
    m_emailLabel->move(kLeft, kTop + (editHeight - m_emailLabel->sizeHint().height()) / 2);
    const int second = kTop + editHeight + 10;
    m_nickname->setGeometry(editLeft, second, editWidth, editHeight);
    m_nicknameLabel->move(kLeft, second + (editHeight - m_nicknameLabel->sizeHint().height()) / 2);
    m_example->move(editLeft, second + editHeight + 10);
}

void CQelAddContactStep::UpdateContinue() {
    if (QelBitmapButton* next = Button(kStepContinueId)) {
        next->setEnabled(!m_email->text().isEmpty());
    }
}

void CQelAddContactStep::Activate() {
    CAddressBookStep::Activate();
    m_email->setFocus();
}

void CQelAddContactStep::OnOK() {
    // Enter calls OnOK directly from the key handler, past the disabled button, so the empty
    // address is checked again here.
    if (m_email->text().isEmpty()) {
        return;  // Continue is disabled
    }
    NewContact contact =
        MakeNewContact(m_nickname->text().toStdString(), m_email->text().toStdString());
    if (contact.entry == nullptr) {
        ShowNewContactRefusal(contact);
        m_email->setFocus();
        return;
    }
    // Store runs while the step still owns the entry, so a refused contact is freed on return and
    // nothing has reached the frame.
    if (contact.entry->Store(StepOwner(this)) != S_OK) {
        // The name is taken (the store said so in its box).
        m_nickname->setFocus();
        m_nickname->selectAll();
        return;
    }
    auto* frame = qobject_cast<CAddContactFrame*>(Frame());
    CAddressEntry* entry =
        frame != nullptr ? frame->KeepStoredEntry(std::move(contact.entry)) : nullptr;
    // Clearing leaves blank fields for another round, and emptying the e-mail also disables
    // Continue through textChanged.
    m_email->clear();
    m_nickname->clear();
    // The entry is announced before the move, so that it is known when the next step takes over.
    SendWindowMessage(Frame(), WM_WIZARD_SET_ENTRY, 0, reinterpret_cast<LParam>(entry));
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

}  // namespace vantrel
