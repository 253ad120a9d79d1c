// Every seam is installed the same way: its setter returns what was there, and
// the test guard puts that back when its scope ends, in the reverse order of
// nested guards, whatever the seam holds (a pointer, an owned object, a
// function).
#include <gtest/gtest.h>

#include "app/model/AddressBookStore.h"
#include "app/seams/Notifier.h"
#include "security/exchange/ServicePoster.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/ScriptedNotifier.h"

namespace vantrel {
namespace {

TEST(SeamInstall, NestedGuardsPutBackWhatWasThere) {
    Notifier* const program = &GetNotifier();
    {
        test::ScriptedNotifier outer;
        EXPECT_EQ(&GetNotifier(), &outer);
        {
            test::ScriptedNotifier inner;
            EXPECT_EQ(&GetNotifier(), &inner);
        }
        EXPECT_EQ(&GetNotifier(), &outer);
    }
    EXPECT_EQ(&GetNotifier(), program);
}

TEST(SeamInstall, AnOwnedSeamComesBackToItsOwner) {
    auto mine = std::make_unique<CAddressBookStore>();
    CAddressBookStore* const raw = mine.get();
    CAddressBookStore* const before = GetAddressBookStore();
    {
        test::ScopedSeam store(SetAddressBookStore, std::move(mine));
        EXPECT_EQ(GetAddressBookStore(), raw);
    }
    EXPECT_EQ(GetAddressBookStore(), before);
}

TEST(SeamInstall, AFunctionSeamIsRestoredAndEmptyMeansTheDefault) {
    ASSERT_FALSE(GetServicePosterFactory());
    int made = 0;
    {
        test::ScopedSeam poster(SetServicePosterFactory,
                                [&made]() -> std::unique_ptr<IServicePoster> {
                                    ++made;
                                    return nullptr;
                                });
        EXPECT_FALSE(poster.Previous());
        EXPECT_EQ(MakeServicePoster(), nullptr);
        EXPECT_EQ(made, 1);
    }
    EXPECT_FALSE(GetServicePosterFactory());
    // The default again: a poster over the HTTP client.
    EXPECT_NE(MakeServicePoster(), nullptr);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace vantrel
