// One outgoing mail to one recipient: what the sender operations fill in
// and the MIME builder and the delivery agent read. The caller owns it and
// everything it points to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "security/crypto/BigNumber.h"

namespace vantrel {

struct CRecipientKeyRecord;

struct TransmitJob {
    std::string attachmentName;    // name of the attachment part; required
    int envelopeFile = -1;         // the recipient's envelope, read from its start; required
    std::string recipientAddress;  // To, RCPT TO, qel-rcpt-to; required
    std::string senderAddress;     // From, Reply-To, MAIL FROM, qel-mail-from; required
    std::string smtpServer;        // host name or dotted address; empty: the relay
    uint16_t smtpPort = 0;         // 0: the port of the "mail" service entry
    uint32_t mode = 0;             // the identity's SMTP mode from its setup file; 0 for the relay
    std::string subject;           // Subject, qel-subject
    std::string coverText;         // the plain-text part; required
    CBigNumber128 contentHash;     // MD5 of the package file: qel-message-id
    // The recipient's key look-up (its key, approval number and status) or
    // null; the relay's authorisation comes from it.
    const CRecipientKeyRecord* recipientLookup = nullptr;
};

// Progress messages to the progress bar of a send: kProgressSetPos with a
// position, kProgressSetStep with a step.
inline constexpr unsigned kProgressSetPos = 0x402;
inline constexpr unsigned kProgressSetStep = 0x404;
using DeliveryProgress = std::function<void(unsigned message, int value)>;

}  // namespace vantrel
