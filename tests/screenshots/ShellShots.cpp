// The main view with its navigation bar in a window with the view's menus,
// the SMTP Server Setup dialog in both modes and the signature-phrase
// dialog.
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <ctime>

#include "app/shell/QelMainView.h"
#include "app/shell/VantrelFormView.h"
#include "app/shell/dialogs/SignaturePhraseDlg.h"
#include "app/shell/dialogs/SmtpServerSetupDlg.h"
#include "foundation/ui/layout/ControlId.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/screenshots/ProgramViews.h"
#include "tests/screenshots/Screenshots.h"
#include "tools/qelsignature/SignatureManager.h"

using namespace vantrel;

namespace {

// The main-view shots build this frame, which registers the program's views, hosts the main view
// and puts the menus it is handed into its own menu bar. The dialog shots need no frame but do
// need stored identities, so they call MakeIdentities before they construct anything. That
// function does its work once per process, and the shots after the first use the same two
// identities.
class ShotFrame : public QMainWindow, public MainViewHost {
public:
    // The views are registered before the main view is made, and the switch to the wanted view
    // comes last, after the initial update.
    explicit ShotFrame(int view) {
        setWindowTitle(QStringLiteral("Vantrel"));
        screenshots::RegisterProgramViews();
        auto* main = new QelMainView(this, this);
        setCentralWidget(main);
        resize(760, 520);
        main->resize(760, 500);
        main->OnInitialUpdate();
        main->SwitchView(view);
    }
    void SetActiveViewAndMenu(VantrelFormView*, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        // Clearing first keeps the menus of an earlier view from staying beside the new ones.
        menuBar()->clear();
        for (QMenu* menu : menus) {
            menuBar()->addMenu(menu);
        }
    }
};

// Two identities, one with an SMTP server of its own.
void MakeIdentities() {
    static bool made = false;
    if (made) {
        return;
    }
    // Set before the work starts, so an attempt that fails is not repeated by later shots.
    made = true;
    CNoKeyPublisher publisher;
    std::string path;
    // One minute back, so the creation time given to the identities already lies in the past when
    // a dialog opens.
    const auto now = static_cast<uint32_t>(std::time(nullptr)) - 60;
    for (const char* address : {"ann@example.org", "bob@example.org"}) {
        std::vector<std::string> listed;
        // The key files are listed again for each address, and one that is already there is not
        // created a second time.
        ListKeyFiles(listed, nullptr, nullptr, nullptr);
        if (std::find(listed.begin(), listed.end(), address) == listed.end()) {
            CreateIdentity(address, "correct horse battery", now, kDefaultKeyLifetime, publisher,
                           path);
        }
    }
    // Only bob gets a server of his own, with port 587; ann has none, and that is what sets the
    // two SMTP shots apart.
    WriteSmtpSetupFile("bob@example.org", "mail.example.org", 587, 0);
}

std::unique_ptr<QWidget> SmtpDialog(const char* address) {
    MakeIdentities();
    return std::make_unique<CSmtpServerSetupDlg>(nullptr, QString::fromLatin1(address));
}

}  // namespace

VANTREL_SCREENSHOT("main-view-compose", [] {
    return std::unique_ptr<QWidget>(std::make_unique<ShotFrame>(kViewCompose));
});
VANTREL_SCREENSHOT("main-view-drafts", [] {
    return std::unique_ptr<QWidget>(std::make_unique<ShotFrame>(kViewDrafts));
});
VANTREL_SCREENSHOT("smtp-server-setup-relay", [] { return SmtpDialog("ann@example.org"); });
VANTREL_SCREENSHOT("smtp-server-setup-server", [] { return SmtpDialog("bob@example.org"); });
VANTREL_SCREENSHOT("signature-phrase", [] {
    MakeIdentities();
    auto dialog = std::make_unique<CSignaturePhraseDlg>(nullptr, QStringLiteral("ann@example.org"),
                                                        kOpenDraftTitle, kOpenDraftHeading);
    // The prompt is made when the dialog is first shown.
    QTimer::singleShot(0, [] {
        // The timer cannot fire until events are processed, which the harness does after showing
        // the dialog, so the edit can exist by then. Without a prompt there is no edit, and the
        // dialog is shown as it is.
        if (QLineEdit* edit = PassPhraseEdit()) {
            edit->setText(QStringLiteral("a pass phrase"));
        }
    });
    return std::unique_ptr<QWidget>(std::move(dialog));
});
