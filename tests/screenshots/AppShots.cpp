// The program's own windows: the main window, the splash, the No Signature
// dialog and the About box.
#include <QLineEdit>

#include "app/shell/QelMainFrame.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/dialogs/AboutDlg.h"
#include "app/shell/dialogs/NoSignatureDlg.h"
#include "app/shell/rules/StartupPlan.h"
#include "platform/qt/QtStrings.h"
#include "tests/screenshots/ProgramViews.h"
#include "tests/screenshots/Screenshots.h"
#include "tools/qelsignature/SignatureWindow.h"

using namespace vantrel;

namespace {

// Builds the program's own windows with fixed sample content, one function for each picture, and
// registers those functions by name. Each returns its window as a unique_ptr, so the caller owns
// it. The main window needs the program's views registered before its frame creates the main view.
// The two signature windows share one publisher object, which they get by reference.
std::unique_ptr<QWidget> MainWindow() {
    screenshots::RegisterProgramViews();
    auto frame = std::make_unique<QelMainFrame>(nullptr);
    frame->LoadFrame();
    frame->CreateMainView();
    frame->resize(800, 600);
    return frame;
}

std::unique_ptr<QWidget> Splash() {
    auto splash = std::make_unique<CSplashWnd>();
    // 1u << 16 is 65536: a 1 in the upper sixteen bits and zero in the lower ones. About passes
    // the same values, so both pictures show the same version text.
    splash->Create(kProgramPicture, QString::fromStdString(FormatVersionText(1u << 16, 1)),
                   LoadQString(kMakerLine), LoadQString(kCopyrightLine));
    return splash;
}

std::unique_ptr<QWidget> NoSignature() {
    return std::make_unique<CNoSignatureDlg>(nullptr, nullptr);
}

std::unique_ptr<QWidget> About() {
    return std::make_unique<CAboutDlg>(
        nullptr, kProgramPicture, QString::fromStdString(FormatVersionText(1u << 16, 1)),
        LoadQString(kMakerLine), LoadQString(kCopyrightLine), QString());
}

}  // namespace

VANTREL_SCREENSHOT("main-window", MainWindow);
VANTREL_SCREENSHOT("splash", Splash);
VANTREL_SCREENSHOT("no-signature", NoSignature);
VANTREL_SCREENSHOT("about-box", About);

namespace {

// Lives at file scope because the windows are given a reference to it and are still in use after
// the functions that built them have returned.
CNoKeyPublisher g_noPublisher;

std::unique_ptr<QWidget> SignatureCreate() {
    auto window = std::make_unique<CSignatureWindow>(CSignatureWindow::Mode::Create, g_noPublisher);
    window->AddressEdit()->setText(QStringLiteral("ann@example.org"));
    window->PassPhraseEdit()->setText(QStringLiteral("a pass phrase"));
    window->adjustSize();
    return window;
}

std::unique_ptr<QWidget> SignatureImport() {
    auto window = std::make_unique<CSignatureWindow>(CSignatureWindow::Mode::Import, g_noPublisher);
    // Only text in the field; no file is created at this path here.
    window->FileEdit()->setText(QStringLiteral("/home/ann/EM_ann.qky"));
    window->adjustSize();
    return window;
}

}  // namespace

VANTREL_SCREENSHOT("signature-manager-create", SignatureCreate);
VANTREL_SCREENSHOT("signature-manager-import", SignatureImport);
