// The named list, its items and its property bag.
#include <gtest/gtest.h>

#include "security/messages/NamedListElement.h"
#include "tests/security/messages/HexFixture.h"

namespace vantrel {
namespace {

// Fills the list through its setters only. A caller that wants to write it must call BuildChildren
// first. The checks are EXPECT because gtest's ASSERT macros return without a value and cannot be
// used in a function that returns one.
CNamedListElement PickupList() {
    CNamedListElement list;
    list.SetName("pickup");
    CListItemElement ann, bob;
    EXPECT_EQ(ann.Set("ann@example.org", 86400, 3), S_OK);
    EXPECT_EQ(bob.Set("bob@example.org", 0, -2), S_OK);
    list.Append(ann);
    list.Append(bob);
    EXPECT_EQ(list.SetProperty("report.pdf", "application/pdf"), S_OK);
    return list;
}

TEST(NamedList, WritesTheFixtureByteForByte) {
    CNamedListElement list = PickupList();
    // BuildChildren comes before WriteElement for a list filled through setters. A list that was
    // just read is written without it, as the next test does.
    ASSERT_EQ(list.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(list, bytes), S_OK);
    EXPECT_EQ(bytes, test::LoadHexFixture("named_list.hex"));
}

TEST(NamedList, ReadsTheFixture) {
    CNamedListElement list;
    ASSERT_EQ(ReadElement(list, test::LoadHexFixture("named_list.hex")), S_OK);
    EXPECT_EQ(list.GetListValue(), 0);
    EXPECT_EQ(list.GetName().value_or(""), "pickup");
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->GetText(), "ann@example.org");
    EXPECT_EQ(list.GetAt(0)->GetFlags(), 3);
    EXPECT_EQ(list.GetAt(0)->GetSeconds(), 86400u);
    // A negative flag must come back with its sign, not as a large positive number.
    EXPECT_EQ(list.GetAt(1)->GetFlags(), -2);
    // Valid indexes run from 0 to count - 1. With two items, 2 is one past the end and -1 lies
    // before the start, and both give null.
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    ASSERT_NE(list.GetProperties(), nullptr);
    ASSERT_EQ(list.GetProperties()->GetCount(), 1u);
    EXPECT_EQ(list.GetProperties()->GetAt(0)->GetName(), "report.pdf");
    EXPECT_EQ(list.GetProperties()->GetAt(0)->GetValue(), "application/pdf");

    // Read, then written again unchanged.
    std::vector<uint8_t> again;
    ASSERT_EQ(WriteElement(list, again), S_OK);
    EXPECT_EQ(again, test::LoadHexFixture("named_list.hex"));
}

TEST(NamedList, ReadingReplacesWhatTheListHeld) {
    // A list that came without a name or a bag goes out again without them.
    const auto bare = test::FromHex("0FA0 000E 0002 0FA1 0002 0007 0FA2 0002 0000");
    // The list starts with a name, two items and a bag, so that anything the reading fails to
    // clear shows up below.
    CNamedListElement list = PickupList();
    // The declared length 0x000E is 14: two bytes for the child count and two fields of six bytes
    // each.
    ASSERT_EQ(ReadElement(list, bare), S_OK);
    EXPECT_EQ(list.GetListValue(), 7);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.GetName().has_value());
    // A bag that was not sent is null, which differs from a bag that is present and holds no
    // pairs.
    EXPECT_EQ(list.GetProperties(), nullptr);
    std::vector<uint8_t> again;
    ASSERT_EQ(WriteElement(list, again), S_OK);
    EXPECT_EQ(again, bare);

    // Read twice, the fixture's items and pairs are there once.
    ASSERT_EQ(ReadElement(list, test::LoadHexFixture("named_list.hex")), S_OK);
    // The second reading goes into the same object. Adding instead of replacing would give 4 items
    // and 2 pairs.
    ASSERT_EQ(ReadElement(list, test::LoadHexFixture("named_list.hex")), S_OK);
    EXPECT_EQ(list.GetCount(), 2);
    ASSERT_NE(list.GetProperties(), nullptr);
    EXPECT_EQ(list.GetProperties()->GetCount(), 1u);
    ASSERT_EQ(WriteElement(list, again), S_OK);
    EXPECT_EQ(again, test::LoadHexFixture("named_list.hex"));

    // The same for a bag read on its own.
    CPropertyBagElement bag;
    ASSERT_EQ(bag.Add("a.txt", "text/plain"), S_OK);
    ASSERT_EQ(bag.BuildChildren(), S_OK);
    std::vector<uint8_t> bagBytes;
    ASSERT_EQ(WriteElement(bag, bagBytes), S_OK);
    // The bag already holds the pair it is about to read, so the count must stay at 1.
    ASSERT_EQ(ReadElement(bag, bagBytes), S_OK);
    ASSERT_EQ(bag.GetCount(), 1u);
    EXPECT_EQ(bag.GetAt(0)->GetName(), "a.txt");
}

TEST(NamedList, EmptyListHasValueCountAndEmptyBag) {
    CNamedListElement list;
    ASSERT_EQ(list.BuildChildren(), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteElement(list, bytes), S_OK);
    // The unset name adds no field, so the child count is 3. The length 0x001A is 26: 2 for the
    // count, 6 for each of the two short fields and 12 for the bag with its own header and zero
    // count.
    EXPECT_EQ(bytes, test::FromHex("0FA0 001A 0003 0FA1 0002 0000 0FA2 0002 0000"
                                   " 1004 0008 0001 1005 0002 0000"));
}

TEST(NamedList, NullTextsAreRefused) {
    CListItemElement item;
    EXPECT_EQ(item.Set(nullptr, 0, 0), ERROR_INVALID_PARAMETER);
    CNamedListElement list;
    EXPECT_EQ(list.SetProperty(nullptr, "v"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(list.SetProperty("n", nullptr), ERROR_INVALID_PARAMETER);
    // A refused pair leaves nothing behind. A list that was never read already has a bag, so the
    // pointer is used here without a null check.
    EXPECT_EQ(list.GetProperties()->GetCount(), 0u);
}

TEST(NamedList, CloneIsDeepAndRemoveAllEmpties) {
    CNamedListElement list = PickupList();
    // The clone is taken while the list is full. Emptying the original afterwards must not reach
    // the clone's items.
    auto clone = list.Clone();
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // The cast is not checked at run time and relies on Clone giving the same type. The pointer is
    // valid only as long as clone owns the object.
    auto* copy = static_cast<CNamedListElement*>(clone.get());
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetAt(1)->GetText(), "bob@example.org");
}

}  // namespace
}  // namespace vantrel
