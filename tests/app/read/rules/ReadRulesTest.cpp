// The Read view's tables: status types, the collapse rule, the banner and the
// subject prefixes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "app/read/rules/ReadRules.h"

namespace vantrel {
namespace {

// Compares lookup functions with tables of expected results, one row per input. The status tests
// run on a fixture that sets the process time zone to UTC before each of them, because a status
// text can contain a local time. The other tests call their functions directly and share no state.
class FixedZone : public testing::Test {
protected:
    void SetUp() override {
        // The 1 replaces a TZ that is already set, and tzset makes the C library take up the new
        // value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

struct StatusCase {
    int type;
    uint32_t stringId;
    int iconClass;  // -1: 3 or 4 by the authorisation-time test
    bool autoAdd;
};

// Types 19, -1 and 1000 expect the same as type 2, so a type with no entry of its own falls back
// to text 5323, class 4 and autoAdd false.
constexpr StatusCase kStatusCases[] = {
    {0, 5321, 4, true},   {1, 5322, 4, true},     {2, 5323, 4, false},  {3, 5324, -1, true},
    {4, 5325, 2, false},  {5, 5326, -1, true},    {6, 4712, 1, true},   {7, 4712, 1, true},
    {8, 4712, 1, true},   {9, 5348, -1, true},    {10, 5327, 1, true},  {11, 4713, 4, true},
    {12, 5352, 4, true},  {13, 5353, 5, true},    {14, 5354, 5, true},  {15, 5355, -1, true},
    {16, 5356, 5, true},  {17, 5357, 5, true},    {18, 5358, -1, true}, {19, 5323, 4, false},
    {-1, 5323, 4, false}, {1000, 5323, 4, false},
};

TEST_F(FixedZone, EveryStatusTypeHasItsTextClassAndOffer) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.type);
        // Signed before the status changed: the signature changed later.
        const ReadStatus later = StatusForType(c.type, 2000, 1000);
        // Signed after the status changed.
        const ReadStatus earlier = StatusForType(c.type, 1000, 2000);
        EXPECT_EQ(later.stringId, c.stringId);
        EXPECT_EQ(later.autoAdd, c.autoAdd);
        // The second argument is the time of the status, the third the time of signing. For the -1
        // rows 2000 and 1000 give kIconChangedSince, 1000 and 2000 give kIconBad; the other rows
        // ignore the order.
        if (c.iconClass == -1) {
            EXPECT_EQ(later.iconClass, kIconChangedSince);
            EXPECT_EQ(earlier.iconClass, kIconBad);
        } else {
            EXPECT_EQ(later.iconClass, c.iconClass);
            EXPECT_EQ(earlier.iconClass, c.iconClass);
        }
    }
    // The same time is not earlier.
    EXPECT_EQ(StatusForType(3, 1000, 1000).iconClass, kIconBad);
}

TEST_F(FixedZone, TheStatusDateIsLocalTimeInItsFormat) {
    // 2026-03-04 05:06:07 UTC.
    EXPECT_EQ(StatusForType(14, 1772600767, 0).text,
              "Orvek Signature was revoked as of 03/04/26 @ 05:06 (Local)");
    EXPECT_EQ(StatusForType(8, 1772600767, 0).text, "Orvek Signature was valid when sent.");
}

// Either pair, current or saved, collapses the block when its class is kIconBad and its type is
// not 11. The last two rows differ only in the saved type: 11 keeps the block, 0 collapses it.
TEST(ReadRules, TheBlockCollapsesForABadStatusNowOrAtFirst) {
    struct Case {
        int iconClass, type, savedClass, savedType;
        bool collapsed;
    } cases[] = {
        {kIconGood, 8, kIconGood, 8, false},
        {kIconBad, 2, kIconGood, 8, true},    // a verification turned bad
        {kIconGood, 10, kIconBad, 2, true},   // collapsed at first stays collapsed
        {kIconBad, 11, kIconBad, 11, false},  // not valid when sent keeps the block
        {kIconDoubtful, 14, kIconGood, 8, false},
        {kIconNoConnection, 4, kIconBad, 11, false},
        {kIconNoConnection, 4, kIconBad, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSignatureBlockCollapsed(c.iconClass, c.type, c.savedClass, c.savedType),
                  c.collapsed)
            << c.iconClass << " " << c.type << " " << c.savedClass << " " << c.savedType;
    }
}

TEST(ReadRules, TheBannerHasTextOnlyForTheFourReceiptKinds) {
    struct Case {
        int kind;
        uint32_t text;
        bool icon;
    } cases[] = {{0, 0, false},   {1, 0, true},    {2, 5351, true}, {3, 5336, true},
                 {4, 5334, true}, {5, 5350, true}, {6, 0, true},    {99, 0, true}};
    // Id 0 means no text. Kinds 1, 6 and 99 still show the icon without one; only kind 0 hides it.
    for (const Case& c : cases) {
        const ReceiptBanner banner = BannerForKind(c.kind);
        EXPECT_EQ(banner.stringId, c.text) << c.kind;
        EXPECT_EQ(banner.showIcon, c.icon) << c.kind;
    }
}

TEST(ReadRules, StatusIconsByClass) {
    const uint32_t expected[] = {3039, 3043, 3041, 3042, 3040, 3044};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(StatusIconBitmap(i), expected[i]);
    }
    // An index outside 0 to 5, on either side, gets the bitmap of class 0.
    EXPECT_EQ(StatusIconBitmap(6), 3039u);
    EXPECT_EQ(StatusIconBitmap(-1), 3039u);
}

TEST(ReadRules, SubjectPrefixes) {
    struct Case {
        const char* subject;
        bool forward;
        // One leading prefix of either kind is dropped, then the wanted one is added unless the
        // rest already starts with it in any case: "qfw: qfw: x" becomes "qfw: x".
        const char* publicSubject;
        // Nothing is dropped here; the prefix is only added when missing. It counts as present
        // only with its space, so "QRE:Hello" gets a second one.
        const char* privateSubject;
    } cases[] = {
        {"qre: Hello", false, "QRE: Hello", "qre: Hello"},
        {"QFW: QRE: x", false, "QRE: x", "QRE: QFW: QRE: x"},
        {"QRE: QFW: x", true, "QFW: x", "QFW: QRE: QFW: x"},
        {"Hello", true, "QFW: Hello", "QFW: Hello"},
        {"", false, "QRE: ", "QRE: "},
        {"QRE:Hello", false, "QRE: QRE:Hello", "QRE: QRE:Hello"},
        {"qfw: qfw: x", true, "qfw: x", "qfw: qfw: x"},
    };
    for (const Case& c : cases) {
        const std::string_view prefix = c.forward ? kForwardPrefix : kReplyPrefix;
        EXPECT_EQ(PrefixPublicSubject(c.subject, prefix), c.publicSubject) << c.subject;
        EXPECT_EQ(PrefixPrivateSubject(c.subject, prefix), c.privateSubject) << c.subject;
    }
}

}  // namespace
}  // namespace vantrel
