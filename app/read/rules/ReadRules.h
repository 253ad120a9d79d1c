// The Read view's plain rules: what the signature block says for a status
// type, when it collapses, the receipt banner, and the subject prefixes of a
// reply or a forward. No Qt.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "app/message/MessageKinds.h"
#include "foundation/BitmapIds.h"
#include "platform/AsciiText.h"

namespace vantrel {

// Icon classes of the status line: 0 nothing, 1 good, 2 no connection,
// 3 changed after sending, 4 bad, 5 doubtful.
inline constexpr int kIconNone = 0;
inline constexpr int kIconGood = 1;
inline constexpr int kIconNoConnection = 2;
inline constexpr int kIconChangedSince = 3;
inline constexpr int kIconBad = 4;
inline constexpr int kIconDoubtful = 5;

struct ReadStatus {
    uint32_t stringId = 0;
    // The status text in markup, the date filled in.
    std::string text;
    int iconClass = kIconNone;
    // Whether the sender may be offered for the address book.
    bool autoAdd = false;
};

// The status line of a message of status type `type` (0-18; any other is
// taken as tampering). The date is `statusTime` in local time; the classes
// "3 or 4" give 3 when the sender's authorisation came before the status
// changed (authorisationTime < statusTime), else 4.
ReadStatus StatusForType(int type, uint32_t statusTime, uint32_t authorisationTime);

// The status icon bitmap of an icon class (3039 for none or an unknown one).
uint32_t StatusIconBitmap(int iconClass);

// The signature block shows only its status line when the current or the
// first-shown status is bad (class 4), unless that status is type 11.
bool IsSignatureBlockCollapsed(int iconClass, int statusType, int savedClass, int savedType);

struct ReceiptBanner {
    uint32_t stringId = 0;  // 0: no text
    bool showIcon = false;
};
// The banner of an arrived kind: a text for 2-5, the icon alone for any
// other non-zero kind, nothing for 0.
ReceiptBanner BannerForKind(int arrivedKind);
inline constexpr uint32_t kBannerIconBitmap = kBitmapReceiptBanner;

// strftime in the C locale's names; local time, or GMT with `utc`.
std::string FormatTime(uint32_t when, const char* format, bool utc = false);

// The reply and forward prefixes.
inline constexpr std::string_view kReplyPrefix = "QRE: ";
inline constexpr std::string_view kForwardPrefix = "QFW: ";
// The public subject of a reply or a forward: one leading forward prefix is
// dropped, then one reply prefix (any case), and `prefix` goes in front
// unless the text already begins with it.
std::string PrefixPublicSubject(std::string_view subject, std::string_view prefix);
// The private subject: `prefix` in front unless it is there; nothing dropped.
std::string PrefixPrivateSubject(std::string_view subject, std::string_view prefix);

}  // namespace vantrel
