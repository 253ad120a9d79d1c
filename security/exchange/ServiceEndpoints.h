// Where the services of this deployment listen. Both services of a
// deployment answer on one host and port (deployment settings "ServiceHost",
// "ServicePort"); the signature server under "/qel", the certified-mail
// service under "/certmail".
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kServiceHostSetting = "ServiceHost";
inline constexpr std::string_view kServicePortSetting = "ServicePort";
inline constexpr std::string_view kSignatureServerPath = "/qel";
inline constexpr std::string_view kCertifiedMailPath = "/certmail";
inline constexpr std::string_view kRegisterPath = "/register";

// "http://host[:port]" of the deployment, without a path.
std::string ServiceBaseUrl();
// The endpoint of a service selector: 2 the certified-mail service, any
// other value the signature server.
std::string ServiceUrl(int service);

}  // namespace vantrel
