// The signature service of the program: key look-ups and contact notices
// over the service exchanges with the signature server.
#pragma once

#include <memory>
#include <string>

#include "app/seams/SignatureService.h"
#include "security/exchange/KeyLookupTransaction.h"

namespace vantrel {

// A one-address key look-up that is not signed with the user's own key: one
// random 128-bit value as both message values, the address as the only one
// looked up, option bit 8.
class CSignatureLookupRequest : public CKeyLookupTransaction {
public:
    explicit CSignatureLookupRequest(const std::string& address);
    const std::string& Address() const { return address_; }

private:
    std::string address_;
};

// The answer of an executed key look-up, for LookUpSignature. Does not own
// the transaction.
class CKeyLookupBatch final : public KeyLookupAnswer {
public:
    explicit CKeyLookupBatch(CKeyLookupTransaction& lookup) : lookup_(&lookup) {}
    bool IsResponseValid() const override { return lookup_->IsResponseValid(); }
    std::optional<int> FindRecipientKeyStatus(std::string_view address) const override;

private:
    CKeyLookupTransaction* lookup_;
};

class CExchangeSignatureService final : public SignatureService {
public:
    Result LookUpKey(const std::string& address, std::unique_ptr<KeyLookupAnswer>& answer,
                     ServiceErrorReply& error) override;
    Result SendStatusNotice(const std::string& text, const std::string& email,
                            int& status) override;
};

}  // namespace vantrel
