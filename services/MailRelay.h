// The mail relay ("/vantrel"): takes a mail posted by the client with the
// "qel-" headers and stores it in the recipient's mailbox when the headers
// prove it was authorised:
//  - the sender's key (its id recomputed from the public key and validity
//    headers) is registered for the "qel-mail-from" address with a usable
//    status;
//  - the approval number was issued by a key look-up for exactly this
//    recipient, this sender and this message id;
//  - the signature holds over the signed block (rcpt-to, mail-from, subject,
//    approval, public key and message id texts, both validity values, the
//    key id);
//  - the approval number has not carried a mail before (a mail that could
//    not be stored does not use it up).
// A post without the headers, or failing any check, is refused (404), so
// the relay never relays for anyone. The mail is stored as the message it
// carries: the final "." line removed and the dot stuffing undone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/Mailboxes.h"
#include "services/ServiceState.h"

namespace vantrel::services {

struct RelayAnswer {
    int status = 404;
    std::string text;
};

class CMailRelay {
public:
    CMailRelay(CServiceState& state, CMailboxes& mailboxes);

    // `header` gives the value of a request header by name ("" when absent).
    RelayAnswer Handle(const std::function<std::string(std::string_view)>& header,
                       std::string_view body);

    // Mail for `mailbox` goes to `take` instead of a maildir (the SafeHandoff
    // pick-up); its answer is the relay's.
    void SetMailboxTaker(std::string mailbox,
                         std::function<RelayAnswer(std::string_view message)> take) {
        m_takerMailbox = std::move(mailbox);
        m_taker = std::move(take);
    }

private:
    CServiceState& m_state;
    CMailboxes& m_mailboxes;
    std::string m_takerMailbox;
    std::function<RelayAnswer(std::string_view)> m_taker;
};

// The message carried by an SMTP data text: up to the final "." line, with
// every line's leading doubled "." made single. Nothing when the text does
// not end with the "." line.
std::optional<std::string> UnstuffMessage(std::string_view data);

}  // namespace vantrel::services
