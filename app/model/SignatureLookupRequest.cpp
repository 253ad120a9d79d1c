/*
 * Carries key look-ups and status notices to the signature service through exchange transactions.
 * A look-up request is fully set up in its constructor and then executed; on success it is wrapped
 * in an answer that keeps it alive, because the recipient keys are still read from it later.
 */
#include "app/model/SignatureLookupRequest.h"

#include "security/exchange/SmallTransactions.h"

namespace vantrel {
namespace {

// An executed look-up that the answer owns.
class OwnedLookupAnswer final : public KeyLookupAnswer {
public:
    explicit OwnedLookupAnswer(std::unique_ptr<CSignatureLookupRequest> request)
        : request_(std::move(request)), batch_(*request_) {}
    bool IsResponseValid() const override { return batch_.IsResponseValid(); }
    std::optional<int> FindRecipientKeyStatus(std::string_view address) const override {
        return batch_.FindRecipientKeyStatus(address);
    }

private:
    // Must be declared before batch_, since members are built in this order and batch_ is made
    // from *request_. Moving the pointer leaves the request at the same address, so the reference
    // stays good.
    std::unique_ptr<CSignatureLookupRequest> request_;
    CKeyLookupBatch batch_;
};

void ReadErrorReply(const CServiceTransaction& exchange, ServiceErrorReply& error) {
    if (const CMessageElement* response = exchange.GetResponse()) {
        // Narrowed to a signed 16-bit code, so 0xFFFF becomes -1. Without a response the caller's
        // code stays as it was.
        error.code = static_cast<int16_t>(response->GetErrorCode());
    }
    exchange.GetErrorText(&error.text);
}

}  // namespace

CSignatureLookupRequest::CSignatureLookupRequest(const std::string& address) : address_(address) {
    CBigNumber128 random;
    random.Randomize();
    SetMessageInfo(address, random, random, "", 0, 0);
    SetAddresses({address});
    AddOptions(kLookupOptionLookupOnly);
}

std::optional<int> CKeyLookupBatch::FindRecipientKeyStatus(std::string_view address) const {
    const std::unique_ptr<CRecipientKeyRecord> record = lookup_->FindRecipientKey(address);
    // A record without a key counts as not found, so its status is not reported.
    if (!record || record->key == nullptr) {
        return std::nullopt;
    }
    return record->status.Get();
}

// The answer is set only on S_OK and the error only on E_SERVICE_ERROR_REPLY. Any other result
// leaves both as the caller passed them, so the result must be checked first.
Result CExchangeSignatureService::LookUpKey(const std::string& address,
                                            std::unique_ptr<KeyLookupAnswer>& answer,
                                            ServiceErrorReply& error) {
    auto request = std::make_unique<CSignatureLookupRequest>(address);
    const Result rc = request->Execute();
    if (rc == S_OK) {
        answer = std::make_unique<OwnedLookupAnswer>(std::move(request));
    } else if (rc == E_SERVICE_ERROR_REPLY) {
        ReadErrorReply(*request, error);
    }
    return rc;
}

Result CExchangeSignatureService::SendStatusNotice(const std::string& text,
                                                   const std::string& email, int& status) {
    CSignatureStatusTransaction notice;
    notice.SetTexts(text, email, "");
    const Result rc = notice.Execute();
    // A failed exchange gives status 0, so only the returned result tells it from a real status of
    // 0.
    status = rc == S_OK ? notice.GetStatus() : 0;
    return rc;
}

}  // namespace vantrel
