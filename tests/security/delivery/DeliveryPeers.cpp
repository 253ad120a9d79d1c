/*
 * Runs the far ends that the mail tests send to and reads back what arrived. One is a Python
 * process that leaves mails and envelopes as files in a temporary folder; the other is a thread
 * that takes one connection at a time, plays a list of replies and records the bytes it gets. The
 * script has to be set before the client connects, because a session copies it at its start. One
 * mutex guards the script and the record between the test and the serving thread.
 */
#include "tests/security/delivery/DeliveryPeers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/security/transport/ScriptedServer.h"
#include "tests/support/TestEnvironment.h"

// POSIX leaves this declaration to the program; passing it on lets the child inherit the
// environment.
extern char** environ;

namespace vantrel::test {
namespace {

std::filesystem::path ScriptPath(const char* name) {
    return SourceDir() / "tests/security/delivery/python" / name;
}

// A file that cannot be opened gives an empty string and no error. Binary mode keeps the line ends
// as they are.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Failures do not throw: they leave ready_ false, which tests can ask for through Ready(). mkdtemp
// writes the final name into its argument, hence the writable array.
SmtpSink::SmtpSink() {
    char pattern[] = "/tmp/vantrel-smtp-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return;
    folder_ = pattern;
    port_ = FreeLoopbackPort();
    // argv points into these strings, so they have to live until the spawn call has returned.
    const std::string script = ScriptPath("smtp_sink.py").string();
    const std::string folder = folder_.string();
    const std::string port = std::to_string(port_);
    char python[] = "/usr/bin/python3";
    char* argv[] = {python, const_cast<char*>(script.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(port.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (folder_ / "sink.log").string();
    // The order matters: descriptor 1 is opened on the log first and then copied to 2. The other
    // way round, error output would go to the test's own standard output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = ::posix_spawn(&pid_, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // After a failed spawn the value of pid_ is unspecified, and the destructor still passes
        // it on.
        pid_ = -1;
        return;
    }
    ready_ = WaitUntilAccepts(port_, 400);
}

SmtpSink::~SmtpSink() {
    StopSpawnedPeer(pid_, folder_);
}

std::vector<std::filesystem::path> SmtpSink::Mails() const {
    std::vector<std::filesystem::path> mails;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (entry.path().extension() == ".eml")
            mails.push_back(entry.path());
    }
    // A directory is listed in no fixed order. Sorting by path gives the oldest first as long as
    // the names rise with arrival.
    std::sort(mails.begin(), mails.end());
    return mails;
}

std::vector<std::string> SmtpSink::Envelope(const std::filesystem::path& mail) const {
    std::filesystem::path env = mail;
    env.replace_extension(".env");
    std::istringstream lines(ReadText(env));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

SmtpSink& Sink() {
    static SmtpSink sink;
    return sink;
}

RawSmtpPeer::RawSmtpPeer() {
    // Listening starts before the thread, so Port() is valid once the constructor returns and an
    // early client waits in the queue.
    listenFd_ = ListenOnLoopback(8, port_);
    thread_ = std::thread([this] { Serve(); });
}

RawSmtpPeer::~RawSmtpPeer() {
    // The thread polls for at most 50 ms at a time and so soon sees the flag. The socket is closed
    // after the join, since Serve uses it until then.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

void RawSmtpPeer::SetScript(std::vector<std::string> replies) {
    std::lock_guard guard(lock_);
    script_ = std::move(replies);
    received_.clear();
}

std::string RawSmtpPeer::Received() const {
    std::lock_guard guard(lock_);
    return received_;
}

void RawSmtpPeer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0) {
            Handle(fd);
            ::close(fd);
        }
    }
}

// Works on a copy of the script, so the lock is not held while waiting on the network. The last
// reply is followed by a read as well, which records a command sent after it.
void RawSmtpPeer::Handle(int fd) {
    std::vector<std::string> script;
    {
        std::lock_guard guard(lock_);
        script = script_;
    }
    std::string pending;
    bool inData = false;
    for (const std::string& reply : script) {
        if (reply == "<close>")
            return;
        if (reply == "<drop-in-data>") {
            static constexpr char kGo[] = "354 go ahead\r\n";
            ::send(fd, kGo, sizeof kGo - 1, MSG_NOSIGNAL);
            char buffer[1024];
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) > 0)
                (void)::recv(fd, buffer, sizeof buffer, 0);
            return;
        }
        if (reply == "<silent>") {
            char buffer[4096];
            while (!stop_) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return;
            }
            return;
        }
        // MSG_NOSIGNAL turns a write to a connection the client has closed into an error return;
        // without it SIGPIPE would end the test program.
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0)
            return;
        if (reply.compare(0, 3, "354") == 0)
            inData = true;
        // Read what answers this reply: one command line, or the mail up to ".".
        const std::string end = inData ? "\r\n.\r\n" : "\r\n";
        while (pending.find(end) == std::string::npos && !stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            pending.append(buffer, static_cast<size_t>(n));
            std::lock_guard guard(lock_);
            received_.append(buffer, static_cast<size_t>(n));
        }
        // What came after the end mark stays for the next reply: when the mail's last line and
        // QUIT arrive together, "QUIT\r\n" is kept and answered without another read.
        pending.erase(0, pending.find(end) + end.size());
        if (inData && reply.compare(0, 3, "354") == 0) {
            inData = false;
        }
    }
}

ParsedMail ParseWithPython(const std::filesystem::path& mail) {
    ParsedMail parsed;
    const std::filesystem::path out = TestRoot() / ("parsed-" + mail.filename().string());
    std::filesystem::create_directories(out);
    const std::string command = "/usr/bin/python3 '" + ScriptPath("parse_mail.py").string() +
                                "' '" + mail.string() + "' '" + out.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return parsed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        parsed.output += buffer;
    // The result files are read only after exit code 0. On failure the caller has just the printed
    // text, which includes error output because of the 2>&1.
    parsed.ok = ::pclose(pipe) == 0;
    if (parsed.ok) {
        parsed.headers = ReadText(out / "headers.txt");
        const std::string cover = ReadText(out / "cover.txt");
        parsed.cover.assign(cover.begin(), cover.end());
        parsed.attachment = ReadFileBytes(out / "attachment.bin");
    }
    return parsed;
}

}  // namespace vantrel::test
