/*
 * Checks the address-book store against a file in the test folder: entries are written, read back,
 * looked up by e-mail or nickname, expanded from groups, and refused when they collide. Most tests
 * build a StoreFixture, add entries through it, and call Reload so that the fixture's list is
 * filled from the file. Look-ups then answer with positions in that list, or -1, so a test that
 * skips Reload can rely only on OpenEntry and return codes. The fixture keeps the entries its
 * helpers make, which is why the tests can hold plain pointers to them. Failures of the disk or
 * the file are produced by switches on the file class that have to be turned off again.
 */
#include <gtest/gtest.h>

#include "app/model/AddressBookStore.h"
#include "app/model/StatusString.h"
#include "app/model/StatusStringArray.h"
#include "platform/AsciiText.h"
#include "platform/XdgFolders.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

using test::ScriptedNotifier;
using test::StoreFixture;

// Makes a stored group with `members`.
CAddressEntry* AddGroup(StoreFixture& f, const std::string& name,
                        std::initializer_list<const CAddressEntry*> members) {
    // Members are copied with the flag false, which leaves out a member's own members. A nested
    // group is therefore linked by its stored id, and the caller's entries stay untouched.
    auto group = std::make_unique<CAddressEntry>(name, "", kEntryTypeGroup);
    for (const CAddressEntry* m : members) {
        group->AppendMember(std::make_unique<CAddressEntry>(*m, false));
    }
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has a
    // pointer to return.
    EXPECT_EQ(group->Store(), S_OK);
    // The fixture takes ownership. The pointer returned below stays good while the entry is in
    // f.made, even if that container grows, since only the owning pointers move.
    f.made.push_back(std::move(group));
    return f.made.back().get();
}

// A hidden entry (a correspondent kept out of sight) made in an earlier run
// is found again by a store that has no main address list yet, so nothing
// makes it a second time and no "Duplicate Name Entered" box is shown.
TEST(AddressBookStore, AHiddenEntryOfAnEarlierRunIsFoundWithoutAMainList) {
    // Records the boxes that would be shown, so the check near the end can demand that there were
    // none.
    ScriptedNotifier notifier;
    {
        // The fixture ends with this block, so the store opened below has to learn of carl from
        // the file.
        StoreFixture earlier;
        auto hidden = std::make_unique<CAddressEntry>("carl", "carl@x.org", kEntryTypeContact);
        // Save marks the entry hidden as it writes it. Visible entries, such as Ann below, go in
        // without that mark.
        ASSERT_EQ(hidden->Save(), S_OK);
        earlier.store().AdoptHiddenEntry(std::move(hidden));
        earlier.Add("Ann", "ann@x.org");
    }
    // No address-book port is set on this new store, so it has no main list to search.
    SetAddressBookStore(std::make_unique<CAddressBookStore>(test::TestRoot() / "user.wab"));
    CAddressBookStore& store = *GetAddressBookStore();
    CStatusString byEmail("CARL@x.org");
    // The key differs from the stored address in case, and the call also fills byEmail.entry with
    // the entry it finds.
    const int found = store.FindEntryByEmail(byEmail);
    ASSERT_NE(found, -1);
    // The bit marks the result as a position among the hidden entries. Without testing it, a
    // caller could take the number for a row of the visible list.
    EXPECT_NE(found & kHiddenEntryBit, 0);
    ASSERT_NE(byEmail.entry, nullptr);
    EXPECT_EQ(byEmail.entry->GetEmail(), "carl@x.org");
    EXPECT_TRUE(byEmail.entry->IsHidden());
    CStatusString byName("Carl");
    // Both look-ups must agree on the number and on the entry object, so a second copy of carl
    // would be noticed here.
    EXPECT_EQ(store.FindEntryByNickname(byName), found);
    EXPECT_EQ(byName.entry, byEmail.entry);
    // The blanks around the address are dropped before the comparison.
    EXPECT_EQ(store.LookUpEntry(" carl@x.org "), byEmail.entry);
    // A visible entry is not taken for a hidden one.
    CStatusString ann("ann@x.org");
    EXPECT_EQ(store.FindEntryByEmail(ann), -1);
    EXPECT_TRUE(notifier.shown.empty());
    // This store was installed by hand, with no fixture to take it away, so it is removed here.
    // The entry pointers above must not be used after this.
    SetAddressBookStore(nullptr);
}

TEST(AddressBookStore, EntriesRoundTripThroughTheFile) {
    StoreFixture f;
    CAddressEntry* ann = f.Add("Ann", "Ann@X.org");
    ASSERT_NE(ann, nullptr);
    // An entry id is four bytes long. The last check of this test offers three and gets null.
    EXPECT_EQ(ann->GetEntryId().size(), 4u);
    ann->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    // Until this call the active flag is set in memory only. The argument names the property to
    // write.
    ASSERT_EQ(ann->StampAndSave(kEntryPropSignatureInfo), S_OK);
    // No save follows, so AddDate has to write the date list itself for the reopened entry to
    // contain it.
    ASSERT_EQ(ann->AddDate("draft-7"), S_OK);

    auto opened = f.store().OpenEntry(ann->GetEntryId());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetEmail(), "ann@x.org");
    EXPECT_EQ(opened->GetNickname(), "Ann");
    EXPECT_TRUE(opened->IsActive());
    // The stamp is taken from the fixture's clock, so it can be compared for equality.
    EXPECT_EQ(opened->SignatureInfo().created, f.clock.NowUtc());
    EXPECT_EQ(opened->GetDateList().Find("draft-7"), 0);

    EXPECT_EQ(f.store().OpenEntry(std::vector<uint8_t>{1, 0, 0}), nullptr);
}

TEST(AddressBookStore, ImportAllFiltersAndKeepsHiddenEntriesOutOfSight) {
    StoreFixture f;
    CAddressEntry* ann = f.Add("Ann", "ann@x.org");
    f.Add("Bob", "bob@x.org");
    AddGroup(f, "Team", {ann});
    auto hidden = std::make_unique<CAddressEntry>("carl", "carl@x.org", kEntryTypeContact);
    // A hidden contact, so it should count under the contact filter and be absent under the group
    // filter.
    ASSERT_EQ(hidden->Save(), S_OK);

    // With Ann, Bob, Team and the hidden carl in the file, contacts give 2 rows and 1 hidden,
    // groups give 1 row and 0 hidden, and both together give 3 rows and 1 hidden.
    struct {
        int filter;
        int rows;
        int hiddenCount;
    } cases[] = {
        {kFilterContacts, 2, 1}, {kFilterGroups, 1, 0}, {kFilterContacts | kFilterGroups, 3, 1}};
    for (const auto& c : cases) {
        // A reload replaces what the list held. If it added to it, the second case would show 3
        // rows instead of 1.
        f.Reload(c.filter);
        EXPECT_EQ(f.list.GetItemCount(), c.rows) << c.filter;
        EXPECT_EQ(f.list.GetHiddenCount(), c.hiddenCount) << c.filter;
    }

    CStatusString byEmail("CARL@x.org");
    // Position 0 among the hidden entries, with the bit set to tell it from row 0, which is Ann.
    EXPECT_EQ(f.store().FindEntryByEmail(byEmail), 0 | kHiddenEntryBit);
    EXPECT_EQ(byEmail.entry, f.list.GetHiddenEntry(0));
    // FindByEmail searches visible rows only, so it misses the address that FindEntryByEmail has
    // just found.
    EXPECT_EQ(f.store().FindByEmail("carl@x.org"), -1);
    // The last case above loaded both kinds, leaving Ann in row 0, Bob in row 1 and Team in row 2.
    EXPECT_EQ(f.store().FindByEmail("BOB@X.ORG"), 1);
    EXPECT_EQ(f.store().FindByNickname("team"), 2);

    // Another list never takes hidden entries.
    CEntryList other("LookupList", 2);
    ASSERT_EQ(f.store().ImportAll(&other, kFilterContacts), S_OK);
    EXPECT_EQ(other.GetItemCount(), 2);
    EXPECT_EQ(other.GetHiddenCount(), 0);
}

TEST(AddressBookStore, DuplicatesAreRefusedWithTheBoxAndNothingSaved) {
    StoreFixture f;
    ScriptedNotifier notifier;
    ASSERT_NE(f.Add("Ann", "ann@x.org"), nullptr);
    // An empty nickname is allowed once. It is stored under a marker, which takes part in the
    // duplicate check like a name.
    ASSERT_NE(f.Add("", "first@x.org"), nullptr);
    f.Reload();
    // Stored under the marker, shown empty, found by the empty nickname.
    const int blank = f.store().FindByNickname("");
    ASSERT_EQ(blank, 1);
    // The entry still holds the marker as its nickname. Only the text for the list column turns it
    // into an empty string.
    EXPECT_EQ(f.list.GetEntry(blank)->GetNickname(), kBlankUserName);
    EXPECT_EQ(f.list.GetEntry(blank)->GetColumnText(1, &f.list), "");

    // Both blank names become the same marker, so this one collides although its address is new.
    CAddressEntry secondBlank("", "second@x.org", kEntryTypeContact);
    // In MAPI this is a warning, not an error, so a caller has to compare with S_OK to notice that
    // nothing was stored.
    EXPECT_EQ(secondBlank.Store(), platform::MAPI_W_ERRORS_RETURNED);
    EXPECT_FALSE(secondBlank.HasEntryId());
    // Differs from the stored Ann in case and address, and is still refused, because the nickname
    // alone decides.
    CAddressEntry sameName("ANN", "other@x.org", kEntryTypeContact);
    EXPECT_EQ(sameName.Store(), platform::MAPI_W_ERRORS_RETURNED);
    ASSERT_EQ(notifier.shown.size(), 2u);
    EXPECT_EQ(notifier.shown[0].caption, "Duplicate Name Entered");
    EXPECT_EQ(notifier.shown[0].buttons, 0x200u);

    f.Reload();
    // Ann and the first blank entry; neither refused entry reached the file.
    EXPECT_EQ(f.list.GetItemCount(), 2);
    // Type 5 is neither a contact nor a group, and is turned down as a bad argument without a
    // duplicate check being needed.
    EXPECT_EQ(CAddressEntry("Odd", "", 5).Store(), E_INVALIDARG);
}

TEST(AddressBookStore, AFullDiskIsAFailureAndGivesNoId) {
    StoreFixture f;
    f.Add("Ann", "ann@x.org");
    // Set after Ann is stored, so the limit hits Bob's write alone. His 20000-character nickname
    // makes that write large.
    f.store().File()->LimitSizeForTesting(1);
    CAddressEntry bob(std::string(20000, 'b'), "bob@x.org", kEntryTypeContact);
    EXPECT_EQ(bob.Store(), platform::MAPI_E_NOT_ENOUGH_DISK);
    // An id would make later calls treat the entry as stored, so a failed write must leave it
    // without one.
    EXPECT_FALSE(bob.HasEntryId());
}

TEST(AddressBookStore, SetPropertiesOnACollisionAsksAndNoWritesNothing) {
    StoreFixture f;
    ScriptedNotifier notifier;
    f.Add("Ann", "ann@x.org");
    CAddressEntry* bob = f.Add("Bob", "bob@x.org");
    // Changes the entry in memory. The file still says Bob until SetProperties succeeds.
    bob->SetNickname("ann");
    notifier.answers = {kNoticeNo};
    // Unlike Store, which refuses a duplicate outright, SetProperties asks. The answer No ends in
    // E_FAIL.
    EXPECT_EQ(f.store().SetProperties(bob, kEntryPropDisplayName), E_FAIL);
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].kind, NoticeKind::Question);
    // Read from the store again, because bob itself already carries the new nickname.
    EXPECT_EQ(f.store().OpenEntry(bob->GetEntryId())->GetNickname(), "Bob");

    notifier.answers = {kNoticeYes};
    // With Yes the same call goes through, so two stored entries can end up with nicknames that
    // differ only in case.
    EXPECT_EQ(f.store().SetProperties(bob, kEntryPropDisplayName), S_OK);
    EXPECT_EQ(f.store().OpenEntry(bob->GetEntryId())->GetNickname(), "ann");

    // An empty date list is written as an empty value.
    EXPECT_EQ(f.store().SetProperties(bob, kEntryPropDateList), S_OK);
    // This entry was never stored and has no id, so there is no row whose properties could be set.
    CAddressEntry gone("Gone", "", kEntryTypeContact);
    EXPECT_EQ(f.store().SetProperties(&gone, kEntryPropSignatureInfo), E_FAIL);
}

// The signature update commits the stamps of several look-up batches at
// once: one write of many entries is all or nothing, on disk and in the
// entries' ids and properties.
TEST(AddressBookStore, SetPropertiesBatchWritesEveryEntryOrNone) {
    StoreFixture f;
    std::vector<CAddressEntry*> entries;
    for (int i = 0; i < 120; ++i) {
        entries.push_back(f.Add("n" + std::to_string(i), "n" + std::to_string(i) + "@x.org"));
        // Set in memory only, so the file starts with no active entry and a partial write would
        // show in the count.
        entries.back()->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    }
    auto activeOnDisk = [&] {
        // A second store on the same path makes the count come from the file and not from entries
        // held by the fixture.
        CAddressBookStore reopened(f.store().Path());
        int active = 0;
        for (CAddressEntry* e : entries)
            active += reopened.OpenEntry(e->GetEntryId())->IsActive();
        return active;
    };
    // The failure comes after many of the 120 entries have been written, so the count of 0 below
    // shows that those writes were undone.
    platform::AddressBookFile::FailPropertyWriteForTesting(100);  // deep in the third fifty
    EXPECT_EQ(f.store().SetPropertiesBatch(entries, kEntryPropSignatureInfo), E_FAIL);
    // Zero turns the failure off; otherwise the retry below would fail as well.
    platform::AddressBookFile::FailPropertyWriteForTesting(0);
    EXPECT_EQ(activeOnDisk(), 0);
    // The same entries go in again, which shows that the failed attempt left them fit to be
    // written.
    EXPECT_EQ(f.store().SetPropertiesBatch(entries, kEntryPropSignatureInfo), S_OK);
    EXPECT_EQ(activeOnDisk(), 120);
    // An entry that was never stored fails the whole write.
    CAddressEntry gone("Gone", "gone@x.org", kEntryTypeContact);
    // The flags are cleared in memory while the file still has 120 active entries, so a single
    // write that slipped through would lower the count.
    for (CAddressEntry* e : entries)
        e->SignatureInfo().flags &= ~ENTRY_FLAG_ACTIVE;
    entries.push_back(&gone);
    EXPECT_EQ(f.store().SetPropertiesBatch(entries, kEntryPropSignatureInfo), E_FAIL);
    // activeOnDisk reads this same vector and opens entries by id, and gone has no id to open.
    entries.pop_back();
    EXPECT_EQ(activeOnDisk(), 120);
}

TEST(AddressBookStore, AGroupsMemberIdsNeverPointAtANewerContact) {
    StoreFixture f;
    CAddressEntry* ann = f.Add("Ann", "ann@x.org");
    CAddressEntry* bob = f.Add("Bob", "bob@x.org");
    CAddressEntry* team = AddGroup(f, "Team", {ann, bob});
    ASSERT_EQ(bob->Delete(), S_OK);
    CAddressEntry* eve = f.Add("Eve", "eve@x.org");
    // An id is not given out again after a delete. If Eve received Bob's, Team would gain her as a
    // member.
    EXPECT_NE(eve->GetEntryId(), bob->GetEntryId());

    auto opened = f.store().OpenEntry(team->GetEntryId());
    ASSERT_NE(opened, nullptr);
    // The stored id list keeps both ids. Deleting Bob does not rewrite the group, and his id is
    // passed over when the members are opened.
    EXPECT_EQ(opened->GetMemberIds().Count(), 2u);
    ASSERT_EQ(opened->GetMembers().size(), 1u);  // the deleted one is skipped
    EXPECT_EQ(opened->GetMembers()[0]->GetEmail(), "ann@x.org");
}

TEST(AddressBookStore, CyclicAndNestedGroupsEnd) {
    StoreFixture f;
    CAddressEntry* ann = f.Add("Ann", "ann@x.org");
    CAddressEntry* bob = f.Add("Bob", "bob@x.org");
    CAddressEntry* inner = AddGroup(f, "Inner", {bob, ann});
    CAddressEntry* outer = AddGroup(f, "Outer", {ann, inner});
    // Inner gains Outer as a member: Outer -> Inner -> Outer.
    inner->AppendMember(std::make_unique<CAddressEntry>(*outer, false));
    // Writes Inner's member ids, which closes the loop in the file. Expansion has to notice groups
    // it has already entered, or it would not end.
    ASSERT_EQ(inner->StampAndSave(kEntryPropMemberIds), S_OK);

    f.Reload();
    EXPECT_EQ(f.list.GetItemCount(), 4);
    std::vector<std::string> addresses;
    // Outer gives Ann, then Inner gives Bob and Ann again, then Outer comes round a second time.
    // The repeats add nothing, which leaves Ann and Bob in that order.
    f.store().ExpandMembers("outer", addresses);
    EXPECT_EQ(addresses, (std::vector<std::string>{"ann@x.org", "bob@x.org"}));

    CStatusStringArray out;
    CStatusString item("Inner");
    f.store().ExpandMembersInto(item, out);
    ASSERT_EQ(out.GetSize(), 2);  // Bob and Ann; Outer adds Ann again, so nothing
    EXPECT_EQ(out[0].text, "bob@x.org");
    EXPECT_NE(out[0].entry, nullptr);
}

// The recipients whose signatures are checked are the addresses the message
// goes to: a nested group's members count in both.
TEST(AddressBookStore, SentAndCheckedRecipientsComeFromOneExpansion) {
    StoreFixture f;
    CAddressEntry* ann = f.Add("Ann", "ann@x.org");
    CAddressEntry* bob = f.Add("Bob", "Bob@X.org");
    CAddressEntry* inner = AddGroup(f, "Inner", {bob});
    AddGroup(f, "Outer", {ann, inner});
    f.Reload();
    std::vector<std::string> sent;
    f.store().ExpandMembers("Outer", sent);
    EXPECT_EQ(sent, (std::vector<std::string>{"ann@x.org", "bob@x.org"}));

    CStatusStringArray checked;
    CStatusString item("outer");
    f.store().ExpandMembersInto(item, checked);
    // Must hold before the loop, which uses positions in checked as positions in sent.
    ASSERT_EQ(checked.GetSize(), static_cast<int>(sent.size()));
    for (int i = 0; i < checked.GetSize(); ++i) {
        // The text may keep another case here, so it is lowered before it is compared.
        EXPECT_EQ(AsciiLower(checked[i].text), sent[static_cast<size_t>(i)]);
        ASSERT_NE(checked[i].entry, nullptr);
        EXPECT_EQ(AsciiLower(checked[i].entry->GetEmail()), sent[static_cast<size_t>(i)]);
    }
}

TEST(AddressBookStore, ExpandMembersGivesASharedAddressOnce) {
    StoreFixture f;
    CAddressEntry* a1 = f.Add("Ann", "ann@x.org");
    // Once blanks and case are set aside this is the same address as Ann's, under another
    // nickname.
    CAddressEntry* a2 = f.Add("Ann at home", " ANN@x.org ");
    AddGroup(f, "Both", {a1, a2});
    f.Reload();
    std::vector<std::string> addresses;
    f.store().ExpandMembers("both", addresses);
    // Adds to the vector the first call filled, and has to skip what is already there. It also
    // shows that a contact's nickname expands to its own address.
    f.store().ExpandMembers("Ann", addresses);
    EXPECT_EQ(addresses, std::vector<std::string>{"ann@x.org"});
}

TEST(AddressBookStore, LookupsSeeRowsAddedAfterTheLastLookup) {
    StoreFixture f;
    f.Add("Ann", "ann@x.org");
    f.Reload();
    // Looks once before the rows are added, so that anything remembered from this search is out of
    // date afterwards.
    EXPECT_EQ(f.store().FindByEmail("bob@x.org"), -1);
    f.list.InsertItem(std::make_unique<CAddressEntry>("Bob", "bob@x.org", kEntryTypeContact));
    f.list.InsertItem(std::make_unique<CAddressEntry>("Bob again", "BOB@x.org", kEntryTypeContact));
    EXPECT_EQ(f.store().FindByEmail("Bob@X.org"), 1);  // the first of the two
    // An address changed in place is found once the list is told.
    f.list.GetEntry(0)->SetEmail("ann@y.org");
    // SetEmail changes the entry without the list knowing. Touch tells the list, so that the next
    // look-up does not answer from the old address.
    f.list.Touch();
    EXPECT_EQ(f.store().FindByEmail("ann@x.org"), -1);
    EXPECT_EQ(f.store().FindByEmail("ann@y.org"), 0);
}

TEST(AddressBookStore, WithoutAMainListLookupsFindNothing) {
    StoreFixture f;
    f.Add("Ann", "ann@x.org");
    f.Reload();
    // The rows are still in f.list, but the store can no longer reach them.
    f.store().SetAddressBookPort(nullptr);
    CStatusString item("ann@x.org");
    EXPECT_EQ(f.store().FindEntryByEmail(item), -1);
    EXPECT_EQ(f.store().FindByNickname("Ann"), -1);
    EXPECT_EQ(f.store().LookUpEntry("ann@x.org"), nullptr);
}

TEST(AddressBookStore, LookUpEntryOnlyReads) {
    StoreFixture f;
    f.Add("Ann", "ann@x.org");
    f.Reload();
    // Matches by nickname here and by address elsewhere, with surrounding blanks dropped in both.
    const CAddressEntry* found = f.store().LookUpEntry("  Ann ");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetEmail(), "ann@x.org");
    EXPECT_EQ(f.store().LookUpEntry("nobody@x.org"), nullptr);
    f.Reload();
    // Hidden entries are counted too, since one made by the failed look-up would not show up as a
    // row.
    EXPECT_EQ(f.list.GetItemCount() + f.list.GetHiddenCount(), 1);  // nothing was made
}

TEST(AddressBookStore, DefaultFileFallsBackToTheDataFolderAndSaysSo) {
    std::string name;
    ASSERT_EQ(CAddressBookStore::GetDefaultFileName(name), S_OK);
    EXPECT_NE(name.find("/addressbook/"), std::string::npos);
    EXPECT_EQ(name.substr(name.size() - 4), ".wab");

    // A file where the address-book folder should be: no such folder.
    std::filesystem::remove_all(platform::VantrelDataFolder() / "addressbook");
    // A plain file now has the folder's name, so the folder cannot be made.
    test::WriteFileBytes(platform::VantrelDataFolder() / "addressbook", {'x'});
    // The result is not S_OK, yet the name is filled in and usable; it tells the caller that the
    // file has moved to the data folder.
    ASSERT_EQ(CAddressBookStore::GetDefaultFileName(name), I_ADDRESSBOOK_IN_DATA_FOLDER);
    EXPECT_NE(name.find("/data/"), std::string::npos);
    // Built without a path, the store chooses the same fallback and opens it.
    CAddressBookStore store;
    EXPECT_TRUE(store.IsOpened());
    EXPECT_EQ(store.Path(), name);
}

TEST(AddressBookStore, AStoreThatCannotOpenFailsEveryOperation) {
    platform::AddressBookFile::SetOpenFailureForTesting(E_FAIL);
    CAddressBookStore store(test::TestRoot() / "x.wab");
    // The switch is needed only while the constructor runs. Left on, it would reach stores opened
    // by later tests.
    platform::AddressBookFile::SetOpenFailureForTesting(0);
    EXPECT_FALSE(store.IsOpened());
    CEntryList list;
    EXPECT_EQ(store.ImportAll(&list, 3), E_FAIL);
    CAddressEntry ann("Ann", "ann@x.org", kEntryTypeContact);
    // The second argument is null, and the answer is E_INVALIDARG where the other calls give
    // E_FAIL.
    EXPECT_EQ(store.WriteEntry(&ann, nullptr), E_INVALIDARG);
    EXPECT_EQ(store.SetProperties(&ann, 4), E_FAIL);
    EXPECT_EQ(store.DeleteEntry(&ann), E_FAIL);
}

}  // namespace
}  // namespace vantrel
