// The order in which the program starts and stops, apart from the windows
// that carry it out: the application object implements IStartupHost with the
// real single-instance channel, theme, dialogs and document; tests implement
// it with probes that record the calls and answer as a scenario needs (no
// identity, no address book, a missing resource pack).
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

enum class StartupOutcome {
    Running,            // the main window is up
    SecondInstance,     // another instance runs: the file went to it
    ChannelFailed,      // the single-instance channel could not be opened
    UnsafeFolder,       // one of our folders is not private: its message was shown
    NoIdentity,         // no usable identity: the No Signature dialog ran
    AddressBookFailed,  // the address book did not open: its message was shown
    MainWindowFailed,   // the document, frame or view could not be made
};

class IStartupHost {
public:
    virtual ~IStartupHost() = default;

    // The first of the program's folders that is not private to the user
    // (empty when all are), and the message that names it.
    virtual std::string FindUnsafeFolder() = 0;
    virtual void ReportUnsafeFolder(const std::string& folder) = 0;
    // True when this process is the only instance of the user's program.
    virtual bool ClaimSingleInstance() = 0;
    // A second instance: brings the first one forward and hands it `file`
    // (empty for none); returns once the first one has answered.
    virtual void HandOverToFirstInstance(const std::string& file) = 0;
    // Starts answering hand-overs; they are queued until the window is up.
    virtual bool ListenForHandOvers() = 0;
    // Loads the resource packs; a missing one is reported and start-up goes on.
    virtual void LoadTheme() = 0;
    virtual void ShowSplash(const std::string& versionText) = 0;
    virtual void HideSplash() = 0;
    virtual void LoadRecentFiles() = 0;
    virtual void InstallTerminateHandler() = 0;
    // The identities whose status lets them be used (1 or 5).
    virtual int CountUsableIdentities() = 0;
    virtual void RunNoSignatureDialog() = 0;
    // Opens the default address book; `path` names it either way.
    virtual bool OpenAddressBook(std::string& path) = 0;
    virtual void ReportAddressBookError(const std::string& path) = 0;
    virtual void CloseAddressBook() = 0;
    // The document, the main frame and the main view; the document is busy.
    virtual bool CreateMainWindow(const std::string& file) = 0;
    virtual void ShowMainWindow() = 0;
    virtual void StartCryptoLibrary() = 0;
    // Asks the document to open `file`; while it is busy the request is kept.
    virtual void OpenMessage(const std::string& file) = 0;
    // Ends the document's busy time and carries out a kept request, then the
    // hand-overs that arrived during start-up.
    virtual void OpenPendingMessage() = 0;

    // Shut-down, in this order.
    virtual void ReleaseTheme() = 0;
    virtual void WipeRecordedTempFiles() = 0;
    virtual void StopCryptoLibrary() = 0;
    virtual void WipeTempFolder() = 0;
    virtual void RestoreTerminateHandler() = 0;
    virtual void ReleaseSingleInstance() = 0;
};

// What start-up did, for the shut-down.
struct StartupState {
    bool primary = false;
    bool listening = false;
    bool cryptoStarted = false;
    bool terminateHandlerInstalled = false;
    bool addressBookOpen = false;
    std::string addressBookPath;
};

// The start-up, step by step. `file` is the message file the command line
// named (empty for none); `versionText` the splash's version line.
StartupOutcome RunStartup(IStartupHost& host, const std::string& file,
                          const std::string& versionText, StartupState& state);

// The shut-down after any outcome of RunStartup.
void RunShutdown(IStartupHost& host, StartupState& state);

// The version line of the splash and the About box: "Vantrel Version
// %d.%d.%d" from the program file's fixed version words (major << 16 | minor,
// build << 16 | revision): major, build and revision; the minor part is not
// shown.
std::string FormatVersionText(uint32_t mostSignificant, uint32_t leastSignificant);
// The same for the running program.
std::string ProgramVersionText();

}  // namespace vantrel
