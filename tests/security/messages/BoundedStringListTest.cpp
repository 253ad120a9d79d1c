/*
 * Fills a list of fixed capacity and checks that a refused Add leaves the stored strings as they
 * were.
 */
#include <gtest/gtest.h>

#include "security/messages/BoundedStringList.h"

namespace vantrel {
namespace {

TEST(BoundedStringList, FullListRefusesAndStaysUnchanged) {
    CBoundedStringList list(2);
    EXPECT_EQ(list.Add("a@example.org"), S_OK);
    // The refused null takes no place: the empty string after it is still accepted as the second
    // of two.
    EXPECT_EQ(list.Add(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(list.Add(""), S_OK);
    EXPECT_EQ(list.Add("c@example.org"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(*list.GetAt(0), "a@example.org");
    EXPECT_EQ(*list.GetAt(1), "");
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    CBoundedStringList none(0);
    EXPECT_EQ(none.Add("x"), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vantrel
