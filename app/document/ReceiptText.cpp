// The body an opened receipt shows in place of its own.
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "app/document/QelEmailDoc.h"
#include "foundation/StringIds.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/KeyIds.h"

namespace vantrel {

namespace {

constexpr const char* kRule = "\r\n------------------------------------------------------\r\n";

}  // namespace

// The text ends in a space so that a zone label can follow directly: 0 in UTC gives "January 01,
// 1970 @ 00:00 ".
std::string QelEmailDoc::FormatReceiptTime(uint32_t seconds, bool local) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // localtime_r is not bound to read the TZ setting itself, so tzset goes first.
    if (local) {
        ::tzset();
        ::localtime_r(&when, &parts);
    } else {
        ::gmtime_r(&when, &parts);
    }
    std::ostringstream out;
    // The classic locale keeps the month names English whatever the global locale is.
    out.imbue(std::locale::classic());
    out << std::put_time(&parts, "%B %d, %Y @ %H:%M ");
    return out.str();
}

namespace {

std::string FormatTime(uint32_t seconds, bool local) {
    return QelEmailDoc::FormatReceiptTime(seconds, local);
}

std::string Text(uint32_t id) {
    return std::string(LoadStringText(id));
}

// The Public Subject without the receipt's own prefix.
std::string WithoutReceiptPrefix(const std::string& subject) {
    // Both prefixes are five characters long, which substr(5) relies on; another length would need
    // its own cut. One prefix at most is removed: "QRR: QCR: Hi" becomes "QCR: Hi".
    for (const char* prefix : {"QRR: ", "QCR: "}) {
        if (subject.rfind(prefix, 0) == 0) {
            return subject.substr(5);
        }
    }
    return subject;
}

}  // namespace

// `text` must not be null. It is assigned once, at the end, from a body built apart.
Result QelEmailDoc::FormatReceiptText(uint32_t sentTime, uint32_t openedTime, uint16_t receiptKind,
                                      const CBigNumber128& messageId, const CMessageRecord& record,
                                      std::string* text) {
    std::string out;
    // A kind other than certified gets the return receipt title.
    out += Text(receiptKind == kReceiptKindCertified ? kStrCertifiedReceiptTitle
                                                     : kStrReturnReceiptTitle);
    out += kRule;
    out += Text(kStrReceiptTo) + "\t\t" + record.m_from + "\r\n";
    out += Text(kStrReceiptFrom) + "\t\t" + record.m_to + "\r\n";
    out += Text(kStrReceiptPublicSubject) + "\t" + WithoutReceiptPrefix(record.m_publicSubject) +
           "\r\n";
    // The same moment is written twice, first in UTC and then in local time on a line of its own,
    // as is the opening time below.
    out += Text(kStrReceiptSentOn) + "\t\t" + FormatTime(sentTime, false) + Text(kStrReceiptGmt) +
           "\r\n\t\t" + FormatTime(sentTime, true) + Text(kStrReceiptLocal) + "\r\n";
    out += Text(kStrReceiptOpenedOn) + "\t" + FormatTime(openedTime, false) + Text(kStrReceiptGmt) +
           "\r\n\t\t" + FormatTime(openedTime, true) + Text(kStrReceiptLocal) + "\r\n";
    std::string fingerprint;
    FormatKeyFingerprint(messageId, fingerprint);
    out += Text(kStrReceiptMessageId) + "\t" + fingerprint + "\r\n";
    out += Text(kStrReceiptMessageIdNote) + "\r\n";
    *text = std::move(out);
    return 0;
}

}  // namespace vantrel
