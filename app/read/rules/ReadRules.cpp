/*
 * Turns a status type and two times into the status line's text, icon class and address book flag,
 * using a fixed table with one row per type. Separate functions pick the icon bitmap, decide when
 * the signature block collapses, choose the banner and prefix subjects. None of them keeps state
 * of its own, so they can be called in any order.
 */
#include "app/read/rules/ReadRules.h"

#include <array>
#include <cctype>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

// Class -1: the authorisation-time test decides between 3 and 4.
constexpr int kByTime = -1;

struct StatusRow {
    uint32_t stringId;
    int iconClass;
    bool autoAdd;
};

// The index is the status type, so the row order must not change. A missing last row would still
// compile and be filled with zeros, giving string id 0 and no icon.
constexpr std::array<StatusRow, kStatusTypeCount> kStatusRows = {{
    {kStrStatusNoSignature, kIconBad, true},              // 0 no signature posted
    {kStrStatusInvalidAsOf, kIconBad, true},              // 1 invalid as of
    {kStrStatusTampered, kIconBad, false},                // 2 tampering
    {kStrStatusReplaced, kByTime, true},                  // 3 replaced
    {kStrStatusCannotConnect, kIconNoConnection, false},  // 4 cannot connect
    {kStrStatusExpired, kByTime, true},                   // 5 expired
    {kStrStatusValidWhenSent, kIconGood, true},           // 6 valid when sent
    {kStrStatusValidWhenSent, kIconGood, true},           // 7
    {kStrStatusValidWhenSent, kIconGood, true},           // 8
    {kStrStatusDeleted, kByTime, true},                   // 9 deleted
    {kStrStatusValidAsOf, kIconGood, true},               // 10 valid as of
    {kStrStatusNotValidWhenSent, kIconBad, true},         // 11 not valid when sent
    {kStrStatusPending, kIconBad, true},                  // 12 pending
    {kStrStatusNotConfirmedYet, kIconDoubtful, true},     // 13 not confirmed yet
    {kStrStatusRevoked, kIconDoubtful, true},             // 14 revoked
    {kStrStatusWasExpired, kByTime, true},                // 15 was expired
    {kStrStatusDeclined, kIconDoubtful, true},            // 16 declined
    {kStrStatusNotConfirmedBy, kIconDoubtful, true},      // 17 not confirmed by
    {kStrStatusSuspended, kByTime, true},                 // 18 suspended
}};

}  // namespace

// Returns an empty string when the time cannot be converted, and also when the result does not fit
// in the 128 bytes, since strftime then returns 0.
std::string FormatTime(uint32_t when, const char* format, bool utc) {
    const time_t t = static_cast<time_t>(when);
    struct tm parts {};
    if ((utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) == nullptr) {
        return {};
    }
    char out[128];
    const size_t n = strftime(out, sizeof out, format, &parts);
    return std::string(out, n);
}

ReadStatus StatusForType(int type, uint32_t statusTime, uint32_t authorisationTime) {
    StatusRow row{kStrStatusTampered, kIconBad, false};
    if (type >= 0 && type < static_cast<int>(kStatusRows.size())) {
        row = kStatusRows[static_cast<size_t>(type)];
    }
    ReadStatus status;
    status.stringId = row.stringId;
    status.autoAdd = row.autoAdd;
    // Only kByTime rows compare the times. For type 3 with status time 2000, authorisation at 1000
    // gives class 3, while 2000 or later gives 4, because equal times do not count as earlier.
    status.iconClass = row.iconClass != kByTime         ? row.iconClass
                       : authorisationTime < statusTime ? kIconChangedSince
                                                        : kIconBad;
    const std::string date = FormatTime(statusTime, "%m/%d/%y @ %H:%M (Local)");
    status.text = FormatText(LoadStringText(row.stringId), {EscapeMarkup(date)});
    return status;
}

uint32_t StatusIconBitmap(int iconClass) {
    // The position is the icon class; a new class needs an entry here and a higher bound below, or
    // it gets the none bitmap.
    constexpr uint32_t kBitmaps[] = {kBitmapStatusNone,         kBitmapStatusGood,
                                     kBitmapStatusNoConnection, kBitmapStatusChanged,
                                     kBitmapStatusBad,          kBitmapStatusDoubtful};
    return iconClass >= 0 && iconClass < 6 ? kBitmaps[iconClass] : kBitmapStatusNone;
}

bool IsSignatureBlockCollapsed(int iconClass, int statusType, int savedClass, int savedType) {
    // Type 11 has a bad icon in the table too, hence the exemption. The saved pair counts by
    // itself: if it is class 4 with type 2, a current status of class 1 still collapses the block.
    return (iconClass == kIconBad && statusType != kStatusNotValidWhenSent) ||
           (savedClass == kIconBad && savedType != kStatusNotValidWhenSent);
}

ReceiptBanner BannerForKind(int arrivedKind) {
    switch (arrivedKind) {
        case kArrivedPlain:
            return {};
        case kArrivedCertified:
            return {kStrBannerCertifiedMail, true};
        case kArrivedReturnReceipt:
            return {kStrReturnReceiptTitle, true};
        case kArrivedCertifiedReceipt:
            return {kStrCertifiedReceiptTitle, true};
        case kArrivedCertifiedCopy:
            return {kStrBannerCertifiedCopy, true};
        default:
            return {0, true};
    }
}

std::string PrefixPublicSubject(std::string_view subject, std::string_view prefix) {
    if (StartsWithNoCase(subject, kForwardPrefix)) {
        subject.remove_prefix(kForwardPrefix.size());
    }
    // Runs after the forward check, so "QFW: QRE: Hi" loses both prefixes but "QRE: QFW: Hi" only
    // the first. With the forward prefix the latter ends as "QFW: Hi", not doubled.
    if (StartsWithNoCase(subject, kReplyPrefix)) {
        subject.remove_prefix(kReplyPrefix.size());
    }
    return PrefixPrivateSubject(subject, prefix);
}

std::string PrefixPrivateSubject(std::string_view subject, std::string_view prefix) {
    if (StartsWithNoCase(subject, prefix)) {
        return std::string(subject);
    }
    return std::string(prefix) + std::string(subject);
}

}  // namespace vantrel
