/*
 * Runs start-up and shut-down as fixed sequences of calls on a host, and builds the version text.
 * RunStartup returns at the first step that fails and notes in the state which steps were reached.
 * RunShutdown reads those flags to choose its conditional steps, so both must be given the same
 * state object.
 */
#include "app/shell/rules/StartupPlan.h"

#include <string>

#include "foundation/StringIds.h"
#include "foundation/files/FileVersion.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {}

StartupOutcome RunStartup(IStartupHost& host, const std::string& file,
                          const std::string& versionText, StartupState& state) {
    state = StartupState{};
    // Nothing is read from or written to a folder that someone else can
    // change: not even the single-instance lock in the settings folder.
    const std::string unsafe = host.FindUnsafeFolder();
    if (!unsafe.empty()) {
        host.ReportUnsafeFolder(unsafe);
        return StartupOutcome::UnsafeFolder;
    }
    if (!host.ClaimSingleInstance()) {
        host.HandOverToFirstInstance(file);
        return StartupOutcome::SecondInstance;
    }
    // Set before listening starts, so a failed channel still leads to the temporary folder being
    // wiped at shut-down. A second instance returns with it false and leaves the folder to the
    // first.
    state.primary = true;
    if (!host.ListenForHandOvers()) {
        return StartupOutcome::ChannelFailed;
    }
    state.listening = true;
    host.LoadTheme();
    host.ShowSplash(versionText);
    host.LoadRecentFiles();
    host.InstallTerminateHandler();
    state.terminateHandlerInstalled = true;

    if (host.CountUsableIdentities() <= 0) {
        host.HideSplash();
        host.RunNoSignatureDialog();
        return StartupOutcome::NoIdentity;
    }

    std::string path;
    const bool opened = host.OpenAddressBook(path);
    // Stored before the result is checked, so the state names the address book even when it did
    // not open.
    state.addressBookPath = path;
    if (!opened) {
        host.ReportAddressBookError(path);
        host.HideSplash();
        // Closed here because addressBookOpen is still false, so RunShutdown will skip it.
        host.CloseAddressBook();
        return StartupOutcome::AddressBookFailed;
    }
    state.addressBookOpen = true;

    if (!host.CreateMainWindow(file)) {
        host.HideSplash();
        return StartupOutcome::MainWindowFailed;
    }
    host.ShowMainWindow();
    host.StartCryptoLibrary();
    state.cryptoStarted = true;
    if (!file.empty()) {
        host.HideSplash();
        // The document is still busy, so the request is only kept; OpenPendingMessage has to
        // follow to carry it out.
        host.OpenMessage(file);
    }
    host.OpenPendingMessage();
    host.HideSplash();
    return StartupOutcome::Running;
}

void RunShutdown(IStartupHost& host, StartupState& state) {
    host.ReleaseTheme();
    host.WipeRecordedTempFiles();
    if (state.addressBookOpen) {
        host.CloseAddressBook();
        state.addressBookOpen = false;
    }
    if (state.cryptoStarted) {
        host.StopCryptoLibrary();
        state.cryptoStarted = false;
    }
    if (state.primary) {
        host.WipeTempFolder();
    }
    if (state.terminateHandlerInstalled) {
        host.RestoreTerminateHandler();
        state.terminateHandlerInstalled = false;
    }
    // Released last, so this process keeps its claim while the temporary folder is being wiped.
    host.ReleaseSingleInstance();
}

std::string FormatVersionText(uint32_t mostSignificant, uint32_t leastSignificant) {
    // Words 0x00020005 and 0x00010007 give major 2, build 1 and revision 7; the low half of the
    // first word, 5, is dropped.
    const std::string major = std::to_string(mostSignificant >> 16);
    const std::string build = std::to_string(leastSignificant >> 16);
    const std::string revision = std::to_string(leastSignificant & 0xFFFF);
    return FormatText(LoadStringText(kStrVersionFormat), {major, build, revision});
}

std::string ProgramVersionText() {
    uint32_t first = 0, second = 0;
    GetProgramFileVersion(first, second, true);
    return FormatVersionText(first, second);
}

}  // namespace vantrel
