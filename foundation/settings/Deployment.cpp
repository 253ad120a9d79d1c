/*
 * Reads and writes named values under one fixed machine-wide key, turning the success flag of
 * CRegistryAccess into a fallback text, an empty optional or a plain bool.
 */
#include "foundation/settings/Deployment.h"

#include "foundation/settings/RegistryAccess.h"

namespace vantrel {

std::string ReadDeploymentString(std::string_view name, std::string_view fallback) {
    std::string value;
    // The fallback replaces only a failed read; a stored empty string is returned as it is.
    if (!CRegistryAccess().ReadString(RegistryRoot::LocalMachine, kDeploymentKey, name, value)) {
        return std::string(fallback);
    }
    return value;
}

std::optional<std::vector<uint8_t>> ReadDeploymentBinary(std::string_view name) {
    std::vector<uint8_t> value;
    if (!CRegistryAccess().ReadBinary(RegistryRoot::LocalMachine, kDeploymentKey, name, value)) {
        return std::nullopt;
    }
    // A stored value of zero bytes gives an empty vector, distinct from nullopt.
    return value;
}

bool WriteDeploymentString(std::string_view name, std::string_view value) {
    return CRegistryAccess().WriteString(RegistryRoot::LocalMachine, kDeploymentKey, name, value);
}

bool WriteDeploymentBinary(std::string_view name, const std::vector<uint8_t>& value) {
    return CRegistryAccess().WriteBinary(RegistryRoot::LocalMachine, kDeploymentKey, name, value);
}

}  // namespace vantrel
