// The signature manager's publisher: every key it makes or renews is
// registered with the signature server that the deployment settings name.
// Without a reachable service, or when the service refuses, it says so on
// the error stream; the key file stays as written either way. A running
// Vantrel is then told that a key was created.
#pragma once

#include <ostream>

#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {

class CServicePublisher : public IKeyPublisher {
public:
    explicit CServicePublisher(std::ostream& messages) : m_messages(messages) {}

    // A key without its private half (an imported file) is not registered
    // here: the registration must be signed by the key.
    Result PublishKey(std::string_view address, const CPublicKeyInfo& key) override;
    Result PublishKeyPair(std::string_view address, const CPrivateKeyInfo& key,
                          const CPrivateKeyInfo* previous) override;
    // Tells a running Vantrel over its single-instance socket.
    void AnnounceKeyCreated() override;

private:
    std::ostream& m_messages;
};

}  // namespace vantrel
