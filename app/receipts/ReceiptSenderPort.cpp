// The document's receipts port over the program's receipts.
#include "app/message/MessageRecord.h"
#include "app/receipts/ReceiptSender.h"
#include "app/seams/ReceiptPort.h"

namespace vantrel {

namespace {

// The record pointer is followed without a test, so each request must carry one. The addressee is
// the received message's From address, because a receipt goes back to its sender.
ReceiptJob JobFor(const ReceiptRequest& request) {
    ReceiptJob job;
    job.decryptedFile = request.decryptedFile;
    job.sender = request.record->m_from;
    job.ownAddress = request.ownAddress;
    job.publicSubject = request.record->m_publicSubject;
    job.privateSubject = request.record->m_privateSubject;
    job.signedPayload = request.signedPayload;
    job.receiptRequestBlock = request.receiptBlock;
    job.keyDigest = request.keyDigest;
    job.authorizationTime = request.record->m_authorizationTime;
    job.approvalNumber = request.record->m_approvalNumber;
    job.owner = request.owner;
    return job;
}

class CProgramReceipts final : public ReceiptPort {
public:
    Result SendReturnReceipt(const ReceiptRequest& request) override {
        // The leading :: picks the free function. Without it the name finds this member first,
        // which hides the free one and takes a ReceiptRequest, not a ReceiptJob.
        return ::vantrel::SendReturnReceipt(JobFor(request));
    }
    Result SendCertifiedReceipt(const ReceiptRequest& request, CBigNumber192* key) override {
        return ::vantrel::SendCertifiedReceipt(JobFor(request), key);
    }
};

}  // namespace

ReceiptPort& ProgramReceipts() {
    static CProgramReceipts receipts;
    return receipts;
}

}  // namespace vantrel
