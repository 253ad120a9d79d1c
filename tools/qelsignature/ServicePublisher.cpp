/*
 * Registers a key pair with the signature server, puts the outcome as a message on the stream the
 * publisher was given and hands the result back unchanged. The callers act on that result:
 * CreateIdentity keeps the key whatever it is, while FinishRenewal stops before the renewed file
 * takes the key file's place. The notice to a running program is compiled in only with
 * VANTREL_SIGNATURE_WINDOW; otherwise AnnounceKeyCreated does nothing.
 */
#include "tools/qelsignature/ServicePublisher.h"

#include <cstdio>
#include <string>

#if VANTREL_SIGNATURE_WINDOW
#include "platform/qt/SingleInstance.h"
#endif
#include "security/exchange/KeyRegistration.h"
#include "security/exchange/ServiceEndpoints.h"

namespace vantrel {

Result CServicePublisher::PublishKey(std::string_view, const CPublicKeyInfo&) {
    return S_OK;
}

Result CServicePublisher::PublishKeyPair(std::string_view address, const CPrivateKeyInfo& key,
                                         const CPrivateKeyInfo* previous) {
    std::string refusal;
    // The text in refusal tells the two failures apart: if it is filled, that reason is shown, and
    // if it is empty the result code is.
    const Result r = RegisterPublicKey(address, key, previous, &refusal);
    if (r == S_OK) {
        m_messages << "qelsignature: registered the key of " << address << " with "
                   << ServiceBaseUrl() << "\n";
    } else if (!refusal.empty()) {
        m_messages << "qelsignature: the signature server refused the key of " << address << ": "
                   << refusal << "; the key file is kept\n";
    } else {
        // "0x", eight digits and the closing zero take 11 of the 16 bytes.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(r));
        m_messages << "qelsignature: the signature server at " << ServiceBaseUrl()
                   << " cannot be reached (" << code << "); the key of " << address
                   << " is not registered yet; \"qelsignature register " << address
                   << "\" registers it once the server can be reached\n";
    }
    return r;
}

}  // namespace vantrel

namespace vantrel {

void CServicePublisher::AnnounceKeyCreated() {
#if VANTREL_SIGNATURE_WINDOW
    // A running Vantrel lists its identities again; without one nothing waits.
    if (CSingleInstance::SendKeyCreated(2000)) {
        m_messages << "qelsignature: told the running Vantrel about the new key\n";
    }
#endif
}

}  // namespace vantrel
