// Edited contacts and groups are rewritten in place: the id, the group
// memberships and the signature state stay; duplicates and refusals leave the
// entry as it was.
#include <gtest/gtest.h>

#include "addressbook/rules/EntryEdit.h"
#include "tests/app/model/ModelTestSupport.h"

namespace vantrel {
namespace {

// Checks that renaming a contact or rewriting a group changes the stored entry in place. The setup
// stores ann and bob, marks ann as active and puts her into the groups team and crew. The tests
// then call RenameContact or RewriteGroup with the loaded list, which serves for finding
// duplicates, and open the entry again from the store by its id. Ann's id is kept from the setup,
// because her nickname changes while the id must not.
class EntryEdit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fx_.Add("ann", "ann@example.org"), nullptr);
        ASSERT_NE(fx_.Add("bob", "bob@example.org"), nullptr);
        // Find searches only the loaded list, so the new entries have to be loaded before ann can
        // be looked up.
        fx_.Reload();
        CAddressEntry* ann = Find("ann");
        ann->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
        // Writes the active mark to the store. It has to happen before the next Reload, which
        // reads the entries again from there.
        ASSERT_EQ(ann->StampAndSave(kEntryPropSignatureInfo), S_OK);
        annId_ = ann->GetEntryId();
        for (const char* name : {"team", "crew"}) {
            auto group = std::make_unique<CAddressEntry>(name, kGroupEmail, kEntryTypeGroup);
            // The group owns its members, so it gets a copy while the list keeps its own ann.
            group->AppendMember(std::make_unique<CAddressEntry>(*ann, false));
            ASSERT_EQ(group->Store(), S_OK);
        }
        fx_.Reload();
    }

    // The comparison is exact, case included, and the pointer still belongs to the list. Tests
    // look an entry up again after a Reload instead of keeping the old pointer.
    CAddressEntry* Find(const std::string& nickname) {
        for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
            if (fx_.list.GetEntry(row)->GetDisplayNickname() == nickname) {
                return fx_.list.GetEntry(row);
            }
        }
        return nullptr;
    }
    // Opens the entry from the store by id, so a check sees what was written and not what the
    // object in the list holds.
    std::unique_ptr<CAddressEntry> Reopened(const CAddressEntry& entry) {
        return fx_.store().OpenEntry(entry.GetEntryId(), true);
    }

    test::ScriptedNotifier notifier_;
    test::StoreFixture fx_;
    platform::EntryId annId_;
};

TEST_F(EntryEdit, ARenamedContactKeepsItsIdMembershipsAndSignatureState) {
    CAddressEntry* ann = Find("ann");
    EXPECT_EQ(RenameContact(*ann, "  Annie ", &fx_.list), EditOutcome::Rewritten);
    fx_.Reload();
    ann = Find("Annie");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetEntryId(), annId_);
    EXPECT_TRUE(ann->IsActive());
    EXPECT_EQ(Find("ann"), nullptr);
    for (const char* name : {"team", "crew"}) {
        auto group = Reopened(*Find(name));
        ASSERT_EQ(group->GetMembers().size(), 1u) << name;
        EXPECT_EQ(group->GetMembers()[0]->GetEntryId(), annId_);
        // The groups were not rewritten by the test, yet their member shows the new name, so a
        // rename has to reach every group that holds the contact.
        EXPECT_EQ(group->GetMembers()[0]->GetDisplayNickname(), "Annie");
    }
}

TEST_F(EntryEdit, ContactRenameRulesTable) {
    struct Case {
        const char* typed;
        EditOutcome outcome;
        const char* stored;  // the nickname on disk afterwards
    } cases[] = {
        {"ann", EditOutcome::Unchanged, "ann"}, {"  ann  ", EditOutcome::Unchanged, "ann"},
        {"Ann", EditOutcome::Rewritten, "Ann"},  // a change of case alone is allowed
        {"BOB", EditOutcome::Duplicate, "Ann"}, {"", EditOutcome::Rewritten, "ann@example.org"},
    };
    // The rows build on each other. After "Ann" has been stored, "BOB" meets bob regardless of
    // case and leaves "Ann" in place; the empty name then falls back to the address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CAddressEntry* ann = nullptr;
        for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
            // Searches by id because the nickname differs from one row to the next.
            if (fx_.list.GetEntry(row)->GetEntryId() == annId_)
                ann = fx_.list.GetEntry(row);
        }
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(RenameContact(*ann, c.typed, &fx_.list), c.outcome);
        EXPECT_EQ(Reopened(*ann)->GetDisplayNickname(), c.stored);
        EXPECT_EQ(ann->GetDisplayNickname(), c.stored);
    }
    EXPECT_TRUE(notifier_.shown.empty());
}

TEST_F(EntryEdit, ARefusedRewriteLeavesTheEntryAsItWas) {
    CAddressEntry* ann = Find("ann");
    auto* group = Find("team");
    // Closing the store makes the following writes fail. Both entries are looked up beforehand,
    // and their objects in memory must keep the old name and members.
    fx_.store().Close();
    EXPECT_EQ(RenameContact(*ann, "Annie", &fx_.list), EditOutcome::Refused);
    EXPECT_EQ(ann->GetDisplayNickname(), "ann");
    std::vector<std::unique_ptr<CAddressEntry>> none;
    EXPECT_EQ(RewriteGroup(*group, "squad", std::move(none), &fx_.list), EditOutcome::Refused);
    EXPECT_EQ(group->GetDisplayNickname(), "team");
    ASSERT_EQ(group->GetMembers().size(), 1u);
    EXPECT_EQ(group->GetMembers()[0]->GetEntryId(), annId_);
}

TEST_F(EntryEdit, AGroupRenamedToATakenNameStaysWhole) {
    CAddressEntry* team = Find("team");
    std::vector<std::unique_ptr<CAddressEntry>> members;
    members.push_back(std::make_unique<CAddressEntry>(*Find("bob"), false));
    // "CREW" collides with the stored crew although the case differs. The new member list must not
    // be written either, so ann is still the only member and not bob.
    EXPECT_EQ(RewriteGroup(*team, "CREW", std::move(members), &fx_.list), EditOutcome::Duplicate);
    auto stored = Reopened(*team);
    EXPECT_EQ(stored->GetDisplayNickname(), "team");
    ASSERT_EQ(stored->GetMembers().size(), 1u);
    EXPECT_EQ(stored->GetMembers()[0]->GetEntryId(), annId_);
}

TEST_F(EntryEdit, AGroupRewriteKeepsItsIdAndTakesTheNewMembers) {
    CAddressEntry* team = Find("team");
    const platform::EntryId id = team->GetEntryId();
    std::vector<std::unique_ptr<CAddressEntry>> same;
    same.push_back(std::make_unique<CAddressEntry>(*Find("ann"), false));
    // Outer blanks are ignored and the members are the same, so there is nothing to write. Next, a
    // change of case in the name and a second member make it a rewrite, with the members kept in
    // the order given.
    EXPECT_EQ(RewriteGroup(*team, " team ", std::move(same), &fx_.list), EditOutcome::Unchanged);
    std::vector<std::unique_ptr<CAddressEntry>> members;
    members.push_back(std::make_unique<CAddressEntry>(*Find("bob"), false));
    members.push_back(std::make_unique<CAddressEntry>(*Find("ann"), false));
    EXPECT_EQ(RewriteGroup(*team, "Team", std::move(members), &fx_.list), EditOutcome::Rewritten);
    auto stored = Reopened(*team);
    EXPECT_EQ(stored->GetEntryId(), id);
    EXPECT_EQ(stored->GetDisplayNickname(), "Team");
    ASSERT_EQ(stored->GetMembers().size(), 2u);
    EXPECT_EQ(stored->GetMembers()[0]->GetDisplayNickname(), "bob");
    // A semicolon separates names in a recipient text, so a group name containing one could not be
    // told from two names.
    EXPECT_EQ(RewriteGroup(*team, "a;b", {}, &fx_.list), EditOutcome::InvalidName);
}

TEST_F(EntryEdit, ANewGroupWithoutMembersCanBeStoredAndASemicolonIsRefused) {
    EditOutcome outcome{};
    auto empty = MakeGroup("nobody", {}, outcome);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Store(), S_OK);
    // A null result means that the group was refused, and the outcome argument carries the reason.
    EXPECT_EQ(MakeGroup("a;b", {}, outcome), nullptr);
    EXPECT_EQ(outcome, EditOutcome::InvalidName);
}

}  // namespace
}  // namespace vantrel
