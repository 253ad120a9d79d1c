// The opener service: the one way the program hands a link or a file to the
// desktop.
//
// Links open only when they are http or https. Local files open only when
// the user chose to open them (an attachment, a saved message, the help
// file), and only when they are documents: regular files that are not
// executable, not scripts, programs or desktop entries, by name and by
// content. Nothing is ever run; the desktop's handler for the document's type
// opens it.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace vantrel {

enum class OpenStatus {
    Opened,
    FileNotFound,  // the folder exists, the file does not
    PathNotFound,  // the folder does not exist, or the path is empty
    Refused,       // not an http(s) link, or not a document
    Failed,        // the desktop could not open it
};

// Opens an http or https link in the user's browser.
OpenStatus OpenLink(const QString& link);

// Opens a local document the user chose to open; `path` must be absolute.
OpenStatus OpenChosenDocument(const QString& path);

// The help command's target, as a setting names it: an http(s) link, a
// "file:" URL or an absolute path of a document, or a file name relative to
// the program's own folder (never the current one).
OpenStatus OpenHelpTarget(const QString& target);

// Whether a local file counts as a document; for a refusal or a missing
// file, `why` says which (OpenStatus::Opened is never given).
bool IsOpenableDocument(const QString& path, OpenStatus* why = nullptr);

// What finally hands the URL to the desktop (QDesktopServices::openUrl by
// default); tests put a recorder here. Returns the previous one; null
// restores the default.
using OpenerLauncher = std::function<bool(const QUrl&)>;
OpenerLauncher SetOpenerLauncher(OpenerLauncher launcher);

}  // namespace vantrel
