// What the receipt of one received message needs: filled by the open flow
// when the message asks for a receipt, dropped after the receipt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/envelope/FileBlocks.h"

namespace vantrel {

struct ReceiptJob {
    std::string decryptedFile;  // the received file after its envelope was opened
    std::string sender;         // From of the received message: the receipt's addressee
    std::string ownAddress;     // the identity that opened it: the receipt's sender
    std::string publicSubject;
    std::string privateSubject;
    // The received message's signed payload: its send authorisation (element
    // 10020) and the server's signature.
    std::vector<uint8_t> signedPayload;
    // Certified message: the sender's request for the certified-mail service
    // from the received envelope's header.
    std::vector<uint8_t> receiptRequestBlock;
    // Certified message: the digest of the message key from the certified
    // file's header; otherwise zero.
    CBigNumber128 keyDigest;
    const CancelFlag* cancel = nullptr;
    uint32_t authorizationTime = 0;  // of the received message's authorisation
    CBigNumber128 approvalNumber;    // its field 10022
    // The window the receipt's boxes belong to (null: the main window).
    void* owner = nullptr;
};

}  // namespace vantrel
