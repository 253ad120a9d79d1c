// The receipts a received message asks for, produced before it is shown.
//
// A return receipt is an ordinary secure message back to the sender ("QRR: "
// and the subjects, an empty body), signed with the received message's
// authorisation and signature after its own, sealed for the sender and mailed
// by the relay, once per message ("ReturnReceipt.qdb").
//
// A certified receipt ("QCR: ") goes, signed, inside a 2100 request to the
// certified-mail service, which answers with the key that opens the
// certified package; the key is kept in "CertifiedReceipt.qdb", so opening
// the message again asks the service no more. A stored key is used only when
// its MD5 is the key digest of the message; otherwise the service is asked
// again.
//
// The databases are looked at before anything is built, and every package
// and envelope made here is wiped on every path. A receipt that was sent but
// could not be recorded is reported (8270/8271) and does not keep the
// message closed.
#pragma once

#include "app/receipts/ReceiptJob.h"
#include "foundation/ResultCodes.h"
#include "foundation/StringIds.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

// The result of a key look-up that did not reach the server: the message
// stays closed.
inline constexpr Result kReceiptLookupFailed = 4;

// How long the "Certified Mail" box shows a receipt sent before.
inline constexpr int kCertifiedMailNoticeMs = 2000;

// 0 (sent and recorded, sent before, or a verified answer of the service
// gives the sender no receipt: the message opens); kReceiptLookupFailed (the
// look-up failed or its answer does not verify as this request's; the
// service's error box has been shown); or the signing, sealing or mailing
// error (the message stays closed).
Result SendReturnReceipt(const ReceiptJob& job);

// 0 with the released (or recorded) key in `messageKey`; E_APP_RECEIPT_REFUSED
// (the look-up or the service refused the receipt); E_APP_KEY_NOT_FOUND (no
// key for the certified-mail service); E_APP_RECEIPT_READ; E_OUTOFMEMORY;
// E_FILE_DIGEST_BAD (the service released a key that is not the message's);
// or a library or exchange error.
Result SendCertifiedReceipt(const ReceiptJob& job, CBigNumber192* messageKey);

}  // namespace vantrel
