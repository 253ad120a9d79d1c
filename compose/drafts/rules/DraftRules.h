// What the drafts view decides without a window: the order of the date
// column, the subject shown in the delete question, and which commands a
// list state allows. No Qt.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace vantrel {

// The sort key of a draft saved at `savedTime` (seconds since 1970): the
// local date and time as "YYYYMMDDhhmmss", so the column orders by year,
// then month, then day (and the time within a day), whatever the text
// shown for the date looks like. Empty when the time cannot be converted.
std::string DraftDateSortKey(time_t savedTime);

// The first `maxCharacters` characters of `subject`, cut after a whole UTF-8
// character (never inside one), escaped for markup.
std::string DraftQuestionSubject(std::string_view subject, size_t maxCharacters = 30);

// The commands of the view a list state allows.
struct DraftCommandState {
    bool buttons = false;     // Open Draft, Send Selected and Delete Selected buttons
    bool update = false;      // Update (button and menu)
    bool openMenu = false;    // the menu's Open Draft
    bool sendDelete = false;  // the menu's Send and Delete
};
DraftCommandState DraftCommandsFor(int rowCount, int selectedCount);

}  // namespace vantrel
