/*
 * Shows the invitation, lets the user choose the identity it goes out from and checks that
 * identity's pass phrase before moving on. The prompt functions take no handle, so this step keeps
 * one prompt at a time, and m_promptMade records whether there is one to destroy. Activate fills
 * the identities and makes the prompt, choosing another identity replaces it, and leaving the step
 * destroys it.
 */
#include "addressbook/wizards/NotifyEditStep.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "app/open/VersionOutOfDateDlg.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/WindowMessages.h"
#include "security/ui/PassPhrasePrompt.h"

namespace vantrel {
namespace {

constexpr int kLeft = 22;
constexpr int kTop = 22;
constexpr int kRightMargin = 22;

}  // namespace

CQelNotifyEdit::CQelNotifyEdit(QWidget* frame, int width, int height)
    : CAddressBookStep(frame, kNotifyEditTemplate, width, height, kStrSignTab, kStrMessageTab) {}

CQelNotifyEdit::~CQelNotifyEdit() {
    // Covers a step destroyed while its prompt still exists, as when no state change came first.
    if (m_promptMade) {
        DestroyPassPhrasePrompt();
    }
}

void CQelNotifyEdit::CreateControls() {
    m_behalf = MakeStepMarkup(this, kNotifyBehalfId, LoadQString(kStrSendOnYourBehalf));
    m_text = MakeStepLabel(this, kNotifyTextId,
                           QString::fromStdString(InvitationText(DeploymentDownloadSite())));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_from =
        MakeStepLabel(this, kNotifyFromId, QStringLiteral("Your contacts will receive this from:"));
    m_emailLabel = MakeStepLabel(this, kNotifyEmailLabelId, QStringLiteral("&Email Address:"));
    m_identities = new QComboBox(this);
    m_identities->setFont(ThemeFont(kStepTextFont));
    SetControlId(m_identities, kNotifyIdentityComboId);
    m_emailLabel->setBuddy(m_identities);
    m_phraseLabel = MakeStepLabel(this, kNotifyPhraseLabelId, QStringLiteral("Signature Phrase:"));
    // This widget stays hidden; its geometry alone marks where the prompt's edit field goes.
    m_phrasePlace = new QWidget(this);
    SetControlId(m_phrasePlace, kNotifyPhraseEditId);
    m_phrasePlace->hide();
    // A new identity chosen: a prompt of its own.
    connect(m_identities, &QComboBox::activated, this, [this] {
        // The activated signal also comes when the user picks the same entry again. Making a new
        // prompt then would throw away a phrase already typed.
        if (m_identities->currentText() != m_promptFor) {
            MakePrompt();
        }
    });
    AddStepButton(1, QStringLiteral("Send"));
    AddStepButton(2, QStringLiteral("Cancel"));
}

bool CQelNotifyEdit::OnInitDialog() {
    const bool result = CAddressBookStep::OnInitDialog();
    // Button 1 of this step sends: it wears faces of its own.
    if (QelBitmapButton* send = Button(1)) {
        send->LoadBitmaps(kBitmapSendButton, kBitmapSendButtonPressed, kBitmapSendButtonFocused,
                          kBitmapSendButtonDisabled);
        // The new faces may differ in size from the old ones, so the button is resized before the
        // row of buttons is laid out again.
        send->SizeToContent();
        LayoutButtons();
    }
    Layout();
    return result;
}

void CQelNotifyEdit::Layout() {
    const int right = width() - kRightMargin;
    m_behalf->move(kLeft, kTop);
    const int textWidth = std::max(40, right - kLeft);
    // The text wraps, so its height depends on the width it is given and must be asked for with
    // that width.
    m_text->setGeometry(kLeft, m_behalf->geometry().bottom() + 1 + 10, textWidth,
                        m_text->heightForWidth(textWidth));
    m_from->move(kLeft, m_text->geometry().bottom() + 1 + 10);
    // The wider label sets the left edge of both fields so that they line up. Labels of 90 and 110
    // put the fields at 22 + 110 + 8 = 140, and a page 500 wide leaves them 478 - 140 = 338.
    const int labelWidth =
        std::max(m_emailLabel->sizeHint().width(), m_phraseLabel->sizeHint().width());
    const int fieldLeft = kLeft + labelWidth + 8;
    const int fieldWidth = std::max(60, right - fieldLeft);
    const int comboHeight = m_identities->sizeHint().height();
    const int comboTop = m_from->geometry().bottom() + 1 + 10;
    m_identities->setGeometry(fieldLeft, comboTop, fieldWidth, comboHeight);
    // Centres the label on the combo box: with the box at 200 and 24 high, a label 16 high goes to
    // 204.
    m_emailLabel->move(kLeft, comboTop + (comboHeight - m_emailLabel->sizeHint().height()) / 2);
    const int phraseTop = comboTop + comboHeight + 8;
    m_phrasePlace->setGeometry(fieldLeft, phraseTop, fieldWidth, comboHeight);
    m_phraseLabel->move(kLeft, phraseTop + (comboHeight - m_phraseLabel->sizeHint().height()) / 2);
    // PassPhraseEdit() isn't tied to this step, so the field is moved only when this step made the
    // prompt.
    if (QLineEdit* edit = PassPhraseEdit(); edit != nullptr && m_promptMade) {
        edit->setGeometry(m_phrasePlace->geometry());
    }
}

void CQelNotifyEdit::FillIdentities() {
    m_identities->clear();
    for (const std::string& address : ActiveIdentities()) {
        m_identities->addItem(QString::fromStdString(address));
    }
    // The first identity is preselected; -1 leaves an empty list without a choice.
    m_identities->setCurrentIndex(m_identities->count() > 0 ? 0 : -1);
}

void CQelNotifyEdit::SetState(int state) {
    CAddressBookStep::SetState(state);
    // The prompt must not outlive the step's turn. Clearing the name as well keeps a later choice
    // from matching a prompt that is gone.
    if (state != kStepCurrent && m_promptMade) {
        DestroyPassPhrasePrompt();
        m_promptMade = false;
        m_promptFor.clear();
    }
}

void CQelNotifyEdit::Activate() {
    CAddressBookStep::Activate();
    // The list is rebuilt at every activation, so the choice goes back to the first identity.
    FillIdentities();
    // Without an identity nothing can be sent: the user is told, the wizard is asked to finish,
    // and no prompt is made.
    if (m_identities->count() == 0) {
        ShowIconBox(nullptr, kStrNoConfirmedSignaturesCaption, kStrNoConfirmedSignaturesText,
                    kMessageButtonOk, kMessageIcon);
        SendWindowMessage(Frame(), WM_WIZARD_FINISH, 0, 0);
        return;
    }
    MakePrompt();
}

void CQelNotifyEdit::MakePrompt() {
    // The old prompt goes first, and the flag with it, so the Layout call below doesn't move a
    // field that is gone.
    if (m_promptMade) {
        DestroyPassPhrasePrompt();
        m_promptMade = false;
    }
    // The prompt's rectangles are read from the placeholder, which must be in place by then.
    Layout();
    PassPhrasePrompt prompt;
    prompt.owner = this;
    const QRect edit = m_phrasePlace->geometry();
    // The label gets a rectangle of no size, in keeping with hideLabel below.
    prompt.labelRect = Rect{edit.left(), edit.top(), edit.left(), edit.top()};
    // QRect::right() and bottom() are the last pixels inside, while this rectangle takes the edges
    // just past them. A field at 140 and 338 wide has right() 477, which becomes 478.
    prompt.editRect = Rect{edit.left(), edit.top(), edit.right() + 1, edit.bottom() + 1};
    prompt.address = m_identities->currentText().toStdString();
    prompt.hideLabel = true;
    // Zero means success. Otherwise the step has no prompt, and OnOK does nothing until one is
    // made.
    m_promptMade = CreatePassPhrasePrompt(&prompt) == 0;
    if (m_promptMade) {
        m_promptFor = m_identities->currentText();
        PlacePassPhraseEditAfter(m_identities);
        FocusPassPhrasePrompt();
    }
}

void CQelNotifyEdit::ShowStill(const QString& identity) {
    m_identities->clear();
    m_identities->addItem(identity);
    m_identities->setCurrentIndex(0);
    MakePrompt();
}

void CQelNotifyEdit::OnOK() {
    if (!m_promptMade) {
        return;
    }
    if (CheckPassPhrase() != S_OK) {
        ShowIconBox(nullptr, kStrNotifyWrongPhraseCaption, kStrNotifyWrongPhraseText,
                    kMessageButtonOk, kMessageIcon);
        // The prompt stays in place after a wrong phrase, so the user can try again at once.
        FocusPassPhrasePrompt();
        return;
    }
    if (auto* frame = qobject_cast<CQelNotifyContactsFrame*>(Frame())) {
        // The sender is stored before the move, so the frame already holds it when the next step
        // is entered.
        frame->SetSender(m_identities->currentText().toStdString());
    }
    SendWindowMessage(Frame(), WM_WIZARD_NEXT, 0, 0);
}

QString CQelNotifyEdit::InvitationShown() const {
    return m_text->text();
}
QString CQelNotifyEdit::BehalfMarkup() const {
    return m_behalf->Text();
}

}  // namespace vantrel
