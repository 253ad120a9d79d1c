/*
 * Checks how a typed recipient text is tied to an address book entry, and how a list of such texts
 * is kept and archived. The entry tests use StoreFixture and reload from the file to tell what was
 * stored from what exists only in memory. The array tests need no store: they check growth, exact
 * search, the archive's bytes, and that a failed load leaves the list as it was.
 */
#include <gtest/gtest.h>

#include "app/model/AddressEntry.h"
#include "app/model/StatusStringArray.h"
#include "app/seams/ViewHub.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

// Takes the place of the view hub for as long as it lives and keeps each hint with its object, so
// a test can see what the views were told.
class RecordingHub final : public ViewHub {
public:
    RecordingHub() { previous_ = SetViewHub(this); }
    ~RecordingHub() override { SetViewHub(previous_); }
    void UpdateAllViews(int hint, void* object) override { hints.emplace_back(hint, object); }
    std::vector<std::pair<int, void*>> hints;

private:
    ViewHub* previous_;
};

TEST(StatusString, HiddenEntryTakesTheFirstFreeNickname) {
    test::StoreFixture f;
    RecordingHub hub;
    f.Add("bob", "bob@home.org");
    f.Add("Bob1", "bob@work.org");
    f.Reload();

    CStatusString item("bob@example.org");
    ASSERT_EQ(item.CreateHiddenEntry("draft-42"), S_OK);
    ASSERT_NE(item.entry, nullptr);
    // The name comes from the part before the "@". "bob" is taken, and "Bob1" blocks "bob1"
    // because case does not count, so "bob2" is the first one free.
    EXPECT_EQ(item.entry->GetNickname(), "bob2");
    EXPECT_TRUE(item.entry->IsHidden());
    // Find gives a position, so 0 means found as the first id, not "missing".
    EXPECT_EQ(item.entry->GetDateList().Find("draft-42"), 0);
    ASSERT_EQ(hub.hints.size(), 1u);
    EXPECT_EQ(hub.hints[0].first, kHintAddressEntryChanged);
    EXPECT_EQ(hub.hints[0].second, item.entry);

    // Found again, hidden, by address; and stored that way.
    CStatusString again("BOB@example.org");
    // Only the hidden bit is compared; the other bits of the result are left out of the check.
    EXPECT_EQ(f.store().FindEntryByEmail(again) & kHiddenEntryBit, kHiddenEntryBit);
    f.Reload();
    ASSERT_EQ(f.list.GetHiddenCount(), 1);
    EXPECT_EQ(f.list.GetHiddenEntry(0)->GetDateList().Find("draft-42"), 0);

    // A second draft's id joins the first one's in the loaded entry.
    ASSERT_EQ(f.list.GetHiddenEntry(0)->AddDate("draft-43"), S_OK);
    // Nothing stores the entry explicitly after AddDate, so finding both ids after this reload
    // shows that AddDate wrote to the file itself.
    f.Reload();
    // Fetched again after the reload, which cleared the list and filled it with newly loaded
    // entries.
    const CFixedRecordArray& dates = f.list.GetHiddenEntry(0)->GetDateList();
    EXPECT_EQ(dates.Count(), 2u);
    EXPECT_EQ(dates.Find("draft-42"), 0);
    EXPECT_EQ(dates.Find("draft-43"), 1);
}

TEST(StatusString, LookUpEntryFindsButNeverMakes) {
    test::StoreFixture f;
    f.Add("Ann", "ann@x.org");
    f.Reload();
    CStatusString byNickname("ann");
    // "ann" finds "Ann", so nicknames match whatever their case.
    EXPECT_EQ(byNickname.LookUpEntry(), f.list.GetEntry(0));
    CStatusString unknown("new@x.org");
    EXPECT_EQ(unknown.LookUpEntry(), nullptr);
    f.Reload();
    // Visible and hidden entries are counted together after a reload: still 1, so the failed
    // look-up stored nothing.
    EXPECT_EQ(f.list.GetItemCount() + f.list.GetHiddenCount(), 1);
}

// With no list attached the store holds on to the new hidden entry itself and can still find it by
// address. Attaching a list hands the entry over.
TEST(StatusString, HiddenEntriesMadeBeforeTheListExistAreHandedToIt) {
    test::StoreFixture f;
    f.store().SetAddressBookPort(nullptr);
    CStatusString item("early@x.org");
    ASSERT_EQ(item.CreateHiddenEntry(""), S_OK);
    CStatusString again("early@x.org");
    EXPECT_EQ(f.store().FindEntryByEmail(again), kHiddenEntryBit);
    EXPECT_EQ(again.entry, item.entry);

    f.store().SetAddressBookPort(&f.list);
    ASSERT_EQ(f.list.GetHiddenCount(), 1);
    EXPECT_EQ(f.list.GetHiddenEntry(0), item.entry);  // the same object, moved
}

// No StoreFixture here, so there is no store to make the entry in.
TEST(StatusString, HiddenEntryWithoutAStoreIsNotMade) {
    CStatusString item("bob@example.org");
    EXPECT_EQ(item.CreateHiddenEntry(""), E_FAIL);
    EXPECT_EQ(item.entry, nullptr);
}

// Setting index 10 in an empty list gives size 11, with 0 to 9 as empty texts without entries.
// Find respects case, and reading far past the end yields an empty item.
TEST(StatusStringArray, FindIsExactAndSetAtGrowFillsWithEmpties) {
    CStatusStringArray list;
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    list.SetAtGrow(10, CStatusString("Ann@x.org", &ann));
    EXPECT_EQ(list.GetSize(), 11);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(list.GetAt(i).text.empty());
        EXPECT_EQ(list.GetAt(i).entry, nullptr);
    }
    EXPECT_EQ(list.GetAt(10).entry, &ann);
    EXPECT_EQ(list.Find("Ann@x.org"), 10);
    EXPECT_EQ(list.Find("ann@x.org"), -1);
    EXPECT_EQ(list.GetAt(99).text, "");
}

TEST(StatusStringArray, ArchiveRoundTripAndItsByteForm) {
    CStatusStringArray list;
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    list.Add(CStatusString("ann@x.org", &ann));
    list.Add(CStatusString(""));
    list.Add(CStatusString(std::string(300, 'z')));
    CArchiveWriter writer;
    list.Store(writer);
    const std::vector<uint8_t>& bytes = writer.Bytes();
    ASSERT_GE(bytes.size(), 16u);
    // The count comes first as a low-byte-first word (3, 0), then each text behind its length: 9
    // and the nine characters. That fills bytes 0 to 11, so the empty text's length is byte 12 and
    // the long text starts at 13, where 300 = 0x012C is written 0x2C, 0x01.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
              (std::vector<uint8_t>{3, 0, 9, 'a', 'n', 'n', '@', 'x', '.', 'o', 'r', 'g'}));
    EXPECT_EQ(bytes[12], 0);  // the empty text
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 16),
              (std::vector<uint8_t>{0xFF, 0x2C, 0x01}));  // 300 as 0xFF then a word

    CStatusStringArray loaded;
    CArchiveReader reader(bytes);
    ASSERT_EQ(loaded.Load(reader), S_OK);
    ASSERT_EQ(loaded.GetSize(), 3);
    EXPECT_EQ(loaded[0].text, "ann@x.org");
    // Entry pointers are not archived; only the text comes back.
    EXPECT_EQ(loaded[0].entry, nullptr);
    EXPECT_EQ(loaded[2].text, std::string(300, 'z'));
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(StatusStringArray, TruncatedOrOverpromisingArchivesAreRefused) {
    CStatusStringArray list;
    list.Add(CStatusString("ann@x.org"));
    list.Add(CStatusString("bob@x.org"));
    CArchiveWriter writer;
    list.Store(writer);
    const std::vector<uint8_t> whole = writer.Bytes();

    CStatusStringArray kept;
    kept.Add(CStatusString("keep@x.org"));
    // The whole archive is 2 + 10 + 10 = 22 bytes, so this tries every shorter length from 0 to
    // 21. Each load has to fail and leave the one kept item alone.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        CArchiveReader reader(part);
        EXPECT_EQ(kept.Load(reader), E_FAIL) << cut;
        ASSERT_EQ(kept.GetSize(), 1);
    }
    // A count of 0xFFFF'FFFF with a few bytes behind it.
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'a'};
    // The first two bytes announce a long count and the next four hold it. Only one short text
    // follows, so the load has to fail without touching the list.
    CArchiveReader reader(huge);
    EXPECT_EQ(kept.Load(reader), E_FAIL);
    EXPECT_EQ(kept[0].text, "keep@x.org");
}

}  // namespace
}  // namespace vantrel
