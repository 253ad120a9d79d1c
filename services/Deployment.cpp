/*
 * Creates the service's keys, certificate and settings once, loads them again, and writes the
 * matching client settings. ProvisionDeployment has to succeed on a state before LoadDeployment
 * accepts it, and the loaded ServiceDeployment is what WriteClientSettings takes its values from.
 * The "provisioned" entry marks a complete set of stored values.
 */
#include "services/Deployment.h"

#include <cstdlib>
#include <ctime>
#include <optional>

#include "foundation/settings/Deployment.h"
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/TransportKey.h"
#include "security/messages/TrustAnchors.h"
#include "services/Handoff.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel::services {
namespace {

// Seconds in 365 days, leap days ignored. Unsigned matters: a present time near 1.7 billion plus
// 20 years is about 2.3 billion, which is beyond a signed 32-bit value.
constexpr uint32_t kYear = 365u * 86400u;

// Storing and loading both build the names here, "root.0" to "root.3", so they cannot drift apart.
std::string RootName(size_t k) {
    return "root." + std::to_string(k);
}

bool StoreKey(CServiceState& state, std::string_view name, const CPrivateKeyInfo& key) {
    return state.SetText(name, FormatPrivateKeyText(key));
}

bool LoadKey(CServiceState& state, std::string_view name, CPrivateKeyInfo& key) {
    return ParsePrivateKeyText(state.GetText(name), &key) == S_OK;
}

// Returns an empty string when the random source fails, so callers must test for it.
std::string RandomHexText(size_t bytes) {
    std::vector<uint8_t> random(bytes);
    if (!SystemRandomBytes(random.data(), random.size())) {
        return {};
    }
    return HexText(random);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. An empty
        // m_old means the variable was unset, which is different from being set to an empty text.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Not copied: the name must outlive the object, as a literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace

// Generates everything first and writes to the state only when all of it succeeded. On a state
// already provisioned, `port` is not stored.
Result ProvisionDeployment(CServiceState& state, int port) {
    if (state.GetText("provisioned") == "1") {
        // A state made before the SafeHandoff mailbox gets it and nothing else.
        return ProvisionHandoff(state);
    }
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // One day back, so the keys already count as valid on a clock that runs up to a day behind.
    const uint32_t from = now - 86400u;
    std::array<CPrivateKeyInfo, 4> roots;
    // The roots last 20 years, longer than the 10-year certificate minted with them.
    Result r = minter::MintRootKeys(from, now + 20 * kYear, roots);
    CPrivateKeyInfo serverKey;
    CPrivateKeyInfo certifiedMailKey;
    if (r == S_OK)
        r = GenerateKeyPair(from, now + 10 * kYear, &serverKey);
    if (r == S_OK)
        r = GenerateKeyPair(from, now + 10 * kYear, &certifiedMailKey);
    std::vector<uint8_t> certificate;
    if (r == S_OK) {
        minter::CertificateTerms terms;
        terms.serverKeys = {serverKey.PublicKey()};
        terms.validFrom = from;
        terms.validTo = now + 10 * kYear;
        r = minter::MintCertificate(roots, terms, certificate);
    }
    const std::string transport = RandomHexText(24);
    std::vector<uint8_t> refused(16);
    if (r == S_OK && (transport.empty() || !SystemRandomBytes(refused.data(), refused.size()))) {
        r = E_FAIL;
    }
    if (r != S_OK) {
        return r;
    }
    // The && chain stops at the first store that fails, and the marker is written last. A partial
    // write therefore stays unprovisioned, and the next call generates a new set.
    bool ok = true;
    for (size_t k = 0; k < roots.size(); ++k) {
        ok = ok && StoreKey(state, RootName(k), roots[k]);
    }
    ok = ok && StoreKey(state, "server.key", serverKey) &&
         StoreKey(state, "certmail.key", certifiedMailKey) &&
         state.SetSetting("server.certificate", certificate) &&
         state.SetText("certmail.address", kDefaultCertifiedMailbox) &&
         state.SetText("transport.text", transport) && state.SetSetting("refused.keyid", refused) &&
         state.SetText("port", std::to_string(port)) &&
         state.RegisterKey(kDefaultCertifiedMailbox, certifiedMailKey.PublicKey(), 1) &&
         state.SetText("provisioned", "1");
    // If this step fails, the marker already stands, so the next call takes the early branch and
    // retries only this step.
    return ok ? ProvisionHandoff(state) : E_FAIL;
}

// Keys are parsed straight into `out`, so it may be partly filled when E_KEY_READ is returned.
Result LoadDeployment(CServiceState& state, ServiceDeployment& out) {
    if (state.GetText("provisioned") != "1") {
        return E_KEY_READ;
    }
    bool ok = true;
    for (size_t k = 0; k < out.roots.size(); ++k) {
        ok = ok && LoadKey(state, RootName(k), out.roots[k]);
    }
    ok = ok && LoadKey(state, "server.key", out.serverKey) &&
         LoadKey(state, "certmail.key", out.certifiedMailKey);
    auto certificate = state.GetSetting("server.certificate");
    auto refused = state.GetSetting("refused.keyid");
    // The size must be checked before FromBytes, which gets a bare pointer without a length.
    ok = ok && certificate && refused && refused->size() == 16;
    if (!ok) {
        return E_KEY_READ;
    }
    out.certificate = *certificate;
    out.refusedKeyId.FromBytes(refused->data());
    out.certifiedMailbox = state.GetText("certmail.address");
    out.transportKeyText = state.GetText("transport.text");
    out.handoffMailbox = HandoffMailbox(state);
    out.port = std::atoi(state.GetText("port").c_str());
    return S_OK;
}

// Writes the public halves of the keys only. The client is told the `port` argument, not
// deployment.port, so the two may differ.
bool WriteClientSettings(const ServiceDeployment& deployment,
                         const std::filesystem::path& configHome, int port) {
    // Points the settings writers at configHome. It lives until the return expression has been
    // evaluated, so the writes below all run under it.
    ScopedEnv env("XDG_CONFIG_HOME", configHome.string());
    TrustAnchors anchors;
    for (size_t k = 0; k < 4; ++k) {
        anchors.rootPublicKeys[k] = deployment.roots[k].PublicKey();
    }
    anchors.serviceKey = deployment.serverKey.PublicKey();
    anchors.refusedCertificateKeyId = deployment.refusedKeyId;
    // Stops at the first failed write and leaves earlier ones in place. An empty handoff mailbox
    // is skipped and counts as success.
    return WriteTrustAnchors(anchors) &&
           WriteDeploymentString(kTransportKeyTextSetting, deployment.transportKeyText) &&
           WriteDeploymentString("RelayMailboxAddress", deployment.certifiedMailbox) &&
           WriteDeploymentString(kServiceHostSetting, "127.0.0.1") &&
           WriteDeploymentString(kServicePortSetting, std::to_string(port)) &&
           (deployment.handoffMailbox.empty() ||
            WriteDeploymentString("SafeHandoffAddress", deployment.handoffMailbox));
}

}  // namespace vantrel::services
