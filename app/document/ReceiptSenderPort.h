// The open flow's receipts as the program sends them: a ReceiptRequest made
// into the receipt job of ReceiptSender.
#pragma once

#include "app/document/ReceiptJob.h"
#include "app/document/ReceiptPort.h"

namespace vantrel {

// The job of `request`: the received message's sender, subjects,
// authorisation (its signed bytes and the server's signature), time and
// approval number; the certified request block and key digest as given.
ReceiptJob MakeReceiptJob(const ReceiptRequest& request);

class CReceiptSenderPort : public ReceiptPort {
public:
    Result SendReturnReceipt(const ReceiptRequest& request) override;
    Result SendCertifiedReceipt(const ReceiptRequest& request, CBigNumber192* key) override;
};

}  // namespace vantrel
