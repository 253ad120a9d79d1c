/*
 * Turns a ReceiptRequest into a ReceiptJob and hands it to the sender's free functions. Both port
 * methods build the job the same way and return the sender's result unchanged.
 */
#include "app/document/ReceiptSenderPort.h"

#include "app/document/ReceiptSender.h"
#include "app/message/MessageRecord.h"
#include "security/messages/SendAuthorizationElement.h"

namespace vantrel {

namespace {
constexpr size_t kSignatureSize = 128;
}

// Both record and authorization may be null; the job fields they would fill then keep their
// defaults.
ReceiptJob MakeReceiptJob(const ReceiptRequest& request) {
    ReceiptJob job;
    job.decryptedFile = request.decryptedFile;
    job.ownAddress = request.ownAddress;
    job.owner = request.owner;
    if (request.record != nullptr) {
        job.sender = request.record->m_from;
        job.publicSubject = request.record->m_publicSubject;
        job.privateSubject = request.record->m_privateSubject;
        job.authorizationTime = request.record->m_authorizationTime;
        job.approvalNumber = request.record->m_approvalNumber;
    }
    if (request.authorization != nullptr) {
        job.signedPayload = request.authorization->GetSignedBytes();
        // The signature follows the signed bytes: with 40 of them, `at` is 40 and the payload
        // grows to 168. The resize comes before data(), as it can move the buffer.
        const size_t at = job.signedPayload.size();
        job.signedPayload.resize(at + kSignatureSize);
        request.authorizationSignature.WriteBytes(job.signedPayload.data() + at);
        // The record's time wins; 0 counts as not set.
        if (job.authorizationTime == 0) {
            job.authorizationTime = request.authorization->authorizationTime;
        }
    }
    job.receiptRequestBlock = request.receiptBlock;
    job.keyDigest = request.keyDigest;
    return job;
}

Result CReceiptSenderPort::SendReturnReceipt(const ReceiptRequest& request) {
    // The qualified name is needed: inside the class, the plain one finds this member first.
    return ::vantrel::SendReturnReceipt(MakeReceiptJob(request));
}

Result CReceiptSenderPort::SendCertifiedReceipt(const ReceiptRequest& request, CBigNumber192* key) {
    return ::vantrel::SendCertifiedReceipt(MakeReceiptJob(request), key);
}

}  // namespace vantrel
