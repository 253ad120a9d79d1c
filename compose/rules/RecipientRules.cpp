/*
 * Edits and measures a recipient list held as UTF-16 text, working only on the values passed in.
 * SelectRecipientAt widens a click to a whole recipient, TypeOverRecipient replaces such a
 * selection with one character, and TidyAfterDelete cleans the end where the caret stands.
 * RecipientWordBreak answers word-break queries through the small helpers at the top. Positions
 * outside the text are tolerated, and a selection may be given with its ends in either order.
 */
#include "compose/rules/RecipientRules.h"

#include <algorithm>

namespace vantrel {

namespace {

int Length(std::u16string_view text) {
    return static_cast<int>(text.size());
}

// In "a; b" the ";" at 1 is no break but the space at 2 is, so a "; " pair splits words once.
bool IsBreak(std::u16string_view text, int i) {
    if (text[i] == u' ') {
        return true;
    }
    return text[i] == u';' && (i + 1 >= Length(text) || text[i + 1] != u' ');
}

bool IsSeparator(char16_t ch) {
    return ch == u' ' || ch == u';';
}

// The index after a break at `i`, unless the break is the last character.
int After(std::u16string_view text, int i) {
    // For "ab;" a break at 2 gives 2, not 3.
    return i == Length(text) - 1 ? i : i + 1;
}

}  // namespace

// In "Ann; Bob; Cy" the selection [4, 9) covers " Bob;". Typing x gives "Ann; x; Cy" with the
// caret at 6: the space and the ";" swallowed with the selection are put back.
RecipientEditText TypeOverRecipient(std::u16string_view text, int selStart, int selEnd,
                                    char16_t typed) {
    const int length = Length(text);
    const int from = std::clamp(std::min(selStart, selEnd), 0, length);
    const int to = std::clamp(std::max(selStart, selEnd), 0, length);
    std::u16string result(text.substr(0, from));
    int caret = from;
    if (from > 0) {
        result += u' ';
        ++caret;
    }
    result += typed;
    ++caret;
    if (to < length) {
        result += u';';
    }
    result += text.substr(to);
    return {result, caret, caret};
}

std::optional<RecipientEditText> SelectRecipientAt(std::u16string_view text, int selStart,
                                                   int selEnd) {
    const int length = Length(text);
    const int from = std::clamp(std::min(selStart, selEnd), 0, length);
    const int to = std::clamp(std::max(selStart, selEnd), 0, length);
    if (from == to) {
        // The tests for both ends come first, as they keep text[from - 1] and text[from] inside
        // the text.
        if (from == 0 || from == length || text[from - 1] == u';' || text[from] == u';') {
            return std::nullopt;
        }
    }
    int start = from;
    while (start > 0 && text[start - 1] != u';') {
        --start;
    }
    // A selection that already ends just after a ";" keeps that end.
    int end = from == to ? from : to - 1;
    while (end < length && text[end] != u';') {
        ++end;
    }
    // Takes in the closing ";", which the last recipient may not have.
    if (end < length) {
        ++end;
    }
    return RecipientEditText{std::u16string(text), start, end};
}

std::optional<RecipientEditText> TidyAfterDelete(std::u16string_view text, int caret) {
    const int length = Length(text);
    // The last character must itself be ";", so "Ann;;" becomes "Ann" with the caret at 3, while
    // "Ann; " is left as it is.
    if (length > 0 && caret >= length && text.back() == u';') {
        std::u16string result(text);
        while (!result.empty() && result.back() == u';') {
            result.pop_back();
        }
        const int at = Length(result);
        return RecipientEditText{result, at, at};
    }
    if (length > 0 && caret <= 0 && text.front() == u' ') {
        const auto first = text.find_first_not_of(u' ');
        // A text of nothing but spaces has no first other character and becomes empty.
        std::u16string result(first == std::u16string_view::npos ? std::u16string_view()
                                                                 : text.substr(first));
        return RecipientEditText{result, 0, 0};
    }
    return std::nullopt;
}

int RecipientWordBreak(std::u16string_view text, int position, WordBreakCode code) {
    const int length = Length(text);
    const int pos = std::clamp(position, 0, length);
    switch (code) {
        case WordBreakCode::IsDelimiter:
            return pos < length && text[pos] == u' ' ? 1 : 0;
        case WordBreakCode::Left:
            for (int i = pos - 1; i >= 0; --i) {
                if (IsBreak(text, i)) {
                    return After(text, i);
                }
            }
            return 0;
        case WordBreakCode::Right: {
            int i = pos;
            // At position 0 nothing is skipped and the first break is the answer: 4 in "Ann; Bob".
            // From position 1 the rest of that word and its separators are passed first, which
            // gives 8.
            if (i > 0) {
                while (i < length && !IsBreak(text, i)) {
                    ++i;
                }
                while (i < length && IsSeparator(text[i])) {
                    ++i;
                }
            }
            for (; i < length; ++i) {
                if (IsBreak(text, i)) {
                    return i;
                }
            }
            return length;
        }
        case WordBreakCode::MoveWordLeft: {
            int i = pos - 1;
            // Separators are passed before the word, so from 5 in "Ann; Bob" the move goes to 0
            // and from 8 it goes to 5.
            while (i >= 0 && IsSeparator(text[i])) {
                --i;
            }
            while (i >= 0 && !IsBreak(text, i)) {
                --i;
            }
            return i < 0 ? 0 : After(text, i);
        }
        case WordBreakCode::MoveWordRight: {
            int i = pos;
            while (i < length && !IsBreak(text, i)) {
                ++i;
            }
            while (i < length && IsSeparator(text[i])) {
                ++i;
            }
            return i;
        }
        case WordBreakCode::LeftBreak:
            // Only a ";" met before any space counts; a space ends the search and gives 0.
            for (int i = pos - 1; i >= 0 && text[i] != u' '; --i) {
                if (text[i] == u';') {
                    return i + 1;
                }
            }
            return 0;
        case WordBreakCode::RightBreak:
            for (int i = pos; i < length && text[i] != u' '; ++i) {
                if (text[i] == u';') {
                    return i;
                }
            }
            return length;
        case WordBreakCode::Classify:
            break;
    }
    return 0;
}

}  // namespace vantrel
