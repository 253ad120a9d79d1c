/*
 * Checks an address entry by itself: the bytes of its signature block, how it reads stored
 * properties, its nickname and date rules, its look in a list, and its signature look-ups. Stored
 * forms are compared with fixed bytes, so a change of layout fails here. For look-ups a
 * ScriptedSignatureService supplies the exchanges and a ScriptedNotifier answers and records the
 * boxes. Neither is passed to the entry, so both have to exist before the call under test. No
 * store is set up here, which the last test relies on.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

#include "app/model/AddressEntry.h"
#include "app/model/EntryList.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

using platform::PropRow;
using platform::PropValue;

// Reads two hex digits per byte and skips blanks between pairs, so "ea07 0c00" gives the four
// bytes ea, 07, 0c, 00. A blank inside a pair is not handled, and a single digit left at the end
// is dropped.
std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> out;
    // The step is made in the body, one for a blank and two for a pair. Testing i + 1 keeps a full
    // pair in reach.
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Created 2026-12-19 (a Saturday) 05:30:15.250, updated 2026-12-20 06:00:00.000,
// notified 2026-12-21 07:08:09.010; flags active and hidden; notified 1.
const std::string kGoldenBlock = "00000000 ac000000 84000000 00000000 00000000" +
                                 std::string(200, '0') +  // the two 50-byte reserved fields
                                 "01000000"
                                 "ea07 0c00 0600 1300 0500 1e00 0f00 fa00"
                                 "ea07 0c00 0000 1400 0600 0000 0000 0000"
                                 "ea07 0c00 0100 1500 0700 0800 0900 0a00";

// The same values as the block above in structure form. The third number of a time is the weekday
// counted from Sunday as 0, so Saturday the 19th has 6 and Sunday the 20th has 0.
CSignatureInfo GoldenInfo() {
    CSignatureInfo info;
    info.flags = ENTRY_FLAG_ACTIVE | ENTRY_FLAG_HIDDEN;
    info.created = SystemTime{2026, 12, 6, 19, 5, 30, 15, 250};
    info.updated = SystemTime{2026, 12, 0, 20, 6, 0, 0, 0};
    info.notifiedTime = SystemTime{2026, 12, 1, 21, 7, 8, 9, 10};
    info.notified = 1;
    return info;
}

TEST(SignatureInfo, StoredFormIsTheGoldenBlock) {
    // Writing and reading are each compared with fixed values. A plain round trip would pass even
    // if both directions shared the same mistake.
    const auto image = GoldenInfo().ToImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), FromHex(kGoldenBlock));

    CSignatureInfo read;
    ASSERT_TRUE(read.FromImage(FromHex(kGoldenBlock)));
    EXPECT_EQ(read.flags, ENTRY_FLAG_ACTIVE | ENTRY_FLAG_HIDDEN);
    EXPECT_EQ(read.created, GoldenInfo().created);
    EXPECT_EQ(read.updated, GoldenInfo().updated);
    EXPECT_EQ(read.notifiedTime, GoldenInfo().notifiedTime);
    EXPECT_EQ(read.notified, 1u);
}

TEST(SignatureInfo, OnlyExactly172BytesAreTaken) {
    // One byte short, one byte long, and empty.
    for (size_t size : {171u, 173u, 0u}) {
        std::vector<uint8_t> value = FromHex(kGoldenBlock);
        // Cuts or pads an otherwise good block, so its length is the sole reason to refuse it.
        value.resize(size, 0);
        CAddressEntry entry(PropRow{PropValue::Binary(PR_SIGNATURE_INFO, value)});
        // A refused value leaves the entry with a fresh block: its size field is 172 and its flags
        // are 0, although the bytes offered had flags set.
        EXPECT_EQ(entry.SignatureInfo().size, 172u) << size;
        EXPECT_EQ(entry.SignatureInfo().flags, 0u) << size;
    }
}

TEST(SignatureInfo, NotifiedFollowsTheNotifiedTimeNotTheStoredWord) {
    std::vector<uint8_t> value = FromHex(kGoldenBlock);
    // The word follows five 4-byte words and 100 reserved bytes: 20 + 100 = 120.
    value[120] = 0;  // the notified word itself is not read
    CSignatureInfo info;
    ASSERT_TRUE(info.FromImage(value));
    EXPECT_EQ(info.notified, 1u);
    // Three 16-byte times follow the word, at 124, 140 and 156. Clearing from 156 to the end at
    // 172 wipes the notified time and nothing else.
    std::fill(value.begin() + 156, value.end(), 0);
    value[120] = 1;
    // A new object, because info already holds notified as 1 and could hide a value that was not
    // set.
    CSignatureInfo fresh;
    ASSERT_TRUE(fresh.FromImage(value));
    EXPECT_EQ(fresh.notified, 0u);
}

TEST(AddressEntry, ParsePropertiesTakesWhatItKnowsAndRefusesOddIds) {
    // Two records of zeros, 42 bytes, which is enough for the count of 2 checked below.
    const std::vector<uint8_t> dates(2 * kDateRecordSize, 0);
    const PropRow props = {
        PropValue::Long(platform::PR_OBJECT_TYPE, kEntryTypeContact),
        PropValue::Binary(platform::PR_ENTRYID, {7, 0, 0, 0}),
        PropValue::String(platform::PR_DISPLAY_NAME_A, "  Ann  "),
        PropValue::String(platform::PR_EMAIL_ADDRESS_A, "  Ann.Lee@Example.ORG \t"),
        PropValue::Binary(PR_SIGNATURE_INFO, FromHex(kGoldenBlock)),
        PropValue::Binary(PR_DATE_LIST, dates),
        PropValue::String(0x3A06001E, "ignored"),
    };
    CAddressEntry entry(PropRow{});
    // The result has one bit for each property taken. Seven are offered and six bits come back,
    // since the last tag is unknown and is passed over without failing the rest.
    EXPECT_EQ(entry.ParseProperties(props), 0x1u | 0x2 | 0x4 | 0x8 | 0x10 | 0x40);
    // Blanks, the tab and capitals are removed from the address, whereas the nickname below keeps
    // its blanks.
    EXPECT_EQ(entry.GetEmail(), "ann.lee@example.org");
    EXPECT_EQ(entry.GetNickname(), "  Ann  ");  // as stored
    EXPECT_EQ(entry.GetEntryId(), (platform::EntryId{7, 0, 0, 0}));
    EXPECT_EQ(entry.GetDateList().Count(), 2u);

    for (std::vector<uint8_t> id :
         {std::vector<uint8_t>{7, 0, 0}, std::vector<uint8_t>{7, 0, 0, 0, 0}}) {
        CAddressEntry odd(PropRow{PropValue::Binary(platform::PR_ENTRYID, id)});
        // One byte too few or too many leaves the entry without an id, so it counts as not stored.
        EXPECT_FALSE(odd.HasEntryId());
        EXPECT_EQ(odd.ParseProperties(PropRow{PropValue::Binary(platform::PR_ENTRYID, id)}), 0u);
    }
    // Three bytes are not a whole number of 21-byte records, so the list is refused and its bit
    // stays clear.
    EXPECT_EQ(entry.ParseProperties(PropRow{PropValue::Binary(PR_DATE_LIST, {1, 2, 3})}), 0u);
    EXPECT_EQ(entry.ParseProperties({}), 0u);
}

TEST(AddressEntry, BlankNicknameIsStoredUnderTheMarkerAndShownEmpty) {
    CAddressEntry blank("", "x@example.org", kEntryTypeContact);
    EXPECT_EQ(blank.GetStoreDisplayName(), kBlankUserName);
    // Made from a stored row, as when the file is read, to check the way back from the marker.
    CAddressEntry stored(PropRow{PropValue::String(platform::PR_DISPLAY_NAME_A, kBlankUserName)});
    EXPECT_EQ(stored.GetDisplayNickname(), "");
    // The shown name is empty but the stored name is still the marker, so saving the entry again
    // does not change its name.
    EXPECT_EQ(stored.GetStoreDisplayName(), kBlankUserName);
    CAddressEntry named("Ann", "", kEntryTypeContact);
    EXPECT_EQ(named.GetStoreDisplayName(), "Ann");
    // A semicolon is not allowed in a nickname.
    EXPECT_FALSE(CAddressEntry("a;b", "", kEntryTypeContact).IsNicknameValid());
}

TEST(AddressEntry, DateRecordsAre21BytesWhateverTheLocale) {
    // The record size is that of the C-locale time text plus its terminator.
    char text[64];
    std::tm tm{};
    // Years count from 1900, so 126 is 2026. The month and hour stay 0, for January and midnight.
    tm.tm_year = 126;
    tm.tm_mday = 1;
    // The AM or PM text depends on the locale, and its length with it, so the locale is fixed
    // before measuring.
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    // Gives "12-00-00 AM 01-01-26", which is 8 + 1 + 2 + 1 + 8 = 20 characters. The terminator
    // makes 21.
    const size_t length = std::strftime(text, sizeof text, "%I-%M-%S %p %m-%d-%y", &tm);
    EXPECT_EQ(length + 1, kDateRecordSize);

    CFixedRecordArray dates;
    dates.Add("draft-0001");
    dates.Add("a-draft-id-much-longer-than-the-record");
    // A short and an overlong text take the same room: 2 times 21 is 42 bytes.
    ASSERT_EQ(dates.Bytes().size(), 2 * kDateRecordSize);
    EXPECT_EQ(dates.At(1), "a-draft-id-much-long");  // 20 characters and the terminator
    EXPECT_EQ(dates.Find("draft-0001"), 0);
    // Unlike nicknames and addresses, these records are compared with regard to case.
    EXPECT_EQ(dates.Find("DRAFT-0001"), -1);
    // An empty text is not added, so the count stays at 2.
    dates.Add("");
    EXPECT_EQ(dates.Count(), 2u);
}

TEST(AddressEntry, CopyWithMembersGivesEachMemberOnce) {
    CAddressEntry group("Team", "", kEntryTypeGroup);
    for (const char* name : {"a", "b", "c"}) {
        group.AppendMember(
            std::make_unique<CAddressEntry>(name, std::string(name) + "@x.org", kEntryTypeContact));
    }
    group.SignatureInfo().flags = ENTRY_FLAG_ACTIVE;
    // True copies the members as well, in their order. False, tried at the end, leaves the copy
    // with none.
    CAddressEntry copy(group, true);
    ASSERT_EQ(copy.GetMembers().size(), 3u);
    EXPECT_EQ(copy.GetMembers()[0]->GetNickname(), "a");
    EXPECT_EQ(copy.GetMembers()[2]->GetNickname(), "c");
    EXPECT_EQ(copy.SignatureInfo().flags, ENTRY_FLAG_ACTIVE);
    EXPECT_TRUE(CAddressEntry(group, false).GetMembers().empty());
}

TEST(AddressEntry, ListTextsImagesAndColours) {
    // The number is the count of columns. Three columns show status, nickname and address; two
    // columns drop the status, so the others move one to the left and column 2 is empty.
    CEntryList three("MainAddressList", 3);
    CEntryList two("LookupList", 2);
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    CAddressEntry team("Team", "", kEntryTypeGroup);
    struct Row {
        const CAddressEntry* entry;
        const IListRows* list;
        int column;
        const char* text;
    } rows[] = {
        {&ann, &three, 0, "Inactive"}, {&ann, &three, 1, "Ann"},     {&ann, &three, 2, "ann@x.org"},
        {&ann, &two, 0, "Ann"},        {&ann, &two, 1, "ann@x.org"}, {&ann, &two, 2, ""},
        {&team, &three, 0, "Group"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.entry->GetColumnText(r.column, r.list), r.text) << r.text;
        // Rows are sorted by the same text that they show.
        EXPECT_EQ(r.entry->GetSortText(r.column, r.list), r.text);
    }
    // The image belongs to the status column, so a two-column list has none in column 0.
    EXPECT_TRUE(ann.HasImage(0, &three));
    EXPECT_FALSE(ann.HasImage(0, &two));
    EXPECT_EQ(team.GetImage(0, &three, false), kBitmapGroup);
    // Zero means no bitmap: this contact is inactive and has not been notified yet.
    EXPECT_EQ(ann.GetImage(0, &three, false), 0u);
    EXPECT_EQ(ann.GetTextColour(), 0x999999u);
    EXPECT_EQ(ann.GetSelectedTextColour(), 0xCCCCCCu);
    // A notified contact that is still inactive gets the invited bitmap.
    ann.SignatureInfo().StampNotified();
    EXPECT_EQ(ann.GetImage(0, &three, false), kBitmapInvited);
    ann.SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    EXPECT_EQ(ann.GetColumnText(0, &three), "Active");
    // Being active outranks having been notified. The stamp is still there, but the bitmap goes
    // and the text takes the normal list colour.
    EXPECT_EQ(ann.GetImage(0, &three, false), 0u);
    EXPECT_EQ(ann.GetTextColour(), kListTextColour);
    EXPECT_EQ(ann.GetRop(), kRopSrcAnd);
}

TEST(AddressEntry, UniquenessIgnoresCaseAndBlanksAndOtherTypes) {
    CEntryList list;
    list.InsertItem(std::make_unique<CAddressEntry>("Ann Lee", "ann@x.org", kEntryTypeContact));
    list.InsertItem(std::make_unique<CAddressEntry>("Team", "", kEntryTypeGroup));
    CAddressEntry sameName(" ann lee ", "other@x.org", kEntryTypeContact);
    EXPECT_FALSE(sameName.IsUniqueByName(&list));
    // The nickname matches Ann Lee but the address does not, and this check needs both to match
    // before it reports a duplicate.
    EXPECT_TRUE(sameName.IsUniqueByNameAndEmail(&list));
    EXPECT_FALSE(
        CAddressEntry("ANN LEE", " ANN@x.org", kEntryTypeContact).IsUniqueByNameAndEmail(&list));
    // The list holds a group named Team. A contact of that name is still unique, since entries are
    // compared within their own type.
    EXPECT_TRUE(CAddressEntry("Team", "", kEntryTypeContact).IsUniqueByName(&list));
}

// The single look-up against a scripted service: each case with the
// connection-error box answered both ways.
struct LookupCase {
    // Becomes the end of the generated test name, so it may hold letters, digits and underscores
    // but no blanks.
    const char* name;
    std::vector<Result> results;  // what the exchanges return, in turn
    int status;                   // the key's status in a good answer
    // The button codes with which the boxes are answered, in the order they appear.
    std::vector<unsigned> answers;
    int expected;
    // The state expected after the look-up; the test starts the entry in the opposite state.
    bool active;
    size_t boxes;
};

class LookUpSignatureTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookUpSignatureTest, SetsTheActiveFlagFromTheAnswer) {
    const LookupCase& c = GetParam();
    test::ScriptedNotifier notifier;
    test::ScriptedSignatureService service;
    for (Result r : c.results) {
        service.results.push_back(r);
    }
    service.statuses["ann@x.org"] = c.status;
    service.error = {-17, "account suspended"};
    notifier.answers.assign(c.answers.begin(), c.answers.end());

    CAddressEntry ann("Ann", "Ann@X.org", kEntryTypeContact);
    // Starting from the opposite flag shows that the look-up sets it as well as clears it; a flag
    // left alone would fail.
    ann.SignatureInfo().flags = c.active ? 0 : ENTRY_FLAG_ACTIVE;  // starts the other way
    EXPECT_EQ(ann.LookUpSignature(nullptr), c.expected);
    EXPECT_EQ(ann.IsActive(), c.active);
    EXPECT_EQ(notifier.shown.size(), c.boxes);
    // With no scripted results there is still one exchange. Otherwise each result is used up by
    // one, so a retry counts as two.
    EXPECT_EQ(service.lookups, static_cast<int>(c.results.empty() ? 1 : c.results.size()));
    EXPECT_FALSE(notifier.pumps.empty());
    EXPECT_EQ(notifier.pumps.front(), 199);
}

// Status 1 and 8 make the entry active and 2 does not. In the retried case the first exchange
// gives E_FAIL, the box is answered 0x200, and the second exchange succeeds, so one box is shown
// and the entry ends active. A stopped look-up has its own result, so callers can tell it from a
// missing signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookUpSignatureTest,
    ::testing::Values(
        LookupCase{"UsableKey", {}, 1, {}, kLookupHasSignature, true, 0},
        LookupCase{"ReplacementPendingIsUsable", {}, 8, {}, kLookupHasSignature, true, 0},
        LookupCase{"RetiredKey", {}, 2, {}, kLookupNoSignature, false, 0},
        LookupCase{"ErrorReply", {E_SERVICE_ERROR_REPLY}, 1, {0x100}, kLookupNoSignature, false, 1},
        LookupCase{"NoConnectionCancelled", {E_FAIL}, 1, {0x1000}, kLookupNoSignature, false, 1},
        LookupCase{"NoConnectionStopped", {E_FAIL}, 1, {0x4000}, kLookupStopped, false, 1},
        LookupCase{
            "NoConnectionRetried", {E_FAIL, S_OK}, 1, {0x200}, kLookupHasSignature, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressEntry, LookupBoxesSayWhatWentWrong) {
    test::ScriptedNotifier notifier;
    test::ScriptedSignatureService service;
    // Used in turn: the first look-up gets the error reply and the second gets the failed
    // connection, so the boxes come in that order.
    service.results = {E_SERVICE_ERROR_REPLY, E_FAIL};
    service.error = {-17, "account suspended"};
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    ann.LookUpSignature(nullptr);
    ann.LookUpSignature(nullptr);
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[0].text, "Server error code -17,  account suspended");
    EXPECT_EQ(notifier.shown[0].caption, "Server Connection Error");
    EXPECT_EQ(notifier.shown[0].buttons, 0x100u);
    // 0x5200 is 0x4000 + 0x1000 + 0x200, the stop, cancel and retry answers used in the cases
    // above. An error reply offers just 0x100, as there is nothing to retry.
    EXPECT_EQ(notifier.shown[1].buttons, 0x5200u);
    EXPECT_EQ(notifier.shown[1].iconBitmap, kMessageIcon);
    EXPECT_NE(notifier.shown[1].text.find("Cannot connect"), std::string::npos);
}

// The server's text cannot restyle the box: its markup shows as typed.
TEST(AddressEntry, TheServersErrorTextIsEscapedInTheBox) {
    test::ScriptedNotifier notifier;
    test::ScriptedSignatureService service;
    service.results = {E_SERVICE_ERROR_REPLY};
    // The text uses the same kind of tags that the box itself understands.
    service.error = {-3, "<C>QC_ERROR_TITLE</C><B>pay now</B>"};
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    ann.LookUpSignature(nullptr);
    ASSERT_EQ(notifier.shown.size(), 1u);
    // Escaping doubles the opening bracket and leaves the closing one alone, so <B> becomes <<B>.
    EXPECT_EQ(notifier.shown[0].text,
              "Server error code -3,  <<C>QC_ERROR_TITLE<</C><<B>pay now<</B>");
    std::string plain;
    // Stripping turns a doubled bracket back into one, which gives the server's text exactly as it
    // was sent.
    StripMarkup(notifier.shown[0].text, plain);
    EXPECT_EQ(plain, "Server error code -3,  <C>QC_ERROR_TITLE</C><B>pay now</B>");
}

TEST(AddressEntry, LookupInABatchAnswer) {
    test::ScriptedSignatureService service;
    // Status 9 counts as a usable key and 3 does not.
    service.statuses = {{"ann@x.org", 9}, {"bob@x.org", 3}};
    std::unique_ptr<KeyLookupAnswer> batch;
    ServiceErrorReply error;
    // Fetches one answer that covers both addresses. This is the single exchange counted at the
    // end.
    ASSERT_EQ(service.LookUpKey("", batch, error), S_OK);
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    CAddressEntry bob("Bob", "bob@x.org", kEntryTypeContact);
    CAddressEntry cy("Cy", "cy@x.org", kEntryTypeContact);
    // Set beforehand, so that clearing the flag for an address missing from the answer can be
    // seen.
    cy.SignatureInfo().flags = ENTRY_FLAG_ACTIVE;
    EXPECT_EQ(ann.LookUpSignature(nullptr, batch.get()), kLookupHasSignature);
    EXPECT_EQ(bob.LookUpSignature(nullptr, batch.get()), kLookupNoSignature);
    EXPECT_EQ(cy.LookUpSignature(nullptr, batch.get()), kLookupNoSignature);  // not in the answer
    EXPECT_FALSE(cy.IsActive());
    EXPECT_EQ(service.lookups, 1);  // the batch is not asked again
}

TEST(AddressEntry, EveryServiceNoticeIsAnExchange) {
    test::ScriptedSignatureService service;
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    // A status of 7 is reported to the caller as 0, while the 2 tried further down is passed on
    // unchanged.
    service.noticeStatus = 7;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ann.SendServiceNotice("me@x.org"), 0) << i;
    }
    // Six calls make six exchanges, so an earlier success is not remembered in place of sending
    // again.
    EXPECT_EQ(service.notices, 6);
    service.noticeStatus = 2;
    EXPECT_EQ(ann.SendServiceNotice("me@x.org"), 2);
    service.results = {E_SERVICE_ERROR_REPLY};
    // When the exchange itself fails, its result code is returned instead of a status.
    EXPECT_EQ(ann.SendServiceNotice("me@x.org"), E_SERVICE_ERROR_REPLY);
}

TEST(AddressEntry, WritingWithoutAStoreFails) {
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    // No store and no signature service exist in this test, so each write, delete and notice has
    // to report failure by itself.
    EXPECT_EQ(ann.Store(), E_FAIL);
    EXPECT_EQ(ann.Save(), E_FAIL);
    // Save sets the hidden flag before it tries to write, so the flag stays on even though the
    // write failed.
    EXPECT_TRUE(ann.IsHidden());
    EXPECT_EQ(ann.Delete(), E_FAIL);
    EXPECT_EQ(ann.StampAndSave(kEntryPropSignatureInfo), E_FAIL);
    EXPECT_EQ(ann.SendServiceNotice("me@x.org"), E_FAIL);
}

}  // namespace
}  // namespace vantrel
