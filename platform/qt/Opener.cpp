/*
 * Checks links and local paths and hands those it accepts to a launcher as a QUrl. OpenHelpTarget
 * sorts its target into an absolute path, a URL or a bare name and passes it to OpenChosenDocument
 * or OpenLink, which do the checking and end in Launch. IsOpenableDocument works from the path
 * text through file status and suffix to MIME type, and stops at the first refusal.
 */
#include "platform/qt/Opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantrel {
namespace {

// Types that are run rather than read, and everything derived from them.
const QStringList& ProgramTypes() {
    static const QStringList types = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-pie-executable",
        "application/x-object",
        "application/x-shellscript",
        "application/x-desktop",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/x-msi",
        "application/vnd.microsoft.portable-executable",
        "application/x-ms-shortcut",
        "application/x-java-archive",
        "application/x-java-jnlp-file",
        "application/x-perl",
        "application/x-ruby",
        "application/x-php",
        "application/javascript",
        "text/javascript",
        "text/x-python",
        "text/x-python3",
        "application/x-appimage",
        "application/vnd.appimage",
        "application/vnd.debian.binary-package",
        "application/x-rpm",
    };
    return types;
}

// Names that are programs or scripts on some desktop, whatever the content.
const QStringList& ProgramSuffixes() {
    // Suffixes stand without their dot, the form QFileInfo::suffix returns.
    static const QStringList suffixes = {
        "desktop",  "sh",  "bash", "csh",  "ksh", "zsh", "fish",    "py",  "pyw",
        "pl",       "rb",  "php",  "js",   "jar", "exe", "com",     "bat", "cmd",
        "msi",      "scr", "vbs",  "ps1",  "run", "bin", "so",      "lnk", "url",
        "appimage", "deb", "rpm",  "jnlp", "elf", "out", "command",
    };
    return suffixes;
}

// QMimeType::inherits is true for the type itself and for its ancestors, so a listed parent also
// covers subtypes that the list does not name.
bool IsProgramType(const QMimeType& type) {
    for (const QString& name : ProgramTypes()) {
        if (type.inherits(name)) {
            return true;
        }
    }
    return false;
}

bool HasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return true;
        }
    }
    return false;
}

// Returned by reference so that SetOpenerLauncher can replace it in place; it starts empty, which
// Launch takes as the default.
OpenerLauncher& Launcher() {
    static OpenerLauncher launcher;
    return launcher;
}

bool Launch(const QUrl& url) {
    if (Launcher()) {
        return Launcher()(url);
    }
    return QDesktopServices::openUrl(url);
}

// The host test refuses text such as "https:page.html", which has the right scheme but names no
// server.
bool IsWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

}  // namespace

// `why` is written only on a refusal; after a true result it still holds what the caller put
// there.
bool IsOpenableDocument(const QString& path, OpenStatus* why) {
    auto refuse = [why](OpenStatus status) {
        if (why) {
            *why = status;
        }
        return false;
    };
    if (path.isEmpty()) {
        return refuse(OpenStatus::PathNotFound);
    }
    // A relative path would depend on the process's current folder.
    if (HasControlCharacters(path) || !QDir::isAbsolutePath(path)) {
        return refuse(OpenStatus::Refused);
    }
    const std::filesystem::path fsPath(path.toStdString());
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing, so a status that cannot be
    // read ends in the branch below as well.
    const auto status = std::filesystem::status(fsPath, ec);  // follows links
    if (ec || !std::filesystem::exists(status)) {
        // For "/a/b.pdf", an existing "/a" gives FileNotFound and a missing one PathNotFound. A
        // link whose target is gone counts as a missing file.
        const bool folderThere = std::filesystem::is_directory(fsPath.parent_path(), ec);
        return refuse(folderThere ? OpenStatus::FileNotFound : OpenStatus::PathNotFound);
    }
    if (!std::filesystem::is_regular_file(status)) {
        return refuse(OpenStatus::Refused);  // folders, devices, pipes, sockets
    }
    using std::filesystem::perms;
    // One execute bit of the three is enough: mode 0744 is refused, 0644 passes.
    if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
        perms::none) {
        return refuse(OpenStatus::Refused);
    }
    // Judge the file a link points to by the link's name and its own.
    const QString target = QFileInfo(path).canonicalFilePath();
    // suffix() is the part after the last dot, so "notes.pdf.sh" is judged as "sh". A link "a.pdf"
    // to "run.sh" is caught by its second name.
    for (const QString& name : {path, target}) {
        if (ProgramSuffixes().contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)) {
            return refuse(OpenStatus::Refused);
        }
    }
    const QMimeDatabase mime;
    // The first two lookups use the names alone; the last reads the content, so it comes after the
    // cheaper tests. It can catch a program under a document's suffix.
    if (IsProgramType(mime.mimeTypeForFile(path, QMimeDatabase::MatchExtension)) ||
        IsProgramType(mime.mimeTypeForFile(target, QMimeDatabase::MatchExtension)) ||
        IsProgramType(mime.mimeTypeForFile(target, QMimeDatabase::MatchContent))) {
        return refuse(OpenStatus::Refused);
    }
    return true;
}

OpenStatus OpenLink(const QString& link) {
    if (HasControlCharacters(link)) {
        return OpenStatus::Refused;
    }
    // StrictMode leaves a malformed link invalid instead of repairing it, and IsWebLink then
    // refuses it.
    const QUrl url(link, QUrl::StrictMode);
    if (!IsWebLink(url)) {
        return OpenStatus::Refused;
    }
    return Launch(url) ? OpenStatus::Opened : OpenStatus::Failed;
}

OpenStatus OpenChosenDocument(const QString& path) {
    OpenStatus why = OpenStatus::Refused;
    if (!IsOpenableDocument(path, &why)) {
        return why;
    }
    // Hand over the file itself, not a link that could be changed meanwhile.
    const QString target = QFileInfo(path).canonicalFilePath();
    // fromLocalFile keeps characters such as '#' and '?' as part of the path. Opened means that
    // the launcher accepted the URL, not that the document is already on screen.
    return Launch(QUrl::fromLocalFile(target)) ? OpenStatus::Opened : OpenStatus::Failed;
}

OpenStatus OpenHelpTarget(const QString& target) {
    if (target.isEmpty()) {
        return OpenStatus::PathNotFound;
    }
    if (HasControlCharacters(target)) {
        return OpenStatus::Refused;
    }
    // Paths are taken out before URL parsing, which would read the "#2.html" of "/help/a#2.html"
    // as a fragment.
    if (QDir::isAbsolutePath(target)) {
        return OpenChosenDocument(target);
    }
    const QUrl url(target, QUrl::StrictMode);
    // "help.html" has a scheme of length 0 and "c:x" one of length 1; both fall through to the
    // program's folder, as does text that is no valid URL.
    if (url.isValid() && url.scheme().size() > 1) {  // "c:" style names are not schemes here
        if (url.isLocalFile()) {
            return OpenChosenDocument(url.toLocalFile());
        }
        return IsWebLink(url) ? OpenLink(target) : OpenStatus::Refused;
    }
    // A bare name: the help files lie next to the program.
    return OpenChosenDocument(QCoreApplication::applicationDirPath() + "/" + target);
}

OpenerLauncher SetOpenerLauncher(OpenerLauncher launcher) {
    return std::exchange(Launcher(), std::move(launcher));
}

}  // namespace vantrel
