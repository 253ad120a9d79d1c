#include "foundation/ui/dialogs/HelpCommand.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace vantrel {

namespace {

HelpOpener& Opener() {
    static HelpOpener opener;
    return opener;
}

bool IsDocumentSuffix(const QString& suffix) {
    static const QStringList kDocuments = {QStringLiteral("pdf"), QStringLiteral("html"),
                                           QStringLiteral("htm"), QStringLiteral("xhtml"),
                                           QStringLiteral("txt"), QStringLiteral("chm")};
    return kDocuments.contains(suffix.toLower());
}

}  // namespace

HelpOpener SetHelpOpener(HelpOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

QUrl CheckHelpTarget(const QString& path, int* result) {
    int dummy = 0;
    int& out = result != nullptr ? *result : dummy;
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        out = kHelpPathNotFound;
        return QUrl();
    }
    const QUrl asUrl(trimmed, QUrl::StrictMode);
    const QString scheme = asUrl.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!asUrl.isValid() || asUrl.host().isEmpty()) {
            out = kHelpNotADocument;
            return QUrl();
        }
        out = kHelpOpened;
        return asUrl;
    }
    QString local = trimmed;
    if (scheme == QLatin1String("file")) {
        local = asUrl.toLocalFile();
    } else if (!scheme.isEmpty() && scheme.size() > 1) {
        out = kHelpNotADocument;  // another scheme: nothing for us to open
        return QUrl();
    }
    QFileInfo info(local);
    if (info.isRelative()) {
        info = QFileInfo(QDir(QCoreApplication::applicationDirPath()), local);
    }
    if (!info.exists()) {
        out = info.dir().exists() ? kHelpFileNotFound : kHelpPathNotFound;
        return QUrl();
    }
    const QFileInfo target(info.canonicalFilePath());
    if (!target.isFile() || !IsDocumentSuffix(target.suffix())) {
        out = kHelpNotADocument;
        return QUrl();
    }
    out = kHelpOpened;
    return QUrl::fromLocalFile(target.absoluteFilePath());
}

int OpenHelpFile(const QString& path) {
    int result = 0;
    const QUrl target = CheckHelpTarget(path, &result);
    if (target.isEmpty()) {
        return result;
    }
    const bool opened = Opener() ? Opener()(target) : QDesktopServices::openUrl(target);
    return opened ? kHelpOpened : kHelpNotADocument;
}

uint32_t HelpErrorStringId(int result) {
    if (result > 32) {
        return 0;
    }
    return (result == kHelpFileNotFound || result == kHelpPathNotFound) ? 8001 : 8002;
}

}  // namespace vantrel
