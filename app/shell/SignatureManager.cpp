/*
 * Finds the helper program on first demand, caches the answer for the rest of the run and starts
 * the program detached. StartSignatureManager and IsSignatureManagerInstalled both go through
 * SignatureManagerPath, so they agree on one path.
 */
#include "app/shell/SignatureManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <optional>

#include "foundation/StringIds.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

namespace {

// No value means not looked up yet; an empty string means looked up and not found. A miss is
// therefore cached too, and a manager installed during the run goes unnoticed.
std::optional<QString> g_path;
int g_lookups = 0;

QString LookUp() {
    ++g_lookups;
    return FindSignatureManager(QCoreApplication::applicationDirPath());
}
}  // namespace

QString FindSignatureManager(const QString& programFolder) {
    const QString name = LoadQString(kStrSignatureManagerName).toLower();
    if (name.isEmpty()) {
        return {};
    }
    // Beside the program, in an installed layout's helper folder, then in
    // the build tree (app/main/vantrel beside tools/qelsignature/).
    const QDir program(programFolder);
    // For the folder /usr/bin the second candidate is /usr/libexec/vantrel/ plus the name. The
    // first executable regular file wins.
    const QString candidates[] = {
        program.filePath(name),
        program.filePath(QStringLiteral("../libexec/vantrel/") + name),
        program.filePath(QStringLiteral("../../tools/qelsignature/") + name),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) {
            // The canonical path has symbolic links and ".." parts resolved.
            return file.canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(name);
}

QString SignatureManagerPath() {
    if (!g_path) {
        g_path = LookUp();
    }
    return *g_path;
}

bool IsSignatureManagerInstalled() {
    return !SignatureManagerPath().isEmpty();
}

bool StartSignatureManager(bool import) {
    const QString path = SignatureManagerPath();
    if (path.isEmpty()) {
        return false;
    }
    QStringList arguments;
    if (import) {
        arguments << QStringLiteral("/I");
    }
    return QProcess::startDetached(path, arguments);
}

int SetSignatureManagerPathForTesting(const QString& path, bool reset) {
    if (reset) {
        g_path.reset();
        // The count restarts as well, so a reset returns 0.
        g_lookups = 0;
    } else {
        g_path = path;
    }
    return g_lookups;
}

}  // namespace vantrel
