// The SafeHandoff mailbox's part of provisioning, in the core library so
// that every caller of the deployment gets it.
#include <ctime>

#include "services/Handoff.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace vantrel::services {
namespace {

constexpr uint32_t kTenYears = 10u * 365u * 86400u;

}  // namespace

Result ProvisionHandoff(CServiceState& state) {
    if (!state.GetText("handoff.key").empty()) {
        return S_OK;
    }
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    CPrivateKeyInfo key;
    const Result r = GenerateKeyPair(now - 86400u, now + kTenYears, &key);
    if (r != S_OK) {
        return r;
    }
    const bool ok = state.RegisterKey(kDefaultHandoffMailbox, key.PublicKey(), 1) &&
                    state.SetText("handoff.address", kDefaultHandoffMailbox) &&
                    state.SetText("handoff.key", FormatPrivateKeyText(key));
    return ok ? S_OK : E_FAIL;
}

std::string HandoffMailbox(CServiceState& state) {
    return state.GetText("handoff.address");
}

}  // namespace vantrel::services
