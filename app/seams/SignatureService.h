// What the address book asks of the signature server: the key look-up of one
// address (the 100/200 exchange, not signed with the user's own key) and the
// contact notice (1100/1200). The program's implementation runs the service
// exchanges; tests install their own or run against the services stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"

namespace vantrel {

// The answer of an executed key look-up, for one address or a batch.
class KeyLookupAnswer {
public:
    virtual ~KeyLookupAnswer() = default;
    virtual bool IsResponseValid() const = 0;
    // The signature status of the key record the answer holds for `address`;
    // none when it holds no record for it.
    virtual std::optional<int> FindRecipientKeyStatus(std::string_view address) const = 0;
};

// The server's error reply, when an exchange ended with E_SERVICE_ERROR_REPLY.
struct ServiceErrorReply {
    int16_t code = 0;
    std::string text;
};

class SignatureService {
public:
    virtual ~SignatureService() = default;
    // Looks up the key of `address`. 0 with the answer, or the exchange's
    // result (E_SERVICE_ERROR_REPLY with `error` filled in).
    virtual Result LookUpKey(const std::string& address, std::unique_ptr<KeyLookupAnswer>& answer,
                             ServiceErrorReply& error) = 0;
    // Sends a contact notice: `text` in field 1101, `email` in 1102, an empty
    // 1103. 0 with the response's status (1201), or the exchange's result;
    // E_FAIL when the request cannot be made.
    virtual Result SendStatusNotice(const std::string& text, const std::string& email,
                                    int& status) = 0;
};

// The process-wide service; null until the program or a test installs one.
SignatureService* GetSignatureService();
// Installs `service` (not owned) and returns the previous one.
SignatureService* SetSignatureService(SignatureService* service);

}  // namespace vantrel
