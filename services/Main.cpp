// vantrel-services: our loopback stand-in of the maker's services.
//
//   vantrel-services provision --state DIR [--client-config DIR] [--port N]
//   vantrel-services serve --state DIR [--port N]
//   vantrel-services register --state DIR ADDRESS KEYFILE
//   vantrel-services set-status --state DIR ADDRESS STATUS
//   vantrel-services mail list|show --state DIR ADDRESS [ID]
//   vantrel-services handoff ingest|list|fetch --state DIR ... (services/HandoffCommands.h)
//
// Every command takes --now SECONDS, the services' clock for tests (the
// SafeHandoff hold times).
//
// provision makes a deployment in DIR once (running it again changes
// nothing) and writes the client's deployment settings into the client
// configuration folder (what XDG_CONFIG_HOME names for the client). serve
// listens on 127.0.0.1, prints "listening on 127.0.0.1:PORT" and stops on
// SIGTERM or SIGINT. mail lists the mails the relay stored for an address
// (one line each: id, size, sender, subject) or shows one (the newest
// without an id).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/KeyFile.h"
#include "services/Deployment.h"
#include "services/Handoff.h"
#include "services/HandoffCommands.h"
#include "services/HttpFront.h"
#include "services/MailRelay.h"
#include "services/Mailboxes.h"
#include "services/ServiceHandlers.h"
#include "services/ServiceState.h"

namespace {

using namespace vantrel;
using namespace vantrel::services;

struct Options {
    std::string command;
    std::filesystem::path state;
    std::filesystem::path clientConfig;
    int port = -1;
    long long now = -1;
    std::vector<std::string> rest;
};

CHandoffService::Clock ClockOf(const Options& options) {
    if (options.now >= 0) {
        const auto fixed = static_cast<uint32_t>(options.now);
        return [fixed] { return fixed; };
    }
    return [] { return static_cast<uint32_t>(std::time(nullptr)); };
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vantrel-services provision --state DIR [--client-config DIR] [--port N]\n"
                 "       vantrel-services serve --state DIR [--port N]\n"
                 "       vantrel-services register --state DIR ADDRESS KEYFILE\n"
                 "       vantrel-services set-status --state DIR ADDRESS STATUS\n"
                 "       vantrel-services mail list|show --state DIR ADDRESS [ID]\n"
                 "       vantrel-services handoff ingest --state DIR MAILFILE\n"
                 "       vantrel-services handoff list --state DIR\n"
                 "       vantrel-services handoff fetch --state DIR ID CODE --out FOLDER\n"
                 "  (each also takes --now SECONDS)\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& out) {
    if (argc < 2) {
        return false;
    }
    out.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--state" || arg == "--client-config" || arg == "--port" || arg == "--now" ||
             arg == "--out") &&
            i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--state")
                out.state = value;
            if (arg == "--out") {
                out.rest.push_back("--out");
                out.rest.push_back(value);
            }
            if (arg == "--now") {
                char* end = nullptr;
                const long long now = std::strtoll(value.c_str(), &end, 10);
                if (*end != '\0' || now < 0 || now > 0xFFFFFFFFll) {
                    return false;
                }
                out.now = now;
            }
            if (arg == "--client-config")
                out.clientConfig = value;
            if (arg == "--port") {
                char* end = nullptr;
                const long port = std::strtol(value.c_str(), &end, 10);
                if (*end != '\0' || port < 0 || port > 65535) {
                    return false;
                }
                out.port = static_cast<int>(port);
            }
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            out.rest.push_back(arg);
        }
    }
    return !out.state.empty();
}

// The services' own settings (transport key, trust anchors) and data live
// in the state folder, never in the user's.
void UseStateFolders(const std::filesystem::path& state) {
    const std::filesystem::path absolute = std::filesystem::absolute(state);
    ::setenv("XDG_CONFIG_HOME", (absolute / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (absolute / "data").c_str(), 1);
    // The receipts' checks of a server certificate read the revocation list.
    platform::EnsurePrivateFolder(absolute / "data");
    SetRevocationListPath((absolute / "data" / "Revocation.lis").string());
}

int Provision(const Options& options, CServiceState& state) {
    const int port = options.port >= 0 ? options.port : kDefaultServicePort;
    Result r = ProvisionDeployment(state, port);
    ServiceDeployment deployment;
    if (r == S_OK) {
        r = LoadDeployment(state, deployment);
    }
    if (r != S_OK) {
        std::fprintf(stderr, "vantrel-services: the deployment could not be made (0x%08X)\n",
                     static_cast<unsigned>(r));
        return 1;
    }
    const int clientPort = options.port >= 0 ? options.port : deployment.port;
    const std::filesystem::path own = std::getenv("XDG_CONFIG_HOME");
    if (!WriteClientSettings(deployment, own, clientPort) ||
        (!options.clientConfig.empty() &&
         !WriteClientSettings(deployment, std::filesystem::absolute(options.clientConfig),
                              clientPort))) {
        std::fprintf(stderr, "vantrel-services: the client settings could not be written\n");
        return 1;
    }
    return 0;
}

int Serve(const Options& options, CServiceState& state) {
    ServiceDeployment deployment;
    if (LoadDeployment(state, deployment) != S_OK) {
        std::fprintf(stderr, "vantrel-services: %s holds no deployment; run provision first\n",
                     options.state.c_str());
        return 1;
    }
    const int wanted = options.port >= 0 ? options.port : deployment.port;
    // SIGTERM and SIGINT are taken by one thread that stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CServiceHandlers handlers(state, deployment);
    CMailboxes mailboxes(options.state);
    CMailRelay relay(state, mailboxes);
    CHandoffService handoff(state, mailboxes, options.state, ClockOf(options));
    if (handoff.IsReady()) {
        relay.SetMailboxTaker(handoff.Mailbox(), [&handoff](std::string_view message) {
            const IngestOutcome outcome = handoff.IngestMail(message);
            return outcome.accepted ? RelayAnswer{200, "accepted\n"}
                                    : RelayAnswer{404, outcome.reason + "\n"};
        });
    }
    CHttpFront front(handlers, &relay, handoff.IsReady() ? &handoff : nullptr);
    const int port = front.Bind(wanted);
    if (port <= 0) {
        std::fprintf(stderr, "vantrel-services: cannot listen on 127.0.0.1:%d\n", wanted);
        return 1;
    }
    handlers.SetPort(port);
    handoff.SetBaseUrl("http://127.0.0.1:" + std::to_string(port));
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal may come before the server's loop has begun, when a stop
        // would not yet reach it: wait for the loop, then stop it once.
        while (!ended) {
            if (front.IsRunning()) {
                front.Stop();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    const bool ran = front.Run();
    ended = true;
    // The server may also have ended on its own: wake the stopper.
    ::kill(::getpid(), SIGTERM);
    stopper.join();
    return ran ? 0 : 1;
}

int Register(const Options& options, CServiceState& state) {
    if (options.rest.size() != 2) {
        return Usage();
    }
    const std::string& address = options.rest[0];
    CPublicKeyInfo key;
    // The key file's public key; the key store reads it from the given path.
    Result r = E_KEY_NOT_ON_MACHINE;
    if (std::FILE* file = std::fopen(options.rest[1].c_str(), "rb")) {
        r = ReadPublicKeyBlock(file, key);
        std::fclose(file);
    }
    if (r != S_OK) {
        std::fprintf(stderr, "vantrel-services: %s holds no public key (0x%08X)\n",
                     options.rest[1].c_str(), static_cast<unsigned>(r));
        return 1;
    }
    if (!state.RegisterKey(address, key, 1)) {
        std::fprintf(stderr, "vantrel-services: the key could not be stored\n");
        return 1;
    }
    return 0;
}

int SetStatus(const Options& options, CServiceState& state) {
    if (options.rest.size() != 2) {
        return Usage();
    }
    const int status = std::atoi(options.rest[1].c_str());
    if (state.SetStatus(options.rest[0], status) == 0) {
        std::fprintf(stderr, "vantrel-services: %s is not registered\n", options.rest[0].c_str());
        return 1;
    }
    return 0;
}

int Mail(const Options& options) {
    if (options.rest.size() < 2 || options.rest.size() > 3) {
        return Usage();
    }
    const std::string& action = options.rest[0];
    const std::string& address = options.rest[1];
    CMailboxes mailboxes(options.state);
    const std::vector<StoredMail> mails = mailboxes.List(address);
    if (action == "list" && options.rest.size() == 2) {
        for (const StoredMail& mail : mails) {
            std::printf("%s\t%llu\t%s\t%s\n", mail.id.c_str(),
                        static_cast<unsigned long long>(mail.size), mail.from.c_str(),
                        mail.subject.c_str());
        }
        return 0;
    }
    if (action != "show") {
        return Usage();
    }
    if (mails.empty() && options.rest.size() == 2) {
        std::fprintf(stderr, "vantrel-services: no mail for %s\n", address.c_str());
        return 1;
    }
    const std::string id = options.rest.size() == 3 ? options.rest[2] : mails.back().id;
    const std::optional<std::string> message = mailboxes.Read(address, id);
    if (!message) {
        std::fprintf(stderr, "vantrel-services: no mail %s for %s\n", id.c_str(), address.c_str());
        return 1;
    }
    std::fwrite(message->data(), 1, message->size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Usage();
    }
    UseStateFolders(options.state);
    CServiceState state;
    if (!state.Open(options.state)) {
        std::fprintf(stderr, "vantrel-services: cannot open the state in %s\n",
                     options.state.c_str());
        return 1;
    }
    if (options.command == "provision")
        return Provision(options, state);
    if (options.command == "serve")
        return Serve(options, state);
    if (options.command == "register")
        return Register(options, state);
    if (options.command == "set-status")
        return SetStatus(options, state);
    if (options.command == "mail")
        return Mail(options);
    if (options.command == "handoff") {
        CMailboxes mailboxes(options.state);
        CHandoffService handoff(state, mailboxes, options.state, ClockOf(options));
        const int result = RunHandoffCommand(handoff, options.rest);
        return result == kHandoffUsage ? Usage() : result;
    }
    return Usage();
}
