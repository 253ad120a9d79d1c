// The Updating Signatures walk against the running services stand-in: 120
// contacts in three real batch exchanges, each contact given the status the
// service holds for it and the result on disk after the store is reopened;
// with the service gone, nothing changes and one message is shown.
#include <gtest/gtest.h>

#include <ctime>

#include "addressbook/rules/SignatureUpdateWalk.h"
#include "foundation/settings/Deployment.h"
#include "platform/AsciiText.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/KeyStore.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

// Runs the signature update walk with real lookups over a book of 120 contacts. Selected addresses
// get an identity and a status at the service, then the walk is stepped to its end, and the active
// marks are read back through a newly opened store. The second test points the client at a dead
// port before walking. Client settings, revocation list path and address book store are shared
// state, so they must be in place before the walk starts.
constexpr char kPassPhrase[] = "correct horse battery";

// The program's batch exchange, counting the addresses of each request.
class CountingBatches final : public BatchLookupPort {
public:
    // Notes the size before passing the request on, so a failing exchange is recorded as well.
    Result LookUpBatch(const std::string& identity, const std::vector<std::string>& addresses,
                       std::unique_ptr<KeyLookupAnswer>& answer) override {
        sizes.push_back(static_cast<int>(addresses.size()));
        return real.LookUpBatch(identity, addresses, answer);
    }
    CExchangeBatchLookup real;
    std::vector<int> sizes;
};

class UpdateWalkServices : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        for (int i = 0; i < 120; ++i) {
            // Counting from 1000 gives every nickname four digits, c1000 to c1119, so sorting by
            // name keeps the numeric order.
            ASSERT_NE(fx_.Add("c" + std::to_string(1000 + i), Address(i)), nullptr);
        }
        fx_.Reload();
    }
    void TearDown() override { SetRevocationListPath(""); }

    // The running test's name is part of the address, so tests that use the same service do not
    // meet each other's registrations.
    std::string Address(int i) const {
        // Entries hold their addresses in lower case, so the registered ones are too.
        return AsciiLower("walk" + std::to_string(i) + "." +
                          testing::UnitTest::GetInstance()->current_test_info()->name() +
                          "@example.org");
    }
    void Register(const std::string& address, int status) {
        CNoKeyPublisher publisher;
        std::string path;
        const auto now = static_cast<uint32_t>(std::time(nullptr));
        // The start lies a minute before now, so the identity is already valid when it is used.
        // The lifetime is 365 days in seconds, 31,536,000. The call fills in the path that is
        // registered next.
        ASSERT_EQ(CreateIdentity(address, kPassPhrase, now - 60, 365 * 86400u, publisher, path),
                  S_OK);
        ASSERT_TRUE(test::Services().Register(address, path));
        ASSERT_TRUE(test::Services().SetStatus(address, status));
    }
    std::map<std::string, bool> ActiveOnDisk() {
        // A new store object on the same path replaces the current one, so marks held only in
        // memory are lost. The list is attached to the new store before it is loaded again.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(fx_.store().Path()));
        fx_.store().SetAddressBookPort(&fx_.list);
        fx_.Reload();
        std::map<std::string, bool> active;
        for (int row = 0; row < fx_.list.GetItemCount(); ++row) {
            active[fx_.list.GetEntry(row)->GetEmail()] = fx_.list.GetEntry(row)->IsActive();
        }
        return active;
    }

    test::UseLoopbackPoster poster_;
    test::ScriptedNotifier notifier_;
    test::StoreFixture fx_;
};

TEST_F(UpdateWalkServices, OneHundredTwentyContactsTakeTheirStatusesInThreeExchanges) {
    Register(Address(3), 1);    // usable
    Register(Address(77), 9);   // usable
    Register(Address(110), 2);  // not usable
    CountingBatches batches;
    SignatureUpdateWalk walk(120, kUpdateModeAddressBook, "owner@example.org");
    walk.SetMainList(&fx_.list);
    walk.SetBatchLookup(&batches);
    // Each call does one part of the work and returns false when the walk is over.
    while (walk.Step()) {
    }
    // 120 addresses are split into batches of at most 50: 50 + 50 + 20.
    EXPECT_EQ(batches.sizes, (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(walk.BatchesFailed(), 0);
    EXPECT_TRUE(notifier_.shown.empty());
    const auto active = ActiveOnDisk();
    ASSERT_EQ(active.size(), 120u);
    for (const auto& [address, on] : active) {
        // Contact 110 is registered with a status that is not usable, so it must stay inactive
        // like the contacts the service does not know.
        EXPECT_EQ(on, address == Address(3) || address == Address(77)) << address;
    }
}

TEST_F(UpdateWalkServices, WithTheServiceGoneNothingChangesAndOneMessageIsShown) {
    CAddressEntry* first = fx_.list.GetEntry(0);
    first->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    // Saves one active mark before the walk. It must survive, because a failed lookup says nothing
    // about a contact's status.
    ASSERT_EQ(fx_.store().SetProperties(first, kEntryPropSignatureInfo), S_OK);
    const std::string firstAddress = first->GetEmail();
    ASSERT_TRUE(WriteDeploymentString("ServicePort", "1"));  // nothing listens there
    CountingBatches batches;
    SignatureUpdateWalk walk(120, kUpdateModeAddressBook, "owner@example.org");
    walk.SetMainList(&fx_.list);
    walk.SetBatchLookup(&batches);
    while (walk.Step()) {
    }
    // The walk goes on after a failed batch, so all three fail, but the user is told only once.
    EXPECT_EQ(walk.BatchesFailed(), 3);
    EXPECT_EQ(notifier_.shown.size(), 1u);
    for (const auto& [address, on] : ActiveOnDisk()) {
        EXPECT_EQ(on, address == firstAddress) << address;
    }
}

}  // namespace
}  // namespace vantrel
