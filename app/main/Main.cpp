// vantrel: the mail client. Starts as the user's one instance; a second start
// hands its message file to the running one and ends.
//
//   vantrel [FILE]      open the program, and the secure message FILE in it
//   vantrel --help
//   vantrel --version
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstring>
#include <memory>

#include "addressbook/view/QelAddressBookView.h"
#include "app/main/HelpPages.h"
#include "app/main/ProgramDocument.h"
#include "app/main/ProgramPorts.h"
#include "app/read/QelReadView.h"
#include "app/shell/MailClientApp.h"
#include "app/shell/SignatureManager.h"
#include "app/shell/rules/StartupPlan.h"
#include "compose/drafts/QelDraftView.h"
#include "compose/view/QelComposeView.h"

namespace {

constexpr const char* kUsage =
    "usage: vantrel [FILE]\n"
    "\n"
    "Vantrel sends and opens secure messages: signed zip packages sealed for\n"
    "each recipient's key and mailed as an attachment.\n"
    "\n"
    "  FILE        a received secure message to open (handed to the running\n"
    "              Vantrel when there is one)\n"
    "  --help      this text\n"
    "  --version   the program's version\n"
    "\n"
    "Before the first start, make a signature (a key pair for your e-mail\n"
    "address) with the signature manager: qelsignature\n";

}  // namespace

// The arguments are settled before any Qt object exists, so help, version and usage errors need no
// display. Exit codes: 2 for a bad command line, 1 for a start-up that failed, 0 for help,
// version, a second instance or no identity, otherwise what the event loop returns.
int main(int argc, char** argv) {
    QString file;
    // Taken left to right, and the first argument that decides ends the run: "a b --help" fails on
    // b before --help is seen.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", vantrel::ProgramVersionText().c_str());
            return 0;
        }
        // A lone "-" is not an option; it falls through and is taken as the file name.
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "vantrel: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        if (!file.isEmpty()) {
            std::fprintf(stderr, "vantrel: one message file at a time\n%s", kUsage);
            return 2;
        }
        file = QString::fromLocal8Bit(argv[i]);
    }

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vantrel"));
    // Declared before `app` and so destroyed after it: the ports stay installed while the document
    // is torn down.
    vantrel::CProgramPorts ports;
    // Needs the QApplication above, since the help folder is derived from the application's
    // directory.
    vantrel::InstallHelpSettings(vantrel::InstalledHelpFolder());
    vantrel::QelReadView::Register();
    vantrel::QelComposeView::Register();
    vantrel::QelAddressBookView::Register();

    vantrel::CMailClientApp::Probes probes;
    probes.startSignatureManager = vantrel::StartSignatureManager;
    auto document = std::make_unique<vantrel::CProgramDocument>();
    // The raw pointers are handed out while `document` still owns the object. The move below
    // passes on ownership without relocating the object, so they stay valid; after it `document`
    // is null and could not be used here.
    vantrel::SetShellDocument(document.get());
    vantrel::QelDraftView::Register(&document->Document());
    vantrel::CMailClientApp app(std::move(document), std::move(probes));
    const vantrel::StartupOutcome outcome = app.InitInstance(file);
    int code = 0;
    switch (outcome) {
        case vantrel::StartupOutcome::Running:
            application.setQuitOnLastWindowClosed(true);
            code = application.exec();
            break;
        case vantrel::StartupOutcome::SecondInstance:
        case vantrel::StartupOutcome::NoIdentity:
            code = 0;
            break;
        default:
            code = 1;
            break;
    }
    // Runs for every outcome, including those that never entered the event loop.
    app.ExitInstance();
    vantrel::SetShellDocument(nullptr);
    return code;
}
