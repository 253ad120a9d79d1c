/*
 * Lets the user pick files and lets through only names that pass the attachable check.
 * DoModalChecked drives the base dialog in a loop, sorting each answer into m_accepted, and ends
 * on a cancel, a clean choice or a yes to skipping the rest. The OK button follows the file-name
 * field, and is set again after each layout.
 */
#include "compose/view/AddAttachDlg.h"

#include <QLineEdit>

#include "compose/rules/AttachRules.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

uint32_t DialogFlags(bool openDialog, uint32_t flags) {
    flags = (flags & ~OFN_ENABLESIZING) | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    if (!openDialog) {
        flags &= ~OFN_OVERWRITEPROMPT;
    }
    return flags;
}

}  // namespace

// The base constructor cannot reach this class's overrides, so OK's first state is set in the body
// here.
CAddAttachDlg::CAddAttachDlg(QWidget* parent, const char* filter, bool openDialog,
                             const char* defaultExtension, const char* fileName, uint32_t flags)
    : CQelFileDialog(parent, openDialog, defaultExtension, fileName, DialogFlags(openDialog, flags),
                     filter),
      m_flags(DialogFlags(openDialog, flags)) {
    setWindowTitle(QString::fromUtf8(kAddAttachTitle));
    // The other compose dialogs' help document.
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
    EnableOkWhenSelected();
}

bool CAddAttachDlg::IsAttachable(const QString& path) {
    return vantrel::IsAttachable(path.toStdString());
}

// A yes gives IDOK even when nothing chosen was attachable, so callers must expect an empty
// AcceptedPaths().
int CAddAttachDlg::DoModalChecked() {
    for (;;) {
        // Qt's dialog has no fixed buffer for the names: every choice fits.
        if (DoModal() != IDOK) {
            return IDCANCEL;
        }
        // Each round starts afresh; names accepted before a repeated choice must not mix with the
        // new ones.
        m_accepted.clear();
        const QStringList chosen = GetPathNames();
        for (const QString& path : chosen) {
            if (IsAttachable(path)) {
                m_accepted << path;
            }
        }
        if (m_accepted.size() == chosen.size()) {
            return IDOK;
        }
        int answer = 0;
        WithoutKeyboardHook([this, &answer] {
            CIconMessageBox box(this, kMessageIcon);
            answer = box.Show(QString::fromUtf8(kUnattachableText),
                              QString::fromUtf8(kUnattachableCaption),
                              kMessageButtonYes | kMessageButtonNo, kNoDefaultButton);
        });
        if (answer == static_cast<int>(kMessageButtonYes)) {
            return IDOK;
        }
        // Any answer but yes reopens the dialog, and a cancel there leaves no paths behind.
        m_accepted.clear();
    }
}

void CAddAttachDlg::LayoutControls() {
    CQelFileDialog::LayoutControls();
    EnableOkWhenSelected();
}

void CAddAttachDlg::EnableOkWhenSelected() {
    // OK only while the file-name field holds a name.
    if (OkButton() == nullptr) {
        return;
    }
    // The cast gives null for a missing field or another kind of widget, and OK is then disabled.
    // A name of blanks counts as empty.
    const auto* edit = qobject_cast<QLineEdit*>(FileNameEdit());
    OkButton()->setEnabled(edit != nullptr && !edit->text().trimmed().isEmpty());
}

}  // namespace vantrel
