// The rules of the To and Cc edits, apart from any window. The text is a
// list of recipients separated by ";" (usually "; "); positions are indexes
// into the UTF-16 text, as the edit counts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The three switches of the recipient edit; every use turns all three on.
struct RecipientEditSwitches {
    // Space over a selection deletes the selected recipient.
    bool spaceDeletes = true;
    // A click selects the whole recipient under the caret; Delete tidies
    // separators left at the ends.
    bool clickSelects = true;
    // Typing over a selection puts the separators back around the new text.
    bool typeRestores = true;
};

// The text and where its caret and selection stand after a rule ran.
struct RecipientEditText {
    std::u16string text;
    int selStart = 0;
    int selEnd = 0;  // the caret; equal to selStart without a selection
    bool operator==(const RecipientEditText&) const = default;
};

// A character typed over the selection [selStart, selEnd) (not empty): the
// character replaces it; then ";" follows it unless it ends the text, and a
// space goes before it unless it starts the text. The caret stands after it.
RecipientEditText TypeOverRecipient(std::u16string_view text, int selStart, int selEnd,
                                    char16_t typed);

// A click left the caret or selection at [selStart, selEnd): the whole
// recipient around it, from just after the previous ";" (or the start) to
// just after the next ";" (or the end); nothing when the caret stands on a
// separator or at either end without a selection.
std::optional<RecipientEditText> SelectRecipientAt(std::u16string_view text, int selStart,
                                                   int selEnd);

// Delete was released with the caret at `caret`: trailing ";" at the end or
// leading spaces at the start are taken off; nothing when neither applies.
std::optional<RecipientEditText> TidyAfterDelete(std::u16string_view text, int caret);

// The word-break codes of the edit control.
enum class WordBreakCode {
    Left = 0,
    Right = 1,
    IsDelimiter = 2,
    Classify = 3,
    MoveWordLeft = 4,
    MoveWordRight = 5,
    LeftBreak = 6,
    RightBreak = 7,
};

// The recipient word-break procedure: words are split at spaces and at a
// ";" not followed by a space. Gives the break index for `code` (for
// IsDelimiter 1 or 0); unknown codes give 0. Positions outside the text are
// clamped to it.
int RecipientWordBreak(std::u16string_view text, int position, WordBreakCode code);

}  // namespace vantrel
