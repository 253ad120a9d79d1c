/*
 * Fills in the help settings from the pages installed beside the program. For each entry of
 * kHelpPages the current setting is tested first, and is replaced just when it names no usable
 * page and the installed one exists.
 */
#include "app/main/HelpPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <string>

#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"

namespace vantrel {
namespace {

// Whether `value` still names a page: a link, or a local file that exists.
bool NamesAPage(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return false;
    }
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return true;
    }
    const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : text;
    return QFileInfo(path).isFile();
}

}  // namespace

QString InstalledHelpFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

int InstallHelpSettings(const QString& folder) {
    int written = 0;
    for (const HelpPage& page : kHelpPages) {
        std::string value;
        // A setting that cannot be read counts as missing.
        if (ReadConfigString(page.item, value) == 0 && NamesAPage(QString::fromStdString(value))) {
            continue;
        }
        const QString installed = QDir(folder).filePath(QString::fromLatin1(page.file));
        if (!QFileInfo(installed).isFile()) {
            continue;  // nothing better to name
        }
        // A failed write is left out of the count and does not stop the remaining pages.
        if (WriteConfigString(page.item, installed.toStdString()) == 0) {
            ++written;
        }
    }
    return written;
}

}  // namespace vantrel
