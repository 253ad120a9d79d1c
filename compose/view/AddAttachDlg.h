// "Add Attachments": the multi-select file dialog of the compose view. Every
// chosen name passes the attachable check (AttachRules.h); when some do not,
// the user is offered to skip them and attach the rest, or to choose again.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "foundation/ui/filedialog/QelFileDialog.h"

namespace vantrel {

// The dialog's title and the skip question.
inline constexpr const char* kAddAttachTitle = "Add Attachments";
inline constexpr const char* kUnattachableCaption = "Add Attachment - Unattachable Files";
inline constexpr const char* kUnattachableText =
    "At least one of the selected files can not be attached.\n"
    "Would you like to skip these files and attach the rest?";

class CAddAttachDlg : public CQelFileDialog {
    Q_OBJECT

public:
    // `filter` as for CQelFileDialog. The flags are the caller's without
    // OFN_ENABLESIZING, with OFN_ENABLETEMPLATE and OFN_HIDEREADONLY; a save
    // dialog loses OFN_OVERWRITEPROMPT.
    CAddAttachDlg(QWidget* parent, const char* filter, bool openDialog,
                  const char* defaultExtension, const char* fileName, uint32_t flags);

    // Runs the dialog until the user settles: IDOK with AcceptedPaths() (all
    // chosen names attachable, or the user chose to skip the others), or
    // IDCANCEL.
    int DoModalChecked();

    // The paths of the last IDOK of DoModalChecked, in the order chosen.
    const QStringList& AcceptedPaths() const { return m_accepted; }
    uint32_t Flags() const { return m_flags; }

    // A regular file, or a link to one, that is not a ".lnk" shortcut.
    static bool IsAttachable(const QString& path);

    void LayoutControls() override;
    void EnableOkWhenSelected() override;

private:
    QStringList m_accepted;
    uint32_t m_flags;
};

}  // namespace vantrel
