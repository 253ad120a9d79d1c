// qelsignature: the signature manager. Makes and renews the user's key
// pairs, changes their pass phrase, imports key files and lists them.
//
//   qelsignature                 the window that makes a signature
//   qelsignature /I              the window that imports one
//   qelsignature create ADDRESS [--passphrase-stdin]
//   qelsignature renew ADDRESS [--passphrase-stdin]
//   qelsignature register ADDRESS [--passphrase-stdin]
//   qelsignature passphrase ADDRESS [--passphrase-stdin]   (old, then new)
//   qelsignature import FILE
//   qelsignature list
//
// Pass phrases are asked on the terminal without echo (a new one twice), or
// read one per line from standard input with --passphrase-stdin.
//
// A renewed key is used only once the signature server has registered it:
// when the server cannot be reached (or refuses), renew ends with an error
// and keeps the renewal pending, and register (or the next renew) registers
// it and puts it to use. register also registers a key made while the
// server could not be reached.
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#if VANTREL_SIGNATURE_WINDOW
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#endif

#include "foundation/StringIds.h"
#include "platform/XdgFolders.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseKey.h"
#include "tools/qelsignature/ServicePublisher.h"
#include "tools/qelsignature/SignatureManager.h"
#if VANTREL_SIGNATURE_WINDOW
#include "tools/qelsignature/SignatureWindow.h"
#endif

namespace vantrel {
namespace {

// The terminal's own settings while its echo is off, put back when a signal
// (Ctrl-C, a hang-up, a kill) ends the program in the middle of a pass phrase.
volatile std::sig_atomic_t g_quietTerminal = -1;
termios g_terminalSettings{};
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndDie(int signal) {
    if (g_quietTerminal >= 0) {
        tcsetattr(g_quietTerminal, TCSAFLUSH, &g_terminalSettings);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns the terminal's echo off for its lifetime, and back on however the
// program ends meanwhile.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) {
        if (tcgetattr(fd, &g_terminalSettings) != 0) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndDie;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
            sigaction(kRestoreSignals[i], &action, &previous_[i]);
        }
        g_quietTerminal = fd;
        termios quiet = g_terminalSettings;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
        fd_ = fd;
    }
    ~QuietTerminal() {
        if (fd_ < 0) {
            return;
        }
        tcsetattr(fd_, TCSAFLUSH, &g_terminalSettings);
        g_quietTerminal = -1;
        for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
            sigaction(kRestoreSignals[i], &previous_[i], nullptr);
        }
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    int fd_ = -1;
    struct sigaction previous_[std::size(kRestoreSignals)]{};
};

int Usage() {
    std::cerr << "usage: qelsignature [/I]\n"
                 "       qelsignature create ADDRESS [--passphrase-stdin]\n"
                 "       qelsignature renew ADDRESS [--passphrase-stdin]\n"
                 "       qelsignature register ADDRESS [--passphrase-stdin]\n"
                 "       qelsignature passphrase ADDRESS [--passphrase-stdin]\n"
                 "       qelsignature import FILE\n"
                 "       qelsignature list\n";
    return 2;
}

// Reads pass phrases from standard input or from the terminal.
class PassPhraseReader {
public:
    explicit PassPhraseReader(bool fromStdin) : fromStdin_(fromStdin) {}

    bool Read(const char* prompt, std::string& out) {
        out.clear();
        if (fromStdin_) {
            if (!std::getline(std::cin, out)) {
                std::cerr << "qelsignature: no pass phrase on standard input\n";
                return false;
            }
            // A line ended by CR LF: the CR is not part of the pass phrase (the
            // prompt could never be given one).
            if (!out.empty() && out.back() == '\r') {
                out.pop_back();
            }
            return true;
        }
        std::FILE* tty = std::fopen("/dev/tty", "r+e");
        if (tty == nullptr) {
            std::cerr << "qelsignature: no terminal to ask the pass phrase on "
                         "(use --passphrase-stdin)\n";
            return false;
        }
        std::fputs(prompt, tty);
        std::fflush(tty);
        int c;
        {
            QuietTerminal quiet(fileno(tty));
            while ((c = std::fgetc(tty)) != EOF && c != '\n') {
                out += static_cast<char>(c);
            }
        }
        std::fputs("\n", tty);
        std::fclose(tty);
        if (c == EOF && out.empty()) {
            std::cerr << "qelsignature: no pass phrase was typed\n";
            return false;
        }
        return true;
    }

    // A new pass phrase: asked twice on the terminal.
    bool ReadNew(const char* prompt, std::string& out) {
        if (!Read(prompt, out)) {
            return false;
        }
        if (fromStdin_) {
            return true;
        }
        std::string again;
        bool same = Read("Type it again: ", again) && again == out;
        WipeMemory(again.data(), again.size());
        if (!same) {
            std::cerr << "qelsignature: the two pass phrases differ\n";
        }
        return same;
    }

private:
    bool fromStdin_;
};

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

int Fail(const std::string& what, Result result) {
    std::cerr << "qelsignature: " << what << ": " << SignatureResultText(result) << "\n";
    return 1;
}

#if VANTREL_SIGNATURE_WINDOW
// The window the mail program starts: no command, or "/I" to import.
int RunWindow(int argc, char** argv, bool import) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("qelsignature"));
    std::ostringstream notes;
    CServicePublisher publisher(notes);
    CSignatureWindow window(
        import ? CSignatureWindow::Mode::Import : CSignatureWindow::Mode::Create, publisher,
        &notes);
    window.show();
    application.exec();
    return window.Succeeded() ? 0 : 1;
}
#endif

// The folder of ours that others can change, named in a message; empty
// when every one is private.
std::string UnsafeFolderMessage() {
    const std::string folder = platform::FindUnsafeFolder().string();
    return folder.empty() ? folder
                          : FormatText(LoadStringText(kStrFolderNotPrivatePlainText), {folder});
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Keys are never made, read or renewed in a folder others can change.
    const std::string unsafe = UnsafeFolderMessage();
#if VANTREL_SIGNATURE_WINDOW
    if (args.empty() || (args.size() == 1 && (args[0] == "/I" || args[0] == "/i"))) {
        if (!unsafe.empty()) {
            QApplication application(argc, argv);
            std::cerr << "qelsignature: " << unsafe << "\n";
            QMessageBox::critical(nullptr, QStringLiteral("Vantrel Signature"),
                                  QString::fromStdString(unsafe));
            return 1;
        }
        return RunWindow(argc, argv, !args.empty());
    }
    QCoreApplication core(argc, argv);
#endif
    bool fromStdin = false;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--passphrase-stdin") {
            fromStdin = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    if (args.empty()) {
        return Usage();
    }
    if (!unsafe.empty()) {
        std::cerr << "qelsignature: " << unsafe << "\n";
        return 1;
    }
    const std::string& command = args[0];
    PassPhraseReader reader(fromStdin);
    CServicePublisher publisher(std::cerr);

    if (command == "list" && args.size() == 1) {
        std::vector<std::string> addresses;
        std::vector<uint32_t> statuses;
        Result result = ListKeyFiles(addresses, &statuses, nullptr, nullptr);
        for (size_t i = 0; i < addresses.size(); ++i) {
            std::cout << addresses[i];
            if (statuses.size() == addresses.size()) {
                std::cout << "\tstatus " << statuses[i];
            }
            if (HasPendingRenewal(addresses[i])) {
                std::cout << "\trenewal not registered yet";
            }
            std::cout << "\n";
        }
        return result == 0 ? 0 : Fail("listing", result);
    }
    if (command == "import" && args.size() == 2) {
        std::string address;
        Result result = ImportKeyFile(args[1], publisher, address);
        if (result != 0) {
            return Fail(args[1], result);
        }
        std::cout << "imported the key of " << address << "\n";
        return 0;
    }
    if (args.size() != 2) {
        return Usage();
    }
    const std::string& address = args[1];
    std::string phrase, newPhrase;
    Result result = E_INVALIDARG;
    if (command == "create") {
        if (!reader.ReadNew("New pass phrase: ", phrase)) {
            return 1;
        }
        std::string path;
        result = CreateIdentity(address, phrase, Now(), kDefaultKeyLifetime, publisher, path);
        if (result == 0) {
            std::cout << path << "\n";
        }
    } else if (command == "renew" || command == "register") {
        if (!reader.Read("Pass phrase: ", phrase)) {
            return 1;
        }
        result = command == "renew"
                     ? RenewIdentity(address, phrase, Now(), kDefaultKeyLifetime, publisher)
                     : RegisterIdentity(address, phrase, publisher);
        if (result != 0 && HasPendingRenewal(address)) {
            // The publisher has said why; the current key stays in use.
            WipeMemory(phrase.data(), phrase.size());
            std::cerr << "qelsignature: the renewed key of " << address
                      << " is kept until the signature server registers it (\"qelsignature "
                         "register "
                      << address << "\"); until then the current key stays in use\n";
            return 1;
        }
    } else if (command == "passphrase") {
        if (!reader.Read("Old pass phrase: ", phrase) ||
            !reader.ReadNew("New pass phrase: ", newPhrase)) {
            return 1;
        }
        result = ChangePassPhrase(address, phrase, newPhrase);
    } else {
        return Usage();
    }
    WipeMemory(phrase.data(), phrase.size());
    WipeMemory(newPhrase.data(), newPhrase.size());
    return result == 0 ? 0 : Fail(address, result);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    return vantrel::Main(argc, argv);
}
