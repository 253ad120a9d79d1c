// The services stand-in for the tests that need it: one deployment
// provisioned into a folder of the test program and one `vantrel-services
// serve` started on a free loopback port, both on first use and for the
// whole program (the server is stopped at exit).
//
//   auto& services = vantrel::test::Services();   // starts on first use
//   services.InstallClientSettings();  // the deployment, in this test's folders
//   services.Register("ann@example.org", keyFilePath);
//
// Each test has fresh folders (TestMain), so the client settings are written
// again into every test that talks to the services.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "security/crypto/KeyInfo.h"

namespace vantrel::test {

class ServicesFixture {
public:
    ServicesFixture();
    ~ServicesFixture();
    ServicesFixture(const ServicesFixture&) = delete;
    ServicesFixture& operator=(const ServicesFixture&) = delete;

    int Port() const { return m_port; }
    const std::filesystem::path& StateFolder() const { return m_state; }
    std::string BaseUrl() const;

    // Writes the deployment's client settings (trust roots, service key,
    // transport-key text, service host and port) into the current
    // XDG_CONFIG_HOME.
    void InstallClientSettings() const;

    // Runs `vantrel-services` with `args` and --state; its exit code.
    int RunCommand(const std::vector<std::string>& args) const;
    // Registers the key file's public key for `address` with status 1.
    bool Register(const std::string& address, const std::string& keyFilePath) const;
    bool SetStatus(const std::string& address, int status) const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_state;
    std::filesystem::path m_clientConfig;
    int m_port = 0;
    int m_pid = -1;
};

// The one fixture of this test program.
ServicesFixture& Services();

// The path of the vantrel-services program.
std::filesystem::path ServicesProgram();

}  // namespace vantrel::test
