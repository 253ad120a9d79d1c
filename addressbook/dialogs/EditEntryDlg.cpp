/*
 * Runs one dialog class in two forms, chosen by the dialog id: a group form built on GroupForm, or
 * two labelled edits for a contact. The constructor makes the controls and fills them from the
 * entry, and the user then works on those copies alone. OnOK hands the result to RewriteGroup or
 * RenameContact and lets the returned EditOutcome decide whether the dialog closes, stays open or
 * also notifies the views. The controls of the form not in use stay null, so methods test
 * m_dialogId before touching them.
 */
#include "addressbook/dialogs/EditEntryDlg.h"

#include <QLabel>
#include <QLineEdit>

#include "app/model/AddressEntry.h"
#include "app/seams/Notifier.h"
#include "app/seams/ViewHub.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kContactWidth = 400;
constexpr int kContactHeight = 150;

}  // namespace

// Any id other than kEditGroupTemplate builds the contact form. A null entry is accepted: the
// fields then stay empty, and OnOK closes without writing anything.
CEditEntryDlg::CEditEntryDlg(QWidget* parent, CAddressEntry* entry, int dialogId,
                             IListRows* mainList)
    : QelResizeDialog(parent, dialogId, 0),
      m_entry(entry),
      m_dialogId(dialogId),
      m_mainList(mainList) {
    std::string help;
    if (ReadConfigString(kConfigHelpAddress, help) == 0) {
        m_helpFilePath = QString::fromStdString(help);
    }
    if (m_dialogId == kEditGroupTemplate) {
        setWindowTitle("Edit Group");
        resize(kGroupDefaultWidth, kGroupDefaultHeight);
        m_form.Build(this, new EditFromAddressList(this), new EditToAddressList(this));
    } else {
        setWindowTitle("Edit Contact");
        resize(kContactWidth, kContactHeight);
        m_emailLabel = new QLabel("&Email Address:", this);
        m_nicknameLabel = new QLabel("&Nickname:", this);
        m_email = new QLineEdit(this);
        SetControlId(m_email, kContactEmailEditId);
        m_email->setReadOnly(true);
        m_nickname = new QLineEdit(this);
        SetControlId(m_nickname, kContactNicknameEditId);
        m_emailLabel->setBuddy(m_email);
        m_nicknameLabel->setBuddy(m_nickname);
    }
    AddOkCancelBitmapButtons(
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
        "OK",
        {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
         kBitmapCancelButtonDisabled});
    if (m_dialogId == kEditGroupTemplate) {
        m_form.Fill();
        if (m_entry != nullptr) {
            // The list gets its own copies of the members, so Add and Remove leave the entry
            // untouched until OnOK passes a new member list to RewriteGroup.
            for (const auto& member : m_entry->GetMembers()) {
                m_form.members->InsertItem(std::make_unique<CAddressEntry>(*member, false));
            }
            m_form.name->setText(QString::fromStdString(m_entry->GetDisplayNickname()));
        }
        // Connected after the name is set, so filling the field does not call UpdateOk; the call
        // at the end of the constructor sets the first state of OK.
        connect(m_form.name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    } else if (m_entry != nullptr) {
        m_email->setText(QString::fromStdString(m_entry->GetEmail()));
        m_nickname->setText(QString::fromStdString(m_entry->GetDisplayNickname()));
    }
    UpdateOk();
}

bool CEditEntryDlg::OnInitDialog() {
    QelResizeDialog::OnInitDialog();
    if (m_dialogId == kEditGroupTemplate) {
        InitSizing();
        SetMinimumTrackSize(kGroupMinWidth, kGroupMinHeight);
        m_form.name->setFocus();
    } else {
        m_nickname->setFocus();
        m_nickname->selectAll();
    }
    // Both forms need this first layout, since the constructor gives the controls no positions.
    Resize(width(), height());
    return false;
}

void CEditEntryDlg::Resize(int cx, int cy) {
    QelResizeDialog::Resize(cx, cy);
    const int buttons[] = {1, 2};
    AlignButtonsBottomRight(buttons);
    if (m_dialogId == kEditGroupTemplate) {
        m_form.Layout(cx, cy, FindControl(this, 1));
        return;
    }
    m_emailLabel->adjustSize();
    m_nicknameLabel->adjustSize();
    const int labelWidth = std::max(m_emailLabel->width(), m_nicknameLabel->width());
    // Both edits start to the right of the wider label. With labels up to 80 wide and cx at 400,
    // editLeft is 26 + 80 + 25 = 131 and editWidth is 400 - 26 - 131 = 243. The second edit starts
    // at 26 + 22 + 5 = 53 and its label at 56, the same 3 pixels lower as in the first row.
    const int editLeft = 26 + labelWidth + 25;
    const int editWidth = std::max(60, cx - 26 - editLeft);
    m_email->setGeometry(editLeft, 26, editWidth, 22);
    m_nickname->setGeometry(editLeft, 26 + 22 + 5, editWidth, 22);
    m_emailLabel->move(26, 26 + 3);
    m_nicknameLabel->move(26, 26 + 27 + 3);
}

// Keeps OK disabled while the group name is empty. In the contact form it changes nothing, so an
// empty nickname can reach RenameContact, whose outcome then decides.
void CEditEntryDlg::UpdateOk() {
    QWidget* ok = FindControl(this, 1);
    if (ok != nullptr && m_dialogId == kEditGroupTemplate) {
        ok->setEnabled(!m_form.name->text().isEmpty());
    }
}

void CEditEntryDlg::ShowDuplicate() {
    Notice notice;
    notice.owner = this;
    notice.iconBitmap = kMessageIcon;
    notice.caption = std::string(LoadStringText(kStrDuplicateNameCaption));
    notice.text = std::string(LoadStringText(kStrDuplicateNameText));
    notice.buttons = kMessageButtonOk;
    notice.fallback = kMessageButtonOk;
    GetNotifier().Show(notice);
}

void CEditEntryDlg::OnOK() {
    if (m_entry == nullptr) {
        QelResizeDialog::OnOK();
        return;
    }
    if (m_dialogId == kEditGroupTemplate) {
        // Fresh copies go to RewriteGroup because it takes ownership of them. The form's own rows
        // stay in the list, so the user can try again after a duplicate or a refusal.
        std::vector<std::unique_ptr<CAddressEntry>> members;
        for (const CAddressEntry* member : m_form.Members()) {
            members.push_back(std::make_unique<CAddressEntry>(*member, false));
        }
        m_outcome = RewriteGroup(*m_entry, m_form.name->text().toStdString(), std::move(members),
                                 m_mainList);
    } else {
        m_outcome = RenameContact(*m_entry, m_nickname->text().toStdString(), m_mainList);
    }
    switch (m_outcome) {
        case EditOutcome::Duplicate:
            ShowDuplicate();
            (m_dialogId == kEditGroupTemplate ? m_form.name : m_nickname)->setFocus();
            return;
        case EditOutcome::Refused: {
            Notice notice;
            notice.owner = this;
            notice.iconBitmap = kMessageIcon;
            notice.caption = windowTitle().toStdString();
            notice.text =
                "The change could not be saved in the Address Book. The entry is "
                "unchanged.";
            notice.buttons = kMessageButtonOk;
            notice.fallback = kMessageButtonOk;
            GetNotifier().Show(notice);
            return;  // the entry is as it was; the user may try again or cancel
        }
        // Stays open like the two cases above, but shows no notice here.
        case EditOutcome::InvalidName:
            return;
        // Views are told only when the entry really changed; Unchanged closes the dialog without a
        // refresh.
        case EditOutcome::Rewritten:
            if (ViewHub* hub = GetViewHub()) {
                hub->UpdateAllViews(kHintAddressEntryChanged, m_entry);
            }
            break;
        case EditOutcome::Unchanged:
            break;
    }
    // Reached only when the dialog is about to close; clearing any earlier would lose the member
    // list the user needs for another try.
    if (m_dialogId == kEditGroupTemplate) {
        m_form.Clear();
    }
    QelResizeDialog::OnOK();
}

void CEditEntryDlg::OnCancel() {
    if (m_dialogId == kEditGroupTemplate) {
        m_form.Clear();
    }
    QelResizeDialog::OnCancel();
}

}  // namespace vantrel
