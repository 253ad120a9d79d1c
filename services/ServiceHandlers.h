// What the services stand-in answers: the signature server ("/qel": 1500,
// 100 and 1100), the certified-mail service ("/certmail": 2100) and the
// registration of public keys. Each handler takes the request body as it
// arrived and gives the reply body; every bad request is answered with a
// server error message 2000.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "security/messages/MessageElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "services/Deployment.h"
#include "services/ServiceState.h"

namespace vantrel::services {

// Error codes of the 2000 replies.
enum ServiceErrorCode : uint16_t {
    kErrorGeneral = 1,
    kErrorUnreadable = 2,
    kErrorUnknownSender = 3,
    kErrorBadSignature = 4,
    kErrorExpiredKey = 5,
    kErrorInactiveSender = 6,
    kErrorReceipt = 7,
};

// The cover text of every 200 reply; short, so that a reply for a full
// batch stays well within the client's 25,000 bytes.
inline constexpr char kCoverText[] =
    "This message was sent with Vantrel secure delivery. Open the attachment with Vantrel "
    "to read it.";

class CServiceHandlers {
public:
    CServiceHandlers(CServiceState& state, ServiceDeployment deployment);

    // The port the download page is served on (for the 1600 answer).
    void SetPort(int port) { m_port = port; }

    std::string HandleSignatureServer(std::string_view body);
    // Releases a certified message's key for its receipt: the sender's
    // receipt request must carry the sender's signature and name the key;
    // the receipt package must be signed by the recipient's registered key,
    // be addressed to the sender and this service, and carry the answered
    // message's authorisation (this server's, from the sender to the
    // recipient, for the request's package). The key leaves only once the
    // receipt is recorded.
    std::string HandleCertifiedMail(std::string_view body);
    // Registers a key sent by the signature manager (form fields "address",
    // "key" = the stored key in hex, "time" = when it was signed, "proof" =
    // the new key's signature of the registration in hex, "renewal" = for
    // an address that holds a key, the signature of the same by a held key
    // that may still be used). A time more than ten minutes off, a form
    // sent before and a key held for another address are refused; a key
    // held already keeps its status. An empty text on success, else why not.
    std::string HandleRegister(const std::map<std::string, std::string>& fields);

private:
    std::string Reply(CMessageElement& message);
    std::string ErrorReply(uint16_t code, std::string_view text);
    std::string KeyLookup(std::span<const uint8_t> plain);
    std::string Notice(std::span<const uint8_t> plain);
    std::string DownloadSite();
    // Why the receipt package at `packagePath` is no receipt of the message
    // `request` belongs to, or null when it is one.
    const char* CheckReceiptAnswers(const std::string& packagePath,
                                    const CReceiptRequestElement& request);

    CServiceState& m_state;
    ServiceDeployment m_deployment;
    int m_port = 0;
};

}  // namespace vantrel::services
