// Settings of an installation rather than of a user: service hosts, trust
// roots, mailboxes. They live under HKLM "SOFTWARE\Orvek\Vantrel\1.0\Deployment"
// and are read only through these accessors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr std::string_view kDeploymentKey = "SOFTWARE\\Orvek\\Vantrel\\1.0\\Deployment";

// The text of a deployment setting, or `fallback` when it is missing.
std::string ReadDeploymentString(std::string_view name, std::string_view fallback);

// The bytes of a deployment setting, or nothing when it is missing.
std::optional<std::vector<uint8_t>> ReadDeploymentBinary(std::string_view name);

bool WriteDeploymentString(std::string_view name, std::string_view value);
bool WriteDeploymentBinary(std::string_view name, const std::vector<uint8_t>& value);

}  // namespace vantrel
