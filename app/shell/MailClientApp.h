// The application object: starts the program as the user's single instance
// (RunStartup's order), keeps what start-up made, and takes it down again
// at exit (RunShutdown's order).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/shell/rules/RecentFileList.h"
#include "app/shell/rules/StartupPlan.h"

namespace vantrel {

class CSingleInstance;
class CSplashWnd;
class ShellDocument;
class QelMainFrame;

class CMailClientApp : public QObject, public IStartupHost {
    Q_OBJECT

public:
    // What start-up asks the world; tests replace parts of it.
    struct Probes {
        // Usable identities on this machine (statuses 1 and 5).
        std::function<int()> countUsableIdentities;
        // Starts the signature manager (with `import`, its import window).
        std::function<bool(bool import)> startSignatureManager;
        // Runs the No Signature dialog; by default the real one, modally.
        std::function<void()> runNoSignatureDialog;
        // How long the splash stays (1,000 ms).
        int splashMilliseconds = 1000;
    };

    explicit CMailClientApp(std::unique_ptr<ShellDocument> document);
    CMailClientApp(std::unique_ptr<ShellDocument> document, Probes probes);
    ~CMailClientApp() override;

    // The whole start-up; Running keeps the program going.
    StartupOutcome InitInstance(const QString& file);
    // The shut-down, once; also run by the destructor.
    void ExitInstance();

    QelMainFrame* MainFrame() const { return m_frame.get(); }
    ShellDocument* Document() const { return m_document.get(); }
    CRecentFileList& RecentFiles() { return m_recent; }
    const StartupState& State() const { return m_state; }
    // Hand-overs that arrived before the window was up, in order.
    const QStringList& QueuedHandOvers() const { return m_queued; }

    // IStartupHost
    std::string FindUnsafeFolder() override;
    void ReportUnsafeFolder(const std::string& folder) override;
    bool ClaimSingleInstance() override;
    void HandOverToFirstInstance(const std::string& file) override;
    bool ListenForHandOvers() override;
    void LoadTheme() override;
    void ShowSplash(const std::string& versionText) override;
    void HideSplash() override;
    void LoadRecentFiles() override;
    void InstallTerminateHandler() override;
    int CountUsableIdentities() override;
    void RunNoSignatureDialog() override;
    bool OpenAddressBook(std::string& path) override;
    void ReportAddressBookError(const std::string& path) override;
    void CloseAddressBook() override;
    bool CreateMainWindow(const std::string& file) override;
    void ShowMainWindow() override;
    void StartCryptoLibrary() override;
    void OpenMessage(const std::string& file) override;
    void OpenPendingMessage() override;
    void ReleaseTheme() override;
    void WipeRecordedTempFiles() override;
    void StopCryptoLibrary() override;
    void WipeTempFolder() override;
    void RestoreTerminateHandler() override;
    void ReleaseSingleInstance() override;

    // Every event the user-interface thread handles stirs the random pool.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnHandOver(const QString& path);

    Probes m_probes;
    std::unique_ptr<ShellDocument> m_document;
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CSplashWnd> m_splash;
    std::unique_ptr<QelMainFrame> m_frame;
    CRecentFileList m_recent;
    StartupState m_state;
    QStringList m_queued;
    bool m_windowUp = false;
    bool m_exited = false;
    QElapsedTimer m_clock;
};

// The identities on this machine whose status lets them be used.
int CountUsableIdentitiesOnMachine();

}  // namespace vantrel
