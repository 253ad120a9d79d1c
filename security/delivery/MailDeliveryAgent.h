// Delivers one outgoing mail (the MIME mail of CMimeBuilder, its attachment
// the recipient's envelope): by SMTP to the user's server when the transmit
// job names one, else posted over HTTP to the mail relay ("/vantrel" of the
// deployment's relay host) with the "qel-" headers that carry the sender's
// authorisation and a Rabin-Williams signature over them.
//
// The SMTP dialogue: the greeting (220), HELO, MAIL FROM, RCPT TO (250
// each), DATA (354), the mail (header text, the body in 32,000-byte pieces,
// the trailer ending in "."), 250; QUIT when the agent ends the connection.
// Replies are read as whole lines, a multi-line reply ("250-...") to its last
// line. Every wait has a deadline and watches the cancel flag.
//
// Results of Send: 0; E_DELIVERY_ARGUMENTS (no job); E_DELIVERY_INCOMPLETE
// (attachment name, envelope, sender, recipient or cover text missing);
// E_DELIVERY_BAD_TEXT (a CR or LF in an address or the server name, a NUL
// in any of them, the subject or the attachment name: nothing is sent; a
// line break in the subject or the attachment name goes as a space);
// E_CANCELLED;
// E_FAIL (a reply other than the expected one, kept as LastReply(), or a
// command that could not be exchanged); socket errors as errno numbers
// (ETIMEDOUT when a wait passed its deadline, kSocketHostNotFound);
// E_DELIVERY_OUT_OF_MEMORY, E_DELIVERY_EXCEPTION; the MIME builder's and the
// HTTP client's results.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/ResultCodes.h"
#include "security/delivery/TransmitJob.h"
#include "security/transport/HttpPostClient.h"
#include "security/transport/SocketIo.h"

namespace vantrel {

class CMimeBuilder;

// A host name with no address (the number Winsock gives it).
inline constexpr Result kSocketHostNotFound = 11001;
// Pieces of the body sent by SMTP.
inline constexpr size_t kSmtpPieceBytes = 32000;
// A reply line longer than this (its CR LF not counted), or a reply of more
// lines, comes from a hostile peer: the exchange fails.
inline constexpr size_t kSmtpMaxReplyLine = 4096;
inline constexpr int kSmtpMaxReplyLines = 200;
// The SMTP port when the services database has no "mail" entry.
inline constexpr uint16_t kSmtpDefaultPort = 25;
// The relay's path on the relay host (deployment setting "RelayHost", else
// the services host).
inline constexpr std::string_view kRelayPath = "/vantrel";
inline constexpr std::string_view kRelayHostSetting = "RelayHost";

// "http://<relay host>/vantrel".
std::string RelayUrl();

class CMailDeliveryAgent {
public:
    CMailDeliveryAgent();
    // Ends an open SMTP connection.
    virtual ~CMailDeliveryAgent();
    CMailDeliveryAgent(const CMailDeliveryAgent&) = delete;
    CMailDeliveryAgent& operator=(const CMailDeliveryAgent&) = delete;

    Result Send(const TransmitJob* job, const std::atomic<bool>* cancel = nullptr,
                DeliveryProgress progress = {});

    // As Send, with the mail's body written ahead (CMimeBuilder::
    // WriteEncodedBody of the job's envelope, `bodyLength` bytes in
    // `bodyFile`): the peer gets the same mail, only the header and the
    // trailer are made here. The body file is the caller's.
    Result SendPrepared(const TransmitJob* job, int bodyFile, uint64_t bodyLength,
                        const std::atomic<bool>* cancel = nullptr, DeliveryProgress progress = {});

    // The last SMTP reply line that was not the expected one.
    const std::string& LastReply() const { return lastReply_; }

    // How long one connect or one reply may take (default 60 s).
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // The HTTP stack of relay posts (default: automatic).
    void SetHttpStack(HttpStack stack) { stack_ = stack; }

private:
    // The body written ahead, or none (bodyFile -1): Prepare writes it.
    Result Deliver(const TransmitJob* job, int bodyFile, uint64_t bodyLength,
                   const std::atomic<bool>* cancel, const DeliveryProgress& progress);
    Result SendBySmtp(const TransmitJob& job, CMimeBuilder& builder,
                      const std::atomic<bool>* cancel, const DeliveryProgress& progress);
    Result SendByRelay(const TransmitJob& job, CMimeBuilder& builder,
                       const std::atomic<bool>* cancel, const DeliveryProgress& progress);
    Result BuildRelayHeaders(CHttpPostClient& client, const TransmitJob& job);

    Result OpenConnection(const TransmitJob& job, const std::atomic<bool>* cancel);
    Result CloseConnection();
    // Sends `line` and reads the reply; E_FAIL unless it starts with `expected`.
    Result Exchange(const std::string& line, const char* expected, const std::atomic<bool>* cancel);
    // Reads one reply to its last line (a continuation line has "-" after the
    // code). 0 with the last line in `reply`, else the socket result.
    Result ReadReply(std::string& reply, const std::atomic<bool>* cancel);
    Result SendBytes(const void* data, size_t size, const std::atomic<bool>* cancel);
    net::Clock::time_point Deadline() const;

    std::string connectedServer_;
    net::Socket socket_;
    std::string received_;  // bytes read past the last reply line
    std::string lastReply_;
    bool failed_ = false;
    bool connectionOpen_ = false;
    bool dataAccepted_ = false;
    int timeoutMs_ = 60000;
    HttpStack stack_ = HttpStack::Automatic;
};

}  // namespace vantrel
