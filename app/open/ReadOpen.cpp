/*
 * Sets up the file dialog that picks the message to open and passes the chosen path on. The
 * constructor takes its directory from StartFolder, and CheckChosenFile writes the setting
 * StartFolder reads, which carries the folder from one run to the next.
 */
#include "app/open/ReadOpen.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/files/UtilLibrary.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/wizard/QMSElement.h"
#include "platform/strings/StringTable.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

namespace {

constexpr int kDocumentsFolder = 5;

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

// String 5312 with "All Files", as pairs of a description and its pattern.
QStringList OpenFilters() {
    const QString filter = QString::fromStdString(
        FormatText(LoadStringText(kStrOpenFileFilter), {LoadStringText(kStrAllFiles)}));
    // Empty parts are skipped, so a closing "|" adds nothing, and a description left without a
    // pattern is dropped by the loop. For example "A|*.a|B (*.b)|*.b|" gives "A (*.a)" and "B
    // (*.b)".
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt reads the patterns from a description's parentheses; one that
        // is its own pattern stands alone.
        out << (parts[i] == parts[i + 1] || parts[i].contains(QLatin1Char('('))
                    ? parts[i]
                    : QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]));
    }
    return out;
}

}  // namespace

QString CReadOpen::StartFolder() {
    std::string folder;
    if (ReadConfigString(kConfigFileOpenDirectory, folder) != 0 || folder.empty()) {
        GetSpecialFolderPath(kDocumentsFolder, folder);
    }
    const QString path = QString::fromStdString(folder);
    // An empty result tells the constructor to leave the dialog's own directory as it is.
    return QFileInfo(path).isDir() ? path : QString();
}

CReadOpen::CReadOpen(QWidget* owner, const char* fileName)
    : QMSFileElement(owner, true, nullptr, fileName, 0, kStrSelectTab, kStrAFileTab, 450, 250) {
    setWindowTitle(Text(kStrOpenTitle));
    m_helpFilePath = HelpFileOfSetting(kConfigHelpRead);
    setNameFilters(OpenFilters());
    SetDefaultExtension(QLatin1Char('.') + Text(kStrMessageExtension));
    const QString start = StartFolder();
    if (!start.isEmpty()) {
        setDirectory(start);
    }
    if (QelBitmapButton* ok = OkButton()) {
        ok->setText(QStringLiteral("Continue"));
        ok->LoadBitmaps(kBitmapContinueButton, kBitmapContinueButtonPressed,
                        kBitmapContinueButtonFocused, kBitmapContinueButtonDisabled);
        // Sized last, once the new text and bitmaps are in place.
        ok->SizeToContent();
    }
    // The step after this one shows only its tab.
    m_next = new QMSElement(nullptr, 7001, 450, 229, kStrEnterTab, kStrSignatureTab);
    // The element is built without a frame and then parented to the dialog, so Qt deletes it with
    // the dialog. Step indexes count from 0, which makes 1 the second tab.
    m_next->setParent(this);
    m_next->hide();
    m_next->SetStepIndex(1);
    AddSiblingStep(m_next);
}

CReadOpen::~CReadOpen() = default;

// Keeps the path for GetChosenPath and saves its absolute folder: /a/b/c.qel stores /a/b.
int CReadOpen::CheckChosenFile() {
    m_chosen = GetPathName();
    const QString folder = QFileInfo(m_chosen).absolutePath();
    WriteConfigString(kConfigFileOpenDirectory, folder.toStdString());
    return 0;
}

}  // namespace vantrel
