/*
 * Builds service addresses from the deployment settings, read anew on each call; an empty port is
 * left out, and any service number but 2 gets the signature server's path.
 */
#include "security/exchange/ServiceEndpoints.h"

#include "foundation/settings/Deployment.h"

namespace vantrel {

std::string ServiceBaseUrl() {
    std::string url = "http://" + ReadDeploymentString(kServiceHostSetting, "127.0.0.1");
    const std::string port = ReadDeploymentString(kServicePortSetting, "");
    if (!port.empty()) {
        url += ":" + port;
    }
    return url;
}

std::string ServiceUrl(int service) {
    return ServiceBaseUrl() + std::string(service == 2 ? kCertifiedMailPath : kSignatureServerPath);
}

}  // namespace vantrel
