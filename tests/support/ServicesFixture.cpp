/*
 * Provisions a services deployment in a temporary folder, runs its server as a child process and
 * lets tests work with it. The constructor provisions first, then starts the server and waits for
 * the line that names its port; the destructor stops the server and removes the folder. Client
 * settings are read from the provisioned folder and copied into the current one together with that
 * port. Registrations and status changes run the same program as separate commands on the same
 * state folder.
 */
#include "tests/support/ServicesFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>

#include "foundation/settings/Deployment.h"
#include "platform/Registry.h"
#include "security/keystore/KeyStore.h"
#include "tools/qelsignature/SignatureManager.h"

extern char** environ;

namespace vantrel::test {
namespace {

// The temporary folder as the program started, before any test moved TMPDIR.
const std::string g_startTmp = [] {
    // Only an absolute path is taken; an unset, empty or relative value gives /tmp.
    const char* base = std::getenv("VANTREL_TEST_TMP");
    return std::string(base && base[0] == '/' ? base : "/tmp");
}();

// Runs a program and waits; its exit code, or -1.
int RunAndWait(const std::vector<std::string>& argv, const char* configHome) {
    std::vector<std::string> env;
    // The variable is left out even when configHome is null, so such a child runs without it and
    // does not pick up the folder of the current test.
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) {
            env.emplace_back(*e);
        }
    }
    if (configHome != nullptr) {
        env.push_back(std::string("XDG_CONFIG_HOME=") + configHome);
    }
    // The pointers are taken once env is complete, since a growing vector could move its strings.
    // Both arrays end in a null pointer, as posix_spawn requires.
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit code and also counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct DeploymentValue {
    std::string name;
    platform::RegistryValue value;
};

// The deployment settings that provisioning wrote for the client.
std::vector<DeploymentValue> ReadClientDeployment(const std::filesystem::path& configHome) {
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    // The optional tells an unset variable from an empty one, so the end of the function can
    // restore either state.
    std::optional<std::string> old;
    if (const char* value = std::getenv("XDG_CONFIG_HOME"))
        old = value;
    ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    std::vector<DeploymentValue> values;
    std::vector<std::string> names;
    platform::RegEnumValueNames(platform::RegistryRoot::LocalMachine, kDeploymentKey, names);
    for (const auto& name : names) {
        DeploymentValue value{name, {}};
        // A value that cannot be read is left out; the others are still returned.
        if (platform::RegQueryValue(platform::RegistryRoot::LocalMachine, kDeploymentKey, name,
                                    value.value) == platform::RegistryStatus::Ok) {
            values.push_back(std::move(value));
        }
    }
    if (old) {
        ::setenv("XDG_CONFIG_HOME", old->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    return values;
}

}  // namespace

std::filesystem::path ServicesProgram() {
    return VANTREL_SERVICES_PROGRAM;
}

ServicesFixture::ServicesFixture() {
    std::string pattern = g_startTmp + "/vantrel-services-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make the services folder");
    }
    m_root = pattern;
    m_state = m_root / "state";
    m_clientConfig = m_root / "client";
    // Provisioning runs before the port is known; the port is written into
    // each test's settings by InstallClientSettings.
    if (RunAndWait({ServicesProgram().string(), "provision", "--state", m_state.string(),
                    "--client-config", m_clientConfig.string()},
                   nullptr) != 0) {
        throw std::runtime_error("vantrel-services provision failed");
    }
    int out[2];
    if (pipe(out) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's standard output becomes the pipe, which is how its port gets back to this
    // process.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = ServicesProgram().string();
    const std::string state = m_state.string();
    // Port 0 leaves the choice to the server; the actual number is read from its first line below.
    char* argv[] = {const_cast<char*>(program.c_str()),
                    const_cast<char*>("serve"),
                    const_cast<char*>("--state"),
                    const_cast<char*>(state.c_str()),
                    const_cast<char*>("--port"),
                    const_cast<char*>("0"),
                    nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    // The parent's write end is closed right after this, so that the read loop sees the end of the
    // pipe if the server exits without printing a line.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start vantrel-services serve");
    }
    m_pid = pid;
    std::string line;
    char c = 0;
    // Reading byte by byte stops exactly at the line end; the loop blocks until the server has
    // printed its line or closed the pipe.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        throw std::runtime_error("vantrel-services serve did not start: " + line);
    }
    m_port = std::atoi(line.c_str() + colon + 1);
}

ServicesFixture::~ServicesFixture() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A server that does not stop is ended, so the program never hangs.
        pid_t done = 0;
        // At most 500 waits of 10 ms, about five seconds. waitpid returns 0 while the child still
        // runs, so any other result ends the loop.
        for (int i = 0; i < 500 && done == 0; ++i) {
            done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == 0)
                ::usleep(10000);
        }
        if (done == 0) {
            std::fprintf(stderr, "vantrel-services did not stop on SIGTERM\n");
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    // The overload with an error code is used so that a failed removal does not throw from the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::string ServicesFixture::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void ServicesFixture::InstallClientSettings() const {
    for (const auto& value : ReadClientDeployment(m_clientConfig)) {
        platform::RegSetValue(platform::RegistryRoot::LocalMachine, kDeploymentKey, value.name,
                              value.value.type, value.value.data);
    }
    // Written after the copied values, so the running server's port stands even if they hold a
    // ServicePort too.
    WriteDeploymentString("ServicePort", std::to_string(m_port));
}

int ServicesFixture::RunCommand(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{ServicesProgram().string()};
    // The command word has to come before --state and its own arguments after it: {"set-status",
    // A, "2"} runs as set-status --state DIR A 2. The min keeps an empty list from being read past
    // its end.
    argv.insert(argv.end(), args.begin(), args.begin() + std::min<size_t>(1, args.size()));
    argv.push_back("--state");
    argv.push_back(m_state.string());
    if (args.size() > 1) {
        argv.insert(argv.end(), args.begin() + 1, args.end());
    }
    return RunAndWait(argv, nullptr);
}

bool ServicesFixture::Register(const std::string& address, const std::string& keyFilePath) const {
    return RunCommand({"register", address, keyFilePath}) == 0;
}

bool ServicesFixture::SetStatus(const std::string& address, int status) const {
    return RunCommand({"set-status", address, std::to_string(status)}) == 0;
}

ServicesFixture& Services() {
    // Built on the first call and destroyed at normal program exit. If the constructor throws, the
    // next call tries again.
    static ServicesFixture fixture;
    return fixture;
}

bool ServicesFixture::MakeIdentity(const std::string& address, const std::string& passPhrase,
                                   CPublicKeyInfo* publicKey, bool registered, uint32_t from,
                                   uint32_t lifetime) const {
    CNoKeyPublisher publisher;
    std::string path;
    if (from == 0) {
        // Zero stands for one minute before now: at time 1000000 it becomes 999940.
        from = static_cast<uint32_t>(std::time(nullptr)) - 60;
    }
    if (CreateIdentity(address, passPhrase, from, lifetime, publisher, path) != 0) {
        return false;
    }
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    // The new key file is read back with the pass phrase, which yields the public key and also
    // shows that the file opens.
    if (LoadOwnPrivateKeyWithPassPhrase(path, passPhrase, key, keyId) != 0) {
        return false;
    }
    if (publicKey != nullptr) {
        *publicKey = key.PublicKey();
    }
    // Without registration the services are not contacted. The public key has been handed out by
    // now, even if registering fails.
    return !registered || Register(address, path);
}

}  // namespace vantrel::test
