// The two small numbers a received message carries in its record: the kind
// of secure file it arrived in (`m_arrivedKind`, the open wizard's answer)
// and its signature status type (`m_signatureStatusType`, set by the open
// and by the sender's status look-up; the Read view's status line shows it).
// Both are plain ints in the record and in the views' tables; these are
// their names.
#pragma once

namespace vantrel {

// The kind of secure file a message arrived in (0 for a composed message).
inline constexpr int kArrivedPlain = 0;
inline constexpr int kArrivedReturnReceiptAsked = 1;  // the sender asks for a return receipt
inline constexpr int kArrivedCertified = 2;
inline constexpr int kArrivedReturnReceipt = 3;     // coming back to the sender
inline constexpr int kArrivedCertifiedReceipt = 4;  // coming back to the sender
inline constexpr int kArrivedCertifiedCopy = 5;     // the sender's own copy of a certified message

// Whether a message of this kind is certified (its content key is released
// by a receipt or taken from the sender's copy).
constexpr bool IsCertifiedKind(int kind) {
    return kind == kArrivedCertified || kind == kArrivedCertifiedCopy;
}
// Whether the kind is a receipt coming back to the sender.
constexpr bool IsReceiptKind(int kind) {
    return kind == kArrivedReturnReceipt || kind == kArrivedCertifiedReceipt;
}

// Signature status types, 0-18; any other is shown as tampering.
inline constexpr int kStatusNoSignature = 0;
inline constexpr int kStatusInvalidAsOf = 1;
inline constexpr int kStatusTampered = 2;
inline constexpr int kStatusReplaced = 3;
inline constexpr int kStatusNoConnection = 4;
inline constexpr int kStatusExpired = 5;
inline constexpr int kStatusReturnReceipt = 6;     // valid when sent, a good return receipt
inline constexpr int kStatusCertifiedReceipt = 7;  // valid when sent, a good certified receipt
inline constexpr int kStatusGood = 8;              // valid when sent
inline constexpr int kStatusDeleted = 9;
inline constexpr int kStatusValidAsOf = 10;
inline constexpr int kStatusNotValidWhenSent = 11;
inline constexpr int kStatusPending = 12;
inline constexpr int kStatusNotConfirmedYet = 13;
inline constexpr int kStatusRevoked = 14;
inline constexpr int kStatusWasExpired = 15;
inline constexpr int kStatusDeclined = 16;
inline constexpr int kStatusNotConfirmedBy = 17;
inline constexpr int kStatusSuspended = 18;
inline constexpr int kStatusTypeCount = 19;

// The status types that say the signature was good when the message was
// sent, or is good now.
constexpr bool IsValidStatus(int type) {
    return type == kStatusReturnReceipt || type == kStatusCertifiedReceipt || type == kStatusGood ||
           type == kStatusValidAsOf;
}

}  // namespace vantrel
