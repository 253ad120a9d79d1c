// The compose view's attachments: the Add Attachments dialog with several
// files chosen, its question about files that cannot be attached, and the
// attachment list.
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "app/message/AttachmentEntry.h"
#include "compose/view/AddAttachDlg.h"
#include "compose/view/ComposeAttachList.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Builds the attachment windows on top of a small folder of sample files. ShotFolder creates that
// folder under the system's temporary path and returns it; the dialog opens in it and the
// attachment list takes three of its files. It may be called repeatedly, since existing folders
// are accepted and the files are simply written again.
QString ShotFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/vantrel-shot-attach");
    // mkpath also creates missing parents, so this one call makes the shot folder itself as well
    // as Archive inside it.
    QDir().mkpath(folder + QStringLiteral("/Archive"));
    for (const char* name : {"board-minutes.pdf", "budget-2027.xlsx", "site-photo.jpg",
                             "contract-draft.docx", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        (void)file.open(QIODevice::WriteOnly);
        // Opening with WriteOnly empties an existing file, so each file holds one byte however
        // often this runs.
        file.write("x");
    }
    return folder;
}

}  // namespace

VANTREL_SCREENSHOT("compose-add-attachments", [] {
    auto dlg = std::make_unique<CAddAttachDlg>(
        nullptr, kAttachFilesFilter, true, nullptr, nullptr,
        OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY);
    dlg->setDirectory(ShotFolder());
    // When the file name field is not a QLineEdit the cast gives null and the dialog is shown
    // without the names.
    if (auto* edit = qobject_cast<QLineEdit*>(dlg->FileNameEdit())) {
        // Several files are written as quoted names with a space between them.
        edit->setText(QStringLiteral("\"board-minutes.pdf\" \"budget-2027.xlsx\""));
    }
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("compose-add-attachments-unattachable", [] {
    auto box = std::make_unique<CIconMessageBox>(nullptr, kMessageIcon);
    box->SetMessage(QString::fromUtf8(kUnattachableText), QString::fromUtf8(kUnattachableCaption),
                    kMessageButtonYes | kMessageButtonNo, kNoDefaultButton);
    return std::unique_ptr<QWidget>(std::move(box));
});

VANTREL_SCREENSHOT("compose-attachment-list", [] {
    auto list = std::make_unique<CComposeAttachList>(nullptr);
    const QString folder = ShotFolder();
    list->AddFiles(
        {folder + "/board-minutes.pdf", folder + "/budget-2027.xlsx", folder + "/site-photo.jpg"},
        true);
    // The fourth row is built as an entry directly, from a name and two paths, and not from a file
    // in the sample folder. Nothing here creates files at those paths.
    list->AddEntry(CAttachmentEntry("contract-draft.docx", "/tmp/Qel1a2b.tmp",
                                    "/home/ann/contract-draft.docx"));
    // Items count from 0, so this marks the second one, which exists only once the files have been
    // added.
    list->item(1)->setSelected(true);
    list->resize(460, 80);
    return std::unique_ptr<QWidget>(std::move(list));
});
