/*
 * Runs a real tinyproxy process for as long as the object lives. The constructor makes a temporary
 * folder, writes the configuration there, spawns the proxy and polls its port until it accepts. A
 * failed folder or spawn leaves ready_ false instead of throwing, so a test has to look at Running
 * first. The destructor ends and reaps the process before it deletes the folder that the process
 * logs into.
 */
#include "tests/security/transport/TinyProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/security/transport/ScriptedServer.h"

extern char** environ;

namespace vantrel::test {
namespace {

bool Accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TinyProxy::TinyProxy(const std::string& user, const std::string& password) {
    char pattern[] = "/tmp/vantrel-tinyproxy-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return;
    // mkdtemp has replaced the X characters in place. Until here folder_ is empty, which tells the
    // destructor that there is nothing to remove.
    folder_ = pattern;
    port_ = FreeLoopbackPort();
    const std::filesystem::path config = folder_ / "tinyproxy.conf";
    {
        // The inner scope closes the stream, so the whole configuration is on disk before the
        // proxy is spawned.
        std::ofstream out(config);
        out << "Port " << port_ << "\n"
            << "Listen 127.0.0.1\n"
            << "Timeout 30\n"
            << "Allow 127.0.0.1\n"
            << "BasicAuth " << user << " " << password << "\n"
            << "LogFile \"" << (folder_ / "tinyproxy.log").string() << "\"\n"
            << "LogLevel Info\n"
            << "MaxClients 20\n"
            << "DisableViaHeader Yes\n";
    }
    std::string configText = config.string();
    char program[] = "tinyproxy";
    char foreground[] = "-d";
    char configFlag[] = "-c";
    char* argv[] = {program, foreground, configFlag, configText.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder_ / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Must come after the open of descriptor 1: file actions run in the order added, and this
    // sends stderr to the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = ::posix_spawnp(&pid_, "tinyproxy", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself. pid_ is unspecified after a failure, so it is
    // reset to keep the destructor from signalling a stranger.
    if (rc != 0) {
        pid_ = -1;
        return;
    }
    // Up to 200 tries with 25 ms pauses, about five seconds in all.
    for (int i = 0; i < 200 && !ready_; ++i) {
        ready_ = Accepts(port_);
        if (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

TinyProxy::~TinyProxy() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (!folder_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string TinyProxy::Log() const {
    // A log that cannot be opened gives an empty string.
    std::ifstream in(folder_ / "tinyproxy.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace vantrel::test
