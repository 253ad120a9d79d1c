// The links of a body apart from the control: what is a link and where it
// ends, what a click may open, and the records through edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ui/richedit/rules/LinkScan.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {
namespace {

// Runs the link rules on plain strings, with no widget. One table feeds texts to a whole scan and
// compares the links found, by text and kind, with the expected list. A second table makes one
// edit through a LinkList and compares the updated records with the row and with a fresh scan.
// That path has a fixed order: the text changes, the records shift, and then the changed range is
// scanned again. The remaining tests cover what a link may open, when a record still fits its
// text, and how little of a long body a rescan reads.
struct Found {
    std::string text;
    int kind;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this through argument-dependent lookup and prints text and kind in a failed
// comparison; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << "{" << f.text << ", " << f.kind << "}";
}

std::vector<Found> LinksOf(const std::u16string& text, const std::vector<CLinkRange>& links) {
    std::vector<Found> found;
    for (const CLinkRange& link : links) {
        found.push_back({Utf16ToUtf8(text.substr(link.start, link.end - link.start)), link.kind});
    }
    return found;
}

struct ScanRow {
    // Becomes the last part of the test's name, so it must be unique in its table and hold letters
    // and digits alone.
    const char* name;
    std::string text;
    std::vector<Found> links;
};

class LinkScanRows : public testing::TestWithParam<ScanRow> {};

TEST_P(LinkScanRows, FindsTheLinks) {
    const std::u16string text = Utf8ToUtf16(GetParam().text);
    const auto links = ScanAllLinks(text, 0, static_cast<int>(text.size()));
    EXPECT_EQ(LinksOf(text, links), GetParam().links);
    // Scan and validity check must agree: a record just made from a text has to pass IsLinkValid
    // on that same text, whatever the row.
    for (const CLinkRange& link : links) {
        EXPECT_TRUE(IsLinkValid(text, link)) << link.start;
    }
}

// With the 19 characters of the address in front, kLong is 3019 long and kHuge 10019. One row
// expects kLong whole, so kMaxLinkLength cannot be below 3019; another expects kHuge cut at
// exactly that limit.
const std::string kLong = "http://example.com/" + std::string(3000, 'a');
const std::string kHuge = "http://example.com/" + std::string(10000, 'b');

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkScanRows,
    testing::Values(
        ScanRow{"FullStopAtTheEndIsNotPartOfIt",
                "see www.example.com.",
                {{"www.example.com", kWebLink}}},
        ScanRow{"LetterBeforeThePrefixIsNoLink", "see xwww.example.com", {}},
        ScanRow{"DigitBeforeThePrefixIsNoLink", "1http://example.com", {}},
        ScanRow{"NumberSignEndsIt",
                "http://example.com/page#part",
                {{"http://example.com/page", kWebLink}}},
        ScanRow{"UnderscoreEndsIt", "http://example.com/a_b", {{"http://example.com/a", kWebLink}}},
        ScanRow{"BracketsEndIt",
                "<http://example.com/x> [www.a.org]",
                {{"http://example.com/x", kWebLink}, {"www.a.org", kWebLink}}},
        ScanRow{"PunctuationItKeeps",
                "http://a.org/p?q=1&r=(2),'3'!*+$%;@:",
                {{"http://a.org/p?q=1&r=(2),'3'!*+$%;@:", kWebLink}}},
        ScanRow{
            "CapitalPrefix", "Go to HTTPS://EXAMPLE.COM now", {{"HTTPS://EXAMPLE.COM", kWebLink}}},
        ScanRow{"WwwInsideHttpIsOneLink",
                "http://www.example.com",
                {{"http://www.example.com", kWebLink}}},
        ScanRow{"EveryPrefix",
                "ftp://f.org file:///etc/x gopher://g.org \\\\server\\share",
                {{"ftp://f.org", kWebLink},
                 {"file:///etc/x", kWebLink},
                 {"gopher://g.org", kWebLink},
                 {"\\\\server\\share", kWebLink}}},
        ScanRow{"PrefixAloneIsNoLink", "www. and http: alone", {}},
        ScanRow{"AccentedLettersBelong",
                "http://ex\xC3\xA4mple.org/\xC3\xBC x",
                {{"http://ex\xC3\xA4mple.org/\xC3\xBC", kWebLink}}},
        ScanRow{"LineEndEndsIt", "www.a.org\nnext", {{"www.a.org", kWebLink}}},
        ScanRow{"LongLinkReadWhole", "<" + kLong + "> x", {{kLong, kWebLink}}},
        ScanRow{"HugeLinkBounded", kHuge, {{kHuge.substr(0, kMaxLinkLength), kWebLink}}},
        ScanRow{"Email", "write to ann@example.org.", {{"ann@example.org", kEmailLink}}},
        ScanRow{"MailtoPrefixIsPartOfTheLink",
                "mailto:ann@example.org",
                {{"mailto:ann@example.org", kEmailLink}}},
        ScanRow{"AddressWithoutDomainDot", "ann@example and name@ and @x.org", {}},
        ScanRow{"EmailOnAWwwHost", "ann@www.example.com", {{"ann@www.example.com", kEmailLink}}},
        ScanRow{
            "UserInAWebLink", "http://bob@example.com/x", {{"http://bob@example.com/x", kWebLink}}},
        ScanRow{"MixedInText",
                "Mail ann.lee@mail.example.org or see www.example.com/a.",
                {{"ann.lee@mail.example.org", kEmailLink}, {"www.example.com/a", kWebLink}}}),
    [](const testing::TestParamInfo<ScanRow>& info) { return std::string(info.param.name); });

TEST(LinkTargets, OnlyWebLinksOpen) {
    struct Row {
        std::string link;
        std::optional<std::string> target;
    };
    for (const Row& row : std::vector<Row>{
             {"http://example.com/x", "http://example.com/x"},
             {"HTTPS://example.com", "HTTPS://example.com"},
             {"www.example.com", "http://www.example.com"},
             {"file:///etc/passwd", std::nullopt},
             {"ftp://files.example.com", std::nullopt},
             {"gopher://example.com", std::nullopt},
             {"\\\\server\\share\\run.exe", std::nullopt},
         }) {
        EXPECT_EQ(WebLinkTarget(Utf8ToUtf16(row.link)), row.target) << row.link;
    }
    EXPECT_EQ(EmailLinkAddress(u"mailto:ann@example.org"), "ann@example.org");
    EXPECT_EQ(EmailLinkAddress(u"ann@example.org"), "ann@example.org");
}

TEST(LinkValidity, FollowsTheText) {
    const std::u16string text = u"see http://example.com/a now";
    // "see " takes 4 units and the address 20, hence 4 to 24.
    const CLinkRange link{4, 24, kWebLink};
    EXPECT_TRUE(IsLinkValid(text, link));
    EXPECT_FALSE(IsLinkValid(text, CLinkRange{4, 20, kWebLink}));  // the extent changed
    // The text keeps its length, so the record still lies inside it, but the range no longer
    // begins with a link prefix.
    EXPECT_FALSE(IsLinkValid(u"see xttp://example.com/a now", link));
    // The text has 28 units; a record reaching past it must be refused rather than read.
    EXPECT_FALSE(IsLinkValid(text, CLinkRange{4, 400, kWebLink}));
    EXPECT_TRUE(IsLinkValid(u"ann@example.org", CLinkRange{0, 15, kEmailLink}));
    // The underscore takes the place of the dot without moving the end, so the address loses its
    // domain and the range still fits.
    EXPECT_FALSE(IsLinkValid(u"ann@example_org", CLinkRange{0, 15, kEmailLink}));
}

// One edit of a body with links, as the control sees it: the records move,
// then the changed lines are scanned again.
struct EditRow {
    const char* name;
    std::string before;
    // Position and removed count UTF-16 units of the converted text, not bytes of the string
    // above; the rows are ASCII, where the two agree.
    int position;
    int removed;
    std::string added;
    std::vector<Found> links;
};

class LinkEditRows : public testing::TestWithParam<EditRow> {};

TEST_P(LinkEditRows, RecordsFollowTheText) {
    const EditRow& row = GetParam();
    std::u16string text = Utf8ToUtf16(row.before);
    LinkList links;
    links.ScanWhole(text);
    const std::u16string added = Utf8ToUtf16(row.added);
    text.replace(row.position, row.removed, added);
    // ApplyEdit gets numbers alone and shifts records; Rescan then reads the text, which must
    // already hold the edit.
    links.ApplyEdit(row.position, row.removed, static_cast<int>(added.size()));
    // The range is given in the new text. A pure deletion makes it empty, as 11 to 11 in the first
    // row, and the link around that point must still be rebuilt.
    links.Rescan(text, row.position, row.position + static_cast<int>(added.size()));
    EXPECT_EQ(LinksOf(text, links.All()), row.links);
    // Whatever the edit, the records are those of a fresh scan.
    LinkList fresh;
    fresh.ScanWhole(text);
    // This also compares offsets, which the check by text cannot see: in LinksElsewhereMove the
    // second link reads the same but moves from 15 to 19.
    EXPECT_EQ(links.All(), fresh.All());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkEditRows,
    testing::Values(
        EditRow{"DeletingTheMiddleLeavesALinkWithAPrefix",
                "see http://example.com/path now",
                11,
                8,
                "",
                {{"http://com/path", kWebLink}}},
        EditRow{"DeletingThePrefixLeavesNone", "see http://example.com/path now", 4, 10, "", {}},
        EditRow{"TypingAtTheEndGrowsIt",
                "see www.example.com",
                19,
                0,
                "/more",
                {{"www.example.com/more", kWebLink}}},
        EditRow{"TypingALetterBeforeItUnlinks", "see www.example.com", 4, 0, "x", {}},
        EditRow{"TypingASpaceSplitsIt",
                "www.example.com/ab",
                17,
                0,
                " ",
                {{"www.example.com/a", kWebLink}}},
        EditRow{"LinksElsewhereMove",
                "www.a.org then www.b.org",
                10,
                0,
                "and ",
                {{"www.a.org", kWebLink}, {"www.b.org", kWebLink}}},
        EditRow{
            "PastingALink", "see  now", 4, 0, "ann@example.org", {{"ann@example.org", kEmailLink}}},
        EditRow{"ReplacingTheWholeText", "www.a.org\nann@b.org", 0, 19, "plain", {}},
        EditRow{"EditOnAnotherLineKeepsThem",
                "www.a.org\nsecond line",
                15,
                0,
                "!",
                {{"www.a.org", kWebLink}}},
        EditRow{
            "JoiningTwoLines", "http://a.org/x\ny", 14, 1, "", {{"http://a.org/xy", kWebLink}}}),
    [](const testing::TestParamInfo<EditRow>& info) { return std::string(info.param.name); });

TEST(LinkList, RescanOfALongBodyStaysNearTheChange) {
    std::u16string text;
    for (int line = 0; line < 2000; ++line)
        text += u"line www.example.com/" + Utf8ToUtf16(std::to_string(line)) + u"\n";
    LinkList links;
    links.ScanWhole(text);
    ASSERT_EQ(links.Count(), 2000u);
    const int at = static_cast<int>(text.size() / 2);
    text.insert(at, u"x");
    links.ApplyEdit(at, 0, 1);
    const auto [from, to] = links.Rescan(text, at, at + 1);
    // A line has at most 27 units after the insertion, so 200 leaves room for a few neighbouring
    // lines, while a scan of the whole body would fail.
    EXPECT_LT(to - from, 200);
    EXPECT_EQ(links.Count(), 2000u);
    EXPECT_NE(links.At(static_cast<int>(links.All()[1000].start)), nullptr);
}

}  // namespace
}  // namespace vantrel
