// The address lists' column table for odd and even column counts.
#include <gtest/gtest.h>

#include "addressbook/rules/AddressListLayout.h"

namespace vantrel {
namespace {

// Runs pairs of column count and column index through the three layout functions and compares the
// width, title and image flag of each.
struct ColumnCase {
    int columns;
    int column;
    int width;
    const char* title;
    bool image;
};

TEST(AddressListLayout, WidthsTitlesAndImageColumnFollowTheColumnCountsParity) {
    // An odd count starts with Status and an even one with Nickname, so column 1 of 4 is Email
    // Address with width 250. A column without a title of its own gives back the text passed in,
    // as column 3 of 3 does.
    const ColumnCase cases[] = {
        {3, 0, 120, "Status", true},         {3, 1, 150, "Nickname", false},
        {3, 2, 250, "Email Address", false}, {3, 3, 15, "(previous)", false},
        {2, 0, 150, "Nickname", false},      {2, 1, 250, "Email Address", false},
        {2, 2, 250, "(previous)", false},    {2, 5, 15, "(previous)", false},
        {5, 0, 120, "Status", true},         {4, 1, 250, "Email Address", false},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, column " << c.column);
        EXPECT_EQ(AddressListColumnWidth(c.columns, c.column), c.width);
        EXPECT_EQ(AddressListColumnTitle(c.columns, c.column, "(previous)"), c.title);
        EXPECT_EQ(AddressListIsImageColumn(c.columns, c.column), c.image);
    }
}

}  // namespace
}  // namespace vantrel
