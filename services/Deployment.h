// A deployment of the services stand-in: the keys and texts that
// provisioning makes once and keeps in the state database, and the client
// settings that match them.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "services/ServiceState.h"

namespace vantrel::services {

inline constexpr char kDefaultCertifiedMailbox[] = "certified-mail@services.vantrel.test";
inline constexpr int kDefaultServicePort = 8517;

struct ServiceDeployment {
    std::array<CPrivateKeyInfo, 4> roots;
    CPrivateKeyInfo serverKey;
    std::vector<uint8_t> certificate;  // the whole 10000 element
    CPrivateKeyInfo certifiedMailKey;
    std::string certifiedMailbox;
    std::string transportKeyText;
    std::string handoffMailbox;  // the SafeHandoff pick-up's mailbox
    CBigNumber128 refusedKeyId;
    int port = kDefaultServicePort;
};

// Makes a deployment in `state` unless it holds one. 0, or the failure.
Result ProvisionDeployment(CServiceState& state, int port);
// Reads the deployment of `state`. E_KEY_READ when it is not provisioned.
Result LoadDeployment(CServiceState& state, ServiceDeployment& out);

// Writes the client's deployment settings (HKLM
// "SOFTWARE\Orvek\Vantrel\1.0\Deployment") into the configuration folder
// `configHome` (what XDG_CONFIG_HOME names for the client). False on failure.
bool WriteClientSettings(const ServiceDeployment& deployment,
                         const std::filesystem::path& configHome, int port);

}  // namespace vantrel::services
