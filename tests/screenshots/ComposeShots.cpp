// The compose view's dialogs: Edit Email ID and Attach File List.
#include <QDir>
#include <QFile>

#include "compose/view/AttachFileList.h"
#include "compose/view/EmailIdDlg.h"
#include "security/keystore/AddressFiles.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

VANTREL_SCREENSHOT("compose-edit-email-id", [] {
    (void)WriteEmailIdFile("ann.smith@example.org",
                           "\n\nAnn Smith\nSales Director, Example Ltd.\n+44 20 7946 0000");
    auto dlg = std::make_unique<CEmailIdDlg>(nullptr);
    dlg->SetAddress(QStringLiteral("ann.smith@example.org"));
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("compose-attach-file-list", [] {
    const QString folder = QDir::tempPath() + QStringLiteral("/vantrel-shot-lists");
    QDir().mkpath(folder);
    for (const char* name : {"march-send.txt", "board-pack.txt", "notes.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        (void)file.open(QIODevice::WriteOnly);
        file.write("/home/ann/report.pdf\n");
    }
    auto dlg = std::make_unique<CAttachFileList>(nullptr);
    dlg->setDirectory(folder);
    return std::unique_ptr<QWidget>(std::move(dlg));
});
