/*
 * Collects a name and members for a new group and stores it in the address book. The constructor
 * builds the shared GroupForm and fills its lists; OnOK turns the form into an entry with
 * MakeGroup, stores it and tells the views. If either step fails the dialog stays open with the
 * form intact, and only success or a cancel clears it.
 */
#include "addressbook/dialogs/NewGroupDlg.h"

#include <QLineEdit>

#include "addressbook/rules/EntryEdit.h"
#include "app/model/AddressEntry.h"
#include "app/seams/ViewHub.h"
#include "foundation/BitmapIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"

namespace vantrel {

CNewGroupDlg::CNewGroupDlg(QWidget* parent) : QelResizeDialog(parent, kGroupTemplate, 0) {
    setWindowTitle("Add Group");
    resize(kGroupDefaultWidth, kGroupDefaultHeight);
    std::string help;
    if (ReadConfigString(kConfigHelpAddress, help) == 0) {
        m_helpFilePath = QString::fromStdString(help);
    }
    m_source = new AddFromAddressList(this);
    m_members = new AddToAddressList(this);
    m_form.Build(this, m_source, m_members);
    AddOkCancelBitmapButtons(
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
        "OK",
        {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
         kBitmapCancelButtonDisabled});
    connect(m_form.name, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    m_form.Fill();
    UpdateOk();
}

CNewGroupDlg::~CNewGroupDlg() = default;

bool CNewGroupDlg::OnInitDialog() {
    QelResizeDialog::OnInitDialog();
    InitSizing();
    SetMinimumTrackSize(kGroupMinWidth, kGroupMinHeight);
    Resize(width(), height());
    UpdateOk();
    m_form.name->setFocus();
    return false;
}

void CNewGroupDlg::Resize(int cx, int cy) {
    QelResizeDialog::Resize(cx, cy);
    const int buttons[] = {1, 2};
    AlignButtonsBottomRight(buttons);
    m_form.Layout(cx, cy, FindControl(this, 1));
}

// The name is trimmed before the test, so a name of spaces alone leaves OK disabled.
void CNewGroupDlg::UpdateOk() {
    if (QWidget* ok = FindControl(this, 1)) {
        ok->setEnabled(!TrimEntryText(m_form.name->text().toStdString()).empty());
    }
}

void CNewGroupDlg::OnOK() {
    EditOutcome outcome{};
    auto group = MakeGroup(m_form.name->text().toStdString(), m_form.Members(), outcome);
    if (!group) {
        return;  // a name with ';': the dialog stays open
    }
    // On failure the unsaved group is destroyed on return, and the next OK builds a new one from
    // the form.
    if (group->Store(this) != S_OK) {
        m_form.name->setFocus();
        return;
    }
    // The dialog takes ownership before the views are told, so the pointer they receive outlives
    // this method.
    m_created = std::move(group);
    if (ViewHub* hub = GetViewHub()) {
        hub->UpdateAllViews(kHintAddressEntryChanged, m_created.get());
    }
    m_form.Clear();
    QelResizeDialog::OnOK();
}

void CNewGroupDlg::OnCancel() {
    m_form.Clear();
    QelResizeDialog::OnCancel();
}

}  // namespace vantrel
