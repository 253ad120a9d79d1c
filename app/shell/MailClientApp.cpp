/*
 * Carries out, one method each, the start-up and shut-down steps that RunStartup and RunShutdown
 * reach through IStartupHost, and keeps what the steps make. InitInstance and ExitInstance pass
 * this object and the same m_state to those two functions. Files handed over by a second instance
 * arrive through CSingleInstance signals, wait in m_queued until OpenPendingMessage sets
 * m_windowUp, and then go to the frame. From StartCryptoLibrary to StopCryptoLibrary the object is
 * also an event filter on the application that feeds the random pool.
 */
#include "app/shell/MailClientApp.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "app/model/AddressBookStore.h"
#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/shell/QelMainFrame.h"
#include "app/shell/SplashWnd.h"
#include "app/shell/dialogs/AboutDlg.h"
#include "app/shell/dialogs/NoSignatureDlg.h"
#include "app/shell/rules/TerminateHandler.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/XdgFolders.h"
#include "platform/qt/QtStrings.h"
#include "platform/qt/SingleInstance.h"
#include "platform/strings/StringTable.h"
#include "security/codec/SignatureStatus.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/RandomPool.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {}  // namespace

// ListKeyFiles fills both vectors, but only the statuses are counted; with statuses 1, 5 and
// another that is not usable the result is 2.
int CountUsableIdentitiesOnMachine() {
    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses;
    ListKeyFiles(addresses, &statuses, nullptr, nullptr);
    int usable = 0;
    for (uint32_t status : statuses) {
        if (CSignatureStatus(static_cast<int>(status)).IsUsableIdentity()) {
            ++usable;
        }
    }
    return usable;
}

CMailClientApp::CMailClientApp(std::unique_ptr<ShellDocument> document)
    : CMailClientApp(std::move(document), Probes{}) {}

CMailClientApp::CMailClientApp(std::unique_ptr<ShellDocument> document, Probes probes)
    : m_probes(std::move(probes)), m_document(std::move(document)) {}

// Runs the shut-down if nobody called ExitInstance before. The steps are virtual, and from here
// they resolve to this class's versions, not to those of a derived class.
CMailClientApp::~CMailClientApp() {
    ExitInstance();
}

// Mixes the receiver's address, the event type, the milliseconds since StartCryptoLibrary and the
// cursor position into the pool. The result is false, so the event still reaches its receiver.
bool CMailClientApp::eventFilter(QObject* watched, QEvent* event) {
    RandomStirMessage message;
    message.window = reinterpret_cast<uintptr_t>(watched);
    message.message = static_cast<uint32_t>(event->type());
    message.time = static_cast<uint32_t>(m_clock.elapsed());
    const QPoint cursor = QCursor::pos();
    message.x = cursor.x();
    message.y = cursor.y();
    StirRandomPool(message);
    return false;
}

StartupOutcome CMailClientApp::InitInstance(const QString& file) {
    return RunStartup(*this, file.toStdString(), ProgramVersionText(), m_state);
}

void CMailClientApp::ExitInstance() {
    if (m_exited) {
        return;
    }
    // Set before the work starts, so a second call, also one made from within the shut-down,
    // returns at once.
    m_exited = true;
    // The document is detached first, so that it is not left with a pointer to the frame destroyed
    // next.
    if (m_document) {
        m_document->AttachMainFrame(nullptr);
    }
    m_frame.reset();
    RunShutdown(*this, m_state);
}

std::string CMailClientApp::FindUnsafeFolder() {
    return platform::FindUnsafeFolder().string();
}

void CMailClientApp::ReportUnsafeFolder(const std::string& folder) {
    // The folder name is escaped because the box text is markup; a name holding markup characters
    // would otherwise change the text.
    ShowIconBoxText(nullptr, kStrVantrelErrorCaption,
                    FormatText(LoadStringText(kStrFolderNotPrivateText), {EscapeMarkup(folder)}),
                    kMessageButtonOk, kMessageIcon);
}

// The instance object is kept whatever the claim gives, since ListenForHandOvers and
// ReleaseSingleInstance work on it. This step has to run before ListenForHandOvers, which uses
// m_instance unchecked.
bool CMailClientApp::ClaimSingleInstance() {
    m_instance = std::make_unique<CSingleInstance>();
    return m_instance->Claim();
}

void CMailClientApp::HandOverToFirstInstance(const std::string& file) {
    // No answer (the first instance is still in its start-up dialogs, or
    // ending): this instance ends without effect on it.
    CSingleInstance::SendOpen(QString::fromStdString(file));
}

bool CMailClientApp::ListenForHandOvers() {
    if (!m_instance->Listen()) {
        return false;
    }
    // A raise request is treated as a hand-over with an empty path: it brings the window forward
    // and opens nothing. It is queued like a file if the window is not up yet.
    connect(m_instance.get(), &CSingleInstance::openRequested, this, &CMailClientApp::OnHandOver);
    connect(m_instance.get(), &CSingleInstance::raiseRequested, this,
            [this] { OnHandOver(QString()); });
    // Unlike a hand-over, this notice is dropped, not queued, while the window is not up.
    connect(m_instance.get(), &CSingleInstance::keyCreated, this, [this] {
        if (m_frame && m_windowUp) {
            m_frame->OnKeyCreated();
        }
    });
    return true;
}

void CMailClientApp::OnHandOver(const QString& path) {
    if (!m_windowUp) {
        m_queued.push_back(path);
        return;
    }
    m_frame->BringForward();
    if (!path.isEmpty()) {
        m_frame->OnOpenHandedFile(path);
    }
}

void CMailClientApp::LoadTheme() {
    // The qualified name reaches the free function; a plain LoadTheme() would call this method
    // again without end. The same holds for the other steps here that begin with vantrel::.
    vantrel::LoadTheme();
}

void CMailClientApp::ShowSplash(const std::string& versionText) {
    m_splash = std::make_unique<CSplashWnd>();
    if (!m_splash->Create(kProgramPicture, QString::fromStdString(versionText),
                          LoadQString(kMakerLine), LoadQString(kCopyrightLine))) {
        m_splash.reset();
        return;
    }
    m_splash->show();
    m_splash->repaint();
    // The splash stays a moment; events are handled meanwhile, so hand-overs
    // are answered at once.
    QElapsedTimer shown;
    shown.start();
    // Each round handles events for up to 50 ms and then sleeps 10 ms, so the splash may stay
    // slightly longer than asked. With splashMilliseconds 0 the loop does not run.
    while (shown.elapsed() < m_probes.splashMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

void CMailClientApp::HideSplash() {
    m_splash.reset();
}

void CMailClientApp::LoadRecentFiles() {
    m_recent.ReadList();
}

void CMailClientApp::InstallTerminateHandler() {
    vantrel::InstallTerminateHandler();
}

int CMailClientApp::CountUsableIdentities() {
    return m_probes.countUsableIdentities ? m_probes.countUsableIdentities()
                                          : CountUsableIdentitiesOnMachine();
}

void CMailClientApp::RunNoSignatureDialog() {
    if (m_probes.runNoSignatureDialog) {
        m_probes.runNoSignatureDialog();
        return;
    }
    CNoSignatureDlg dialog(nullptr, m_probes.startSignatureManager);
    dialog.exec();
}

bool CMailClientApp::OpenAddressBook(std::string& path) {
    // The current store is taken out before the new one opens its file.
    SetAddressBookStore(nullptr);
    std::string file;
    CAddressBookStore::GetDefaultFileName(file);
    // Set before the attempt, so that after a failure the caller has the path for
    // ReportAddressBookError.
    path = file;
    auto store = std::make_unique<CAddressBookStore>(file);
    const bool opened = !file.empty() && store->IsOpened();
    // The new store is installed even when it did not open; a store from GetAddressBookStore is
    // therefore not proof of an open address book.
    SetAddressBookStore(std::move(store));
    return opened;
}

void CMailClientApp::ReportAddressBookError(const std::string& path) {
    ShowIconBoxText(nullptr, kStrVantrelErrorCaption,
                    FormatText(LoadStringText(kStrBadAddressBookText), {EscapeMarkup(path)}),
                    kMessageButtonOk, kMessageIcon);
}

void CMailClientApp::CloseAddressBook() {
    if (CAddressBookStore* store = GetAddressBookStore()) {
        store->Close();
    }
    SetAddressBookStore(nullptr);
}

bool CMailClientApp::CreateMainWindow(const std::string& file) {
    // The frame holds a plain pointer to the document, so the document has to outlive it;
    // ExitInstance destroys the frame first.
    m_frame = std::make_unique<QelMainFrame>(m_document.get());
    m_frame->LoadFrame();
    if (m_document) {
        m_document->AttachMainFrame(m_frame.get());
    }
    // The named file is the document's from the start (kept while it is
    // busy), so the main view opens on Read.
    if (!file.empty() && m_document) {
        m_document->OpenMessage(m_frame.get(), file.c_str());
    }
    m_frame->CreateMainView();
    return true;
}

void CMailClientApp::ShowMainWindow() {
    m_frame->ActivateFrame();
}

void CMailClientApp::StartCryptoLibrary() {
    // The order matters: the library is up before the filter can stir the pool, and the clock runs
    // before eventFilter reads it. StopCryptoLibrary goes the other way and removes the filter
    // before it ends the library.
    InitCryptoLibrary();
    m_clock.start();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

void CMailClientApp::OpenMessage(const std::string& file) {
    if (m_document) {
        m_document->OpenMessage(m_frame.get(), file.c_str());
    }
    m_recent.Add(file);
    // The list is written after each opened file, not at exit.
    m_recent.WriteList();
}

// Ends the document's start-up phase, then delivers the hand-overs that waited, in their order of
// arrival.
void CMailClientApp::OpenPendingMessage() {
    if (m_document) {
        m_document->OpenPendingMessage();
    }
    // Has to be set before the loop, or OnHandOver would put each path back in the queue. From
    // here on OnHandOver uses m_frame directly, so CreateMainWindow must have run.
    m_windowUp = true;
    // The queue is emptied before it is walked, so the loop works on its own list even if opening
    // a file lets further hand-overs in; those go straight to the frame.
    const QStringList queued = std::exchange(m_queued, {});
    for (const QString& path : queued) {
        OnHandOver(path);
    }
}

void CMailClientApp::ReleaseTheme() {
    vantrel::ReleaseTheme();
}

void CMailClientApp::WipeRecordedTempFiles() {
    WipeRegisteredTempFiles();
}

void CMailClientApp::StopCryptoLibrary() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    TermCryptoLibrary();
}

void CMailClientApp::WipeTempFolder() {
    vantrel::WipeTempFolder();
}

void CMailClientApp::RestoreTerminateHandler() {
    vantrel::RestoreTerminateHandler();
}

void CMailClientApp::ReleaseSingleInstance() {
    if (m_instance) {
        m_instance->Release();
        m_instance.reset();
    }
}

}  // namespace vantrel
