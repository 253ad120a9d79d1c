/*
 * Replaces the terminate handler and the actions of a set of fatal signals, saving the old ones in
 * file-level variables until they are restored. The g_installed flag makes repeated installs, and
 * restores without an install, do nothing.
 */
#include "app/shell/rules/TerminateHandler.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "foundation/files/TempFiles.h"

namespace vantrel {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[std::size(kFatalSignals)];
std::terminate_handler g_previousTerminate = nullptr;
bool g_installed = false;

// Uses just a loop and write, because stdio is not async-signal-safe and could block on a lock
// held by the interrupted code.
void WriteLine(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    // Best effort: nothing more can be done when stderr is gone.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text, length);
}

extern "C" void OnFatalSignal(int) {
    WriteLine("Vantrel: Unhandled exception\n");
    ::_exit(1);
}

[[noreturn]] void OnTerminate() {
    // The plaintext copies an open or a send was working on go first.
    WipeRegisteredTempFiles();
    WriteLine("Vantrel: Unhandled exception\n");
    ::_exit(1);
}

}  // namespace

void InstallTerminateHandler() {
    // A second pass would save our own handlers as the previous ones and lose the real ones.
    if (g_installed) {
        return;
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    // Resets the signal to its default action on entry, so the same fault inside the handler ends
    // the process instead of re-entering it.
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
    g_installed = true;
}

void RestoreTerminateHandler() {
    if (!g_installed) {
        return;
    }
    std::set_terminate(g_previousTerminate);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    g_installed = false;
}

}  // namespace vantrel
