// What the open flow asks of the receipts before a message is shown: mail
// the return receipt the sender asked for, or hand the certified receipt to
// the certified-mail service for the message key. The receipts install it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

class CMessageRecord;
class CSendAuthorizationElement;

struct ReceiptRequest {
    NoticeOwner owner = nullptr;
    // The message as far as its header and authorisation are read: From,
    // To, Public Subject, own address, authorisation time and approval
    // number, sender public key.
    const CMessageRecord* record = nullptr;
    // The sender's send authorisation of the message and its server signature.
    const CSendAuthorizationElement* authorization = nullptr;
    CBigNumber1024 authorizationSignature;
    // The message's signed payload as received: the authorisation element
    // and the server's signature.
    std::vector<uint8_t> signedPayload;
    // The file as received and the file opened with the own key.
    std::string receivedFile;
    std::string decryptedFile;
    std::string ownAddress;
    // Certified messages: the receipt request block of the envelope header
    // and the digest of the message key the certified file names.
    std::vector<uint8_t> receiptBlock;
    CBigNumber128 keyDigest;
};

class ReceiptPort {
public:
    virtual ~ReceiptPort() = default;
    // 0 when the return receipt went out (or had been sent before); else
    // the failure, its box shown.
    virtual Result SendReturnReceipt(const ReceiptRequest& request) = 0;
    // 0 and the released message key; else the failure.
    virtual Result SendCertifiedReceipt(const ReceiptRequest& request, CBigNumber192* key) = 0;
};

// The program's receipts (ReceiptSender.h): the document's port unless
// another is set.
ReceiptPort& ProgramReceipts();

}  // namespace vantrel
