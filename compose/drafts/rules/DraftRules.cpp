/*
 * Turns plain values into the drafts list's sort key, the delete question's subject and the
 * command states; the functions share no state and can be called in any order.
 */
#include "compose/drafts/rules/DraftRules.h"

#include "foundation/ui/markup/rules/Markup.h"

namespace vantrel {

std::string DraftDateSortKey(time_t savedTime) {
    struct tm local {};
    if (localtime_r(&savedTime, &local) == nullptr) {
        return {};
    }
    char key[32] = {};
    // Zero means the text did not fit, in which case the buffer's content is undefined and must
    // not be returned.
    if (std::strftime(key, sizeof key, "%Y%m%d%H%M%S", &local) == 0) {
        return {};
    }
    return key;
}

std::string DraftQuestionSubject(std::string_view subject, size_t maxCharacters) {
    size_t characters = 0;
    size_t end = 0;
    for (; end < subject.size(); ++end) {
        const auto byte = static_cast<unsigned char>(subject[end]);
        // A byte that is no continuation byte starts the next character.
        if ((byte & 0xC0) != 0x80) {
            if (characters == maxCharacters) {
                break;
            }
            ++characters;
        }
    }
    // Escaping comes after the cut, so no escape sequence is split or counted. With a limit of 2,
    // "aéb" stops at the b and gives "aé", 3 bytes.
    return EscapeMarkup(subject.substr(0, end));
}

DraftCommandState DraftCommandsFor(int rowCount, int selectedCount) {
    DraftCommandState state;
    state.buttons = rowCount > 0 && selectedCount > 0;
    state.update = rowCount > 0;
    state.openMenu = selectedCount == 1;
    state.sendDelete = selectedCount > 0;
    return state;
}

}  // namespace vantrel
