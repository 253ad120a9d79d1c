// The Lookup dialog's append rule.
#include <gtest/gtest.h>

#include "addressbook/rules/LookupAppend.h"
#include "app/model/AddressEntry.h"

namespace vantrel {
namespace {

// Checks how a name joins a recipient text and which name an entry contributes.
TEST(LookupAppend, SeparatesEntriesWithASemicolonAndOneBlank) {
    struct Case {
        const char* text;
        const char* name;
        const char* result;
    } cases[] = {
        {"", "ann", "ann"},
        {"bob", "ann", "bob; ann"},
        {"bob;", "ann", "bob; ann"},
        {"bob;   ", "ann", "bob; ann"},
        {"bob  ", "ann  ", "bob; ann"},
        {"   ", "ann", "ann"},
        {"bob; carl", "ann", "bob; carl; ann"},
    };
    // Blanks at the end of both parts are dropped before joining, so "bob  " and "ann  " give
    // "bob; ann". A semicolon already at the end is not doubled, and a text of blanks alone counts
    // as empty.
    for (const Case& c : cases) {
        std::string text = c.text;
        AppendRecipientName(text, c.name);
        EXPECT_EQ(text, c.result) << "'" << c.text << "' + '" << c.name << "'";
    }
}

TEST(LookupAppend, AnEntryGoesInByNicknameOrByEmailWithoutOne) {
    // The nickname wins over the address, without its trailing blanks.
    EXPECT_EQ(RecipientNameOf(CAddressEntry("Ann Lee  ", "ann@example.org", kEntryTypeContact)),
              "Ann Lee");
    EXPECT_EQ(RecipientNameOf(CAddressEntry("", "ann@example.org", kEntryTypeContact)),
              "ann@example.org");
}

}  // namespace
}  // namespace vantrel
