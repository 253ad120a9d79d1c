/*
 * Finds the signature manager's program and starts it as a detached process that outlives this
 * one.
 */
#include "app/main/SignatureManagerLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/qt/QtStrings.h"

namespace vantrel {
namespace {
// String id of the program's file name.
constexpr uint32_t kSignatureManagerProgram = 5013;
}

bool LaunchSignatureManager(bool import) {
    const QString name = LoadQString(kSignatureManagerProgram);
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (!QFileInfo(program).isExecutable()) {
        // Gives an empty string when the search path has no such program.
        program = QStandardPaths::findExecutable(name);
    }
    if (program.isEmpty()) {
        return false;
    }
    QStringList arguments;
    if (import) {
        arguments << QStringLiteral("/I");
    }
    // True means the process was started, not that it finished its work.
    return QProcess::startDetached(program, arguments);
}

}  // namespace vantrel
