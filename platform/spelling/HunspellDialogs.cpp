// The interactive check and the logic of the four spelling dialogs.
#include <algorithm>
#include <map>

#include "platform/spelling/HunspellEngine.h"
#include "platform/spelling/SpellDialogIds.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {

using namespace spellids;

namespace {

// Descriptions and patterns alternate, separated by bars, so a new file type needs both parts.
constexpr const char* kLexiconFilter =
    "Lexicon files (*.tlx)|*.tlx|Text files (*.txt)|*.txt|All files|*|";

// The actions of the "Dictionaries" action list, in order.
struct ActionRow {
    // The code handed to SSCE_AddToLex and compared with LexiconEntry::action. A row's place in
    // kActions is also its row in the dialog's action list, so the order ties the two together;
    // EditLexAddWordBtn and EditLexWordSelChange both count on exactly four rows.
    char action;
    const char* text;
};
constexpr ActionRow kActions[] = {
    {kLexIgnore, "Ignore (skip)"},
    {kLexExclude, "Exclude (always report)"},
    {kLexAutoChange, "Auto change (to other word)"},
    {kLexChange, "Change (suggest other word)"},
};

std::string FileNameOf(const std::filesystem::path& path) {
    return path.filename().string();
}

// Lets the dialog's window ask for a file name. The request lives on this stack frame and travels
// as an integer, so the receiver has to fill it in before the message returns. An answer of 0
// leaves `path` untouched; an empty name sets it to empty and also counts as no choice.
bool AskFile(SpellDialogWindow* dialog, bool save, std::string& path, const std::string& title,
             const std::string& initial = {}) {
    SpellFileRequest request;
    request.file = initial;
    request.defaultExtension = "tlx";
    request.filter = kLexiconFilter;
    request.filterIndex = 1;
    request.title = title;
    if (dialog->SendSpellMessage(save ? kSpellSaveFileRequest : kSpellOpenFileRequest,
                                 reinterpret_cast<intptr_t>(&request)) == 0) {
        return false;
    }
    path = request.file;
    return !path.empty();
}

}  // namespace

// The state of one interactive check. It is a local variable of SSCE_InitCheckBlock, reached by
// the button handlers through m_session, so nothing may keep a pointer to it after that call
// returns. `text` has to stay identical to the checked part of the control, because offsets into
// it are turned into control positions.
struct HunspellEngine::CheckSession {
    SpellCheckTarget* control = nullptr;
    SpellDialogWindow* dialog = nullptr;
    // Control position of text[0]. With base 10, a word starting at offset 4 of `text` is selected
    // at 14 in the control.
    int base = 0;
    std::u16string text;
    size_t cursor = 0;  // where the search for the next problem starts
    WordSpan word;
    std::string wordText;
    int16_t result = 0;
    std::string replacement;
    // True when the text typed above the list is to be used instead of the chosen suggestion.
    bool edited = false;
    // Word to replacement, filled by Change All. The key is the exact spelling, and the map ends
    // with the session.
    std::map<std::string, std::string> changeAll;
    // The last word passed, the offset just behind it and whether there is one; NextProblem needs
    // these to notice a doubled word.
    std::u16string previousWord;
    size_t previousEnd = 0;
    bool havePrevious = false;
    // One user or automatic action that Undo can take back. An Ignore step needs just its offset,
    // a Change step both texts, and a Lexicon step the lexicon id and the word to remove again.
    struct Step {
        enum Kind { Ignore, Change, Lexicon } kind = Ignore;
        size_t offset = 0;
        std::u16string before;  // the word before a change
        std::u16string after;   // and after
        int16_t lexId = -1;
        std::string lexWord;
    };
    std::vector<Step> steps;
};

// Runs a whole check, dialog included. Returns -1 for a null control or while another check is
// running, and 0 otherwise, whether or not a problem turned up. The session dies with this call,
// so the message that shows the dialog must not return before the dialog has ended.
int16_t HunspellEngine::SSCE_InitCheckBlock(void*, SpellCheckTarget* control, bool selectionOnly) {
    if (control == nullptr || m_session != nullptr) {
        return -1;
    }
    LoadSettings();
    int start = 0;
    int end = 0;
    control->GetSelection(start, end);
    if (start > end)
        std::swap(start, end);
    // An empty selection counts as none: with start and end both 5, the range becomes 0 to the
    // text length.
    if (!selectionOnly || start == end) {
        start = 0;
        end = control->TextLength();
    }
    CheckSession session;
    session.control = control;
    session.base = start;
    // The session works on UTF-16 while the control hands out UTF-8. Offsets into this text are
    // added to `base` unchanged, so the control's positions have to count UTF-16 units as well.
    session.text = Utf8ToUtf16(control->TextRange(start, end));
    m_statChecked = 0;
    m_statChanged = 0;
    m_statErrors = 0;
    // Counts the words up front, on the text as it was before any change; later replacements do
    // not alter this number.
    for (WordSpan w = NextWord(session.text, 0); w.start >= 0;
         w = NextWord(session.text, w.start + w.length)) {
        ++m_statChecked;
    }
    // Set before the dialog is shown, since its handlers find the session through this pointer,
    // and cleared afterwards so that a new check can start. NextProblem may already make automatic
    // changes here, so the control's text can change even when no dialog appears.
    m_session = &session;
    if (NextProblem(session)) {
        control->SetSelection(session.base + session.word.start,
                              session.base + session.word.start + session.word.length);
        control->SendSpellMessage(kSpellShowCheckDialog, reinterpret_cast<intptr_t>(&session));
    }
    m_session = nullptr;
    return 0;
}

// Walks on from s.cursor until a word needs the user's decision; false means the end of the text.
// On true, the word, its result and its replacement are in the session, but the cursor still
// stands before the word: the button handlers move it on, or the same word would be found again.
bool HunspellEngine::NextProblem(CheckSession& s) {
    while (true) {
        WordSpan span = NextWord(s.text, static_cast<int>(s.cursor));
        if (span.start < 0) {
            return false;
        }
        span = WithoutFinalStops(s.text, span);
        // This view points into s.text and is dead once ChangeCurrent replaces part of that text,
        // which is why the automatic change below goes straight to the next round.
        std::u16string_view wide(s.text.data() + span.start, static_cast<size_t>(span.length));
        std::string word = Utf16ToUtf8(wide);
        s.word = span;
        s.wordText = word;
        s.edited = false;
        // A word the control calls a link is neither looked up nor changed by the Change All map,
        // but it still takes part in the doubled-word test.
        bool link = s.control->SendSpellMessage(kSpellIsLink, s.base + span.start) != 0;
        std::string replacement;
        int16_t result = link ? 0 : SSCE_CheckWord(1, word, replacement);
        // An earlier Change All wins over what the dictionaries say about the word.
        auto all = s.changeAll.find(word);
        if (!link && all != s.changeAll.end()) {
            result = SSCE_AUTO_CHANGE;
            replacement = all->second;
        }
        // Looks for a doubled word just when nothing else is wrong with it. The comparison is
        // exact, so "The the" does not count as doubled.
        if (result == 0 && (m_options & kOptReportDoubled) && s.havePrevious &&
            s.previousWord == wide) {
            // Nothing but spaces and tabs may lie between the two words: "the the" is reported,
            // while "the, the" and a pair split by a line break are not.
            bool spaces = true;
            for (size_t i = s.previousEnd; i < static_cast<size_t>(span.start); ++i) {
                if (s.text[i] != ' ' && s.text[i] != '\t')
                    spaces = false;
            }
            if (spaces)
                result = SSCE_DOUBLED_WORD;
        }
        // Changed without asking. ChangeCurrent puts the cursor behind the new text, so a
        // replacement that would itself be reported is not looked at again and the loop cannot get
        // stuck on it.
        if (result == SSCE_AUTO_CHANGE) {
            s.replacement = replacement;
            ChangeCurrent(nullptr, s, false);
            continue;
        }
        if (result > 0) {
            ++m_statErrors;
            s.result = result;
            s.replacement = replacement;
            return true;
        }
        // The word passed. It becomes the one the next word is compared with, and the search goes
        // on right behind it.
        s.previousWord.assign(wide);
        s.previousEnd = static_cast<size_t>(span.start + span.length);
        s.havePrevious = true;
        s.cursor = s.previousEnd;
    }
}

// Fills the dialog for the problem NextProblem has just left in the session and selects the word
// in the control. The result is a set of bits tested in a fixed order, so a doubled word gets its
// own label whatever other bits are set.
void HunspellEngine::ShowProblem(SpellDialogWindow* dialog, CheckSession& s) {
    const char* label = "Not in Dictionary:";
    if (s.result & SSCE_DOUBLED_WORD)
        label = "Doubled Word:";
    else if (s.result & SSCE_UNCAPPED)
        label = "Capitalization:";
    else if (s.result & (SSCE_CONDITIONAL_CHANGE | SSCE_EXCLUDED))
        label = "Consider Changing:";
    dialog->SetItemText(kConsiderLabel, label);
    dialog->SetItemText(kProblemWord, s.wordText);
    dialog->ResetList(kSuggestions);
    if (!(s.result & SSCE_DOUBLED_WORD)) {
        std::vector<SpellSuggestion> suggestions;
        // A replacement that came with the check result goes to the top and is therefore the one
        // preselected below. Suggestions with the same text are then left out, so it is not listed
        // twice.
        if (!s.replacement.empty())
            suggestions.push_back({s.replacement, 100});
        std::vector<SpellSuggestion> more;
        SSCE_Suggest(1, s.wordText, SSCE_GetMinSuggestDepth(), more, 16);
        for (auto& m : more) {
            if (std::none_of(suggestions.begin(), suggestions.end(),
                             [&](const SpellSuggestion& x) { return x.text == m.text; })) {
                suggestions.push_back(m);
            }
        }
        for (const auto& suggestion : suggestions) {
            dialog->AddListItem(kSuggestions, suggestion.text);
        }
        if (!suggestions.empty()) {
            dialog->SetListSelection(kSuggestions, 0);
        } else {
            // This text is a placeholder, not a word. ChosenReplacement and UpdateSpellingDlg
            // compare against the same literal, so it has to be changed in every place at once.
            dialog->AddListItem(kSuggestions, "(no suggestions)");
        }
        dialog->EnableItem(kSuggestions, !suggestions.empty());
    }
    // Reset after the fields are filled, so each problem starts with the list's choice in force
    // and not with typed text.
    s.edited = false;
    dialog->EnableItem(kUndo, !s.steps.empty());
    s.control->SetSelection(s.base + s.word.start, s.base + s.word.start + s.word.length);
    dialog->FocusItem(kChange);
}

void HunspellEngine::FinishCheck(SpellDialogWindow* dialog, CheckSession&, intptr_t result) {
    dialog->SendSpellMessage(kSpellEndDialog, result);
}

// Replaces the current word by the replacement (s.replacement), in the
// session's text and in the control.
void HunspellEngine::ChangeCurrent(SpellDialogWindow*, CheckSession& s, bool all) {
    std::u16string after = Utf8ToUtf16(s.replacement);
    size_t offset = static_cast<size_t>(s.word.start);
    size_t length = static_cast<size_t>(s.word.length);
    // A doubled word changed to nothing goes with the space before it.
    if (after.empty()) {
        // Applies to an empty replacement. In "the the cat" the second word has offset 3 after
        // this loop instead of 4 and length 4 instead of 3, which leaves "the cat" with one space.
        while (offset > 0 && (s.text[offset - 1] == ' ' || s.text[offset - 1] == '\t')) {
            --offset;
            ++length;
        }
    }
    SpellRange range{s.base + static_cast<int32_t>(offset), static_cast<int32_t>(length)};
    // Sent before the text is replaced, while the range still covers the old word in the control.
    s.control->SendSpellMessage(all ? kSpellChangedAll : kSpellChanged,
                                reinterpret_cast<intptr_t>(&range));
    s.control->SendSpellMessage(kSpellOwnChange, 0);
    s.control->SetSelection(range.position, range.position + range.length);
    s.control->ReplaceSelection(s.replacement);
    CheckSession::Step step;
    step.kind = CheckSession::Step::Change;
    step.offset = offset;
    // Includes the blanks taken along above, so Undo puts them back together with the word.
    step.before = s.text.substr(offset, length);
    step.after = after;
    s.steps.push_back(step);
    // The same edit as in the control. Without it the positions of later words would be off by the
    // difference in length.
    s.text.replace(offset, length, after);
    ++m_statChanged;
    // The new text now counts as the word before the cursor, so typing in a correction equal to
    // the next word makes that one a doubled word. An empty replacement leaves nothing to compare
    // with.
    s.previousWord = after;
    s.previousEnd = offset + after.size();
    s.havePrevious = !after.empty();
    s.cursor = offset + after.size();
}

// `data` is the session sent along with kSpellShowCheckDialog. Storing the dialog in it is what
// makes the button handlers work, as SessionOf compares against it. SpellingDictionariesBtn calls
// this again to refresh the open dialog.
void HunspellEngine::InitSpellingDialog(SpellDialogWindow* dialog, void* data) {
    auto* s = static_cast<CheckSession*>(data);
    if (dialog == nullptr || s == nullptr) {
        return;
    }
    s->dialog = dialog;
    dialog->ResetList(kAddWordsTo);
    std::string selected = SSCE_GetSelUserLexFile();
    // Stays 0 when no file matches the selected lexicon, so the first one is then chosen.
    int index = 0;
    int i = 0;
    for (const auto& file : UserLexiconFiles()) {
        dialog->AddListItem(kAddWordsTo, FileNameOf(file));
        if (file.string() == selected)
            index = i;
        ++i;
    }
    if (i > 0)
        dialog->SetListSelection(kAddWordsTo, index);
    ShowProblem(dialog, *s);
}

namespace {

// Null when no check runs or when the dialog belongs to something else; the handlers then do
// nothing.
HunspellEngine::CheckSession* SessionOf(HunspellEngine::CheckSession* current,
                                        SpellDialogWindow* d) {
    return current != nullptr && current->dialog == d ? current : nullptr;
}

}  // namespace

// Declares `s` in the calling method and leaves that method when there is no session. It fits void
// methods with a parameter named `dialog`, and the semicolon after its use completes the return.
#define SESSION_OR_RETURN()                         \
    CheckSession* s = SessionOf(m_session, dialog); \
    if (s == nullptr)                               \
    return

void HunspellEngine::SpellingIgnoreBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    SpellRange range{s->base + s->word.start, s->word.length};
    s->control->SendSpellMessage(kSpellIgnore, reinterpret_cast<intptr_t>(&range));
    // The kind stays at its default, Ignore, so undoing this step just goes back to the word.
    CheckSession::Step step;
    step.offset = static_cast<size_t>(s->word.start);
    s->steps.push_back(step);
    // An ignored word still counts as the previous one, so the same word right after it can be
    // reported as doubled once it passes the other tests.
    s->previousWord =
        s->text.substr(static_cast<size_t>(s->word.start), static_cast<size_t>(s->word.length));
    s->previousEnd = static_cast<size_t>(s->word.start + s->word.length);
    s->havePrevious = true;
    s->cursor = s->previousEnd;
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

void HunspellEngine::SpellingIgnoreAllBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    // The word goes into lexicon 0, and the step records that id so that Undo can take it out
    // again.
    SSCE_AddToLex(1, 0, s->wordText, kLexIgnore, "");
    CheckSession::Step step;
    step.kind = CheckSession::Step::Lexicon;
    step.offset = static_cast<size_t>(s->word.start);
    step.lexId = 0;
    step.lexWord = s->wordText;
    s->steps.push_back(step);
    SpellRange range{s->base + s->word.start, s->word.length};
    s->control->SendSpellMessage(kSpellIgnoreAll, reinterpret_cast<intptr_t>(&range));
    s->cursor = static_cast<size_t>(s->word.start + s->word.length);
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

void HunspellEngine::SpellingAddBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    // The list was filled from UserLexiconFiles in this order, so a row number is an index into
    // it. Without a valid row the selected user lexicon is used.
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    int index = dialog->ListSelection(kAddWordsTo);
    std::string file = index >= 0 && static_cast<size_t>(index) < files.size()
                           ? files[static_cast<size_t>(index)].string()
                           : SSCE_GetSelUserLexFile();
    int16_t lexId = SSCE_GetLexId(file);
    // The text in the field is what gets added, so a word corrected by typing is stored in its
    // corrected form. The text being checked is not changed by this.
    std::string word = dialog->GetItemText(kProblemWord);
    if (word.empty())
        word = s->wordText;
    // The failure bit is tested first, so a bad id never reaches SSCE_AddToLex. On failure the
    // session stays at this word and the user can choose something else.
    if ((lexId & kSpellIdFailed) || SSCE_AddToLex(1, lexId, word, kLexIgnore, "") != 0) {
        dialog->ShowMessage("Check Spelling", "The word could not be added to the dictionary.");
        return;
    }
    CheckSession::Step step;
    step.kind = CheckSession::Step::Lexicon;
    step.offset = static_cast<size_t>(s->word.start);
    step.lexId = lexId;
    step.lexWord = word;
    s->steps.push_back(step);
    SpellRange range{s->base + s->word.start, s->word.length};
    s->control->SendSpellMessage(kSpellIgnoreAll, reinterpret_cast<intptr_t>(&range));
    s->cursor = static_cast<size_t>(s->word.start + s->word.length);
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

namespace {

// Picks the text that Change and Change All use: the chosen suggestion, unless the user has edited
// the word or the list has no real entry, and otherwise the text of the field.
std::string ChosenReplacement(SpellDialogWindow* dialog, bool edited) {
    if (!edited) {
        int index = dialog->ListSelection(kSuggestions);
        if (index >= 0) {
            std::string text = dialog->ListItemText(kSuggestions, index);
            if (text != "(no suggestions)")
                return text;
        }
    }
    return dialog->GetItemText(kProblemWord);
}

}  // namespace

void HunspellEngine::SpellingChangeBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    std::string replacement = ChosenReplacement(dialog, s->edited);
    // The default for a doubled word is to delete it, which ChangeCurrent does for an empty
    // replacement. Text typed by the user takes precedence.
    if (s->result & SSCE_DOUBLED_WORD) {
        replacement = s->edited ? dialog->GetItemText(kProblemWord) : std::string();
    }
    // Nothing would change, so the word is treated as ignored and neither a Change step nor a
    // changed word is counted.
    if (replacement == s->wordText) {
        SpellingIgnoreBtn(dialog);
        return;
    }
    s->replacement = replacement;
    ChangeCurrent(dialog, *s, false);
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

void HunspellEngine::SpellingChangeAllBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    std::string replacement = ChosenReplacement(dialog, s->edited);
    // A doubled word is handled once by SpellingChangeBtn: an entry in the map would make
    // NextProblem change every later occurrence, including those that stand alone.
    if ((s->result & SSCE_DOUBLED_WORD) || replacement == s->wordText) {
        SpellingChangeBtn(dialog);
        return;
    }
    // Later occurrences are changed by NextProblem when it reaches them; those already passed stay
    // as they are.
    s->changeAll[s->wordText] = replacement;
    s->replacement = replacement;
    ChangeCurrent(dialog, *s, true);
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

void HunspellEngine::SpellingSuggestBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    std::string word = dialog->GetItemText(kProblemWord);
    std::vector<SpellSuggestion> suggestions;
    // Looks up the text in the field, not the word of the session, with a fixed depth of 3 where
    // ShowProblem uses the configured minimum.
    SSCE_Suggest(1, word, 3, suggestions, 16);
    dialog->ResetList(kSuggestions);
    for (const auto& suggestion : suggestions)
        dialog->AddListItem(kSuggestions, suggestion.text);
    if (suggestions.empty())
        dialog->AddListItem(kSuggestions, "(no suggestions)");
    dialog->EnableItem(kSuggestions, !suggestions.empty());
    // Makes Change use the field's text for now, since this new list has no row chosen; picking a
    // row clears the flag in UpdateSpellingDlg.
    s->edited = true;
}

// Takes back the last step and searches again from its place. Steps come off in reverse order, so
// the text is as it was right after the step and the stored offset still fits.
void HunspellEngine::SpellingUndoBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    if (s->steps.empty())
        return;
    CheckSession::Step step = s->steps.back();
    s->steps.pop_back();
    if (step.kind == CheckSession::Step::Change) {
        // Covers the new text, which is now in the control. After a deletion its length is 0, and
        // the replacement below becomes a plain insertion of the old text.
        SpellRange range{s->base + static_cast<int32_t>(step.offset),
                         static_cast<int32_t>(step.after.size())};
        s->control->SendSpellMessage(kSpellChanged, reinterpret_cast<intptr_t>(&range));
        s->control->SendSpellMessage(kSpellOwnChange, 0);
        s->control->SetSelection(range.position, range.position + range.length);
        s->control->ReplaceSelection(Utf16ToUtf8(step.before));
        s->text.replace(step.offset, step.after.size(), step.before);
        if (m_statChanged > 0)
            --m_statChanged;
    } else if (step.kind == CheckSession::Step::Lexicon) {
        RemoveFromLex(step.lexId, step.lexWord);
    }
    if (m_statErrors > 0)
        --m_statErrors;  // counted again when found
    s->cursor = step.offset;
    // The remembered word may lie behind the new cursor. The blank test in NextProblem would then
    // have no characters to look at and would take the two words as adjacent.
    s->havePrevious = false;
    if (NextProblem(*s))
        ShowProblem(dialog, *s);
    else
        FinishCheck(dialog, *s, 0);
}

void HunspellEngine::SpellingOptionsBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    s->control->SendSpellMessage(kSpellShowOptions, reinterpret_cast<intptr_t>(this));
}

void HunspellEngine::SpellingDictionariesBtn(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    s->control->SendSpellMessage(kSpellShowDictionaries, reinterpret_cast<intptr_t>(this));
    // The dictionaries dialog can add or remove files, so the list is filled again. This also
    // shows the current problem afresh and drops text typed so far.
    InitSpellingDialog(dialog, s);
}

void HunspellEngine::SpellingHelpBtn(SpellDialogWindow* dialog) {
    dialog->ShowMessage("Check Spelling Help",
                        "Change replaces the word with the suggestion chosen (or the text typed "
                        "above it); Change All does so for the rest of the text.\nIgnore skips "
                        "this occurrence, Ignore All every occurrence until the program ends.\n"
                        "Add puts the word into the dictionary chosen under \"Add words to\".");
}

void HunspellEngine::ProblemWordChange(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    // Typing the original word back clears the flag, and the chosen suggestion applies again.
    s->edited = dialog->GetItemText(kProblemWord) != s->wordText;
}

void HunspellEngine::UpdateSpellingDlg(SpellDialogWindow* dialog) {
    SESSION_OR_RETURN();
    int index = dialog->ListSelection(kSuggestions);
    if (index >= 0) {
        std::string text = dialog->ListItemText(kSuggestions, index);
        if (text != "(no suggestions)") {
            dialog->SetItemText(kProblemWord, text);
            // Cleared after the field is set: the suggestion differs from the session's word, so a
            // change notice arriving at ProblemWordChange would have set the flag.
            s->edited = false;
        }
    }
}

// --- Options -------------------------------------------------------------

namespace {

// Ties a check box to its option bit. InitOptionsDialog reads the table one way and OptionsOkBtn
// the other, so a new option with a box needs one row here.
struct OptionBox {
    int id;
    uint32_t bit;
};
constexpr OptionBox kOptionBoxes[] = {
    {kOptIgnoreCapitalizedBox, kOptIgnoreCapitalized},
    {kOptIgnoreAllCapsBox, kOptIgnoreAllCaps},
    {kOptIgnoreNumbersBox, kOptIgnoreWithNumbers},
    {kOptIgnoreMixedCaseBox, kOptIgnoreMixedCase},
    {kOptIgnoreDomainsBox, kOptIgnoreDomainNames},
    {kOptReportDoubledBox, kOptReportDoubled},
    {kOptCaseSensitiveBox, kOptCaseSensitive},
    {kOptPhoneticBox, kOptPhonetic},
    {kOptTypographicalBox, kOptTypographical},
    {kOptSplitWordsBox, kOptSplitWords},
    {kOptAutoCorrectBox, kOptAutoCorrect},
};

}  // namespace

int16_t HunspellEngine::OptionsDlg(SpellCheckTarget* control) {
    if (control == nullptr)
        return -1;
    // The engine itself is the message's parameter, so whoever shows the dialog can call back into
    // its handlers.
    control->SendSpellMessage(kSpellShowOptions, reinterpret_cast<intptr_t>(this));
    return 0;
}

int16_t HunspellEngine::SSCE_DictionariesDlg(void*, SpellCheckTarget* control) {
    if (control == nullptr)
        return -1;
    control->SendSpellMessage(kSpellShowDictionaries, reinterpret_cast<intptr_t>(this));
    return 0;
}

void HunspellEngine::InitOptionsDialog(SpellDialogWindow* dialog, void*) {
    LoadSettings();
    for (const OptionBox& box : kOptionBoxes) {
        dialog->SetChecked(box.id, (m_options & box.bit) != 0);
    }
    dialog->ResetList(kOptMainLanguage);
    // Rows follow the order of InstalledLanguages; OptionsOkBtn turns the row back into a language
    // by the same order.
    int i = 0;
    for (const SpellLanguage& language : InstalledLanguages()) {
        dialog->AddListItem(kOptMainLanguage, language.name);
        if (language.code == m_language)
            dialog->SetListSelection(kOptMainLanguage, i);
        ++i;
    }
    dialog->SetChecked(kOptFast, m_speed == 1);
    dialog->SetChecked(kOptModerate, m_speed == 2);
    dialog->SetChecked(kOptSlow, m_speed == 3);
}

void HunspellEngine::OptionsHelpBtn(SpellDialogWindow* dialog) {
    dialog->ShowMessage("Options Help",
                        "The check boxes choose which words the spelling check skips or "
                        "reports. The main dictionary language is the one words are checked "
                        "against; the suggestion speed trades accuracy for time.");
}

void HunspellEngine::OptionsOkBtn(SpellDialogWindow* dialog) {
    // Built from nothing, so a bit without a row in kOptionBoxes is passed on as off.
    uint32_t options = 0;
    for (const OptionBox& box : kOptionBoxes) {
        if (dialog->IsChecked(box.id))
            options |= box.bit;
    }
    SetOptions(options);
    int index = dialog->ListSelection(kOptMainLanguage);
    std::vector<SpellLanguage> languages = InstalledLanguages();
    // Without a chosen row the main language stays as it is.
    if (index >= 0 && static_cast<size_t>(index) < languages.size()) {
        SetMainLanguage(languages[static_cast<size_t>(index)].code);
    }
    // Fast is 1 and slow is 3; anything else, including no button set, gives the moderate 2.
    SetSuggestSpeed(dialog->IsChecked(kOptFast) ? 1 : dialog->IsChecked(kOptSlow) ? 3 : 2);
}

// --- Dictionaries ------------------------------------------------------------

int16_t HunspellEngine::SelectedDialogLexicon(SpellDialogWindow* dialog) {
    // Turns the chosen row into a lexicon id, which relies on FillLexiconFiles listing the files
    // in this same order. Callers must test the result for kSpellIdFailed before handing it to
    // Lexicon.
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    int index = dialog->ListSelection(kFiles);
    if (index < 0 || static_cast<size_t>(index) >= files.size())
        return kSpellIdFailed;
    return OpenUserLexicon(files[static_cast<size_t>(index)]);
}

// Refills the file list and then the word list. `select` asks for a row; -1 means the selected
// user lexicon, and the first file is used when that one is not listed.
void HunspellEngine::FillLexiconFiles(SpellDialogWindow* dialog, int select) {
    dialog->ResetList(kFiles);
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    std::string selected = SSCE_GetSelUserLexFile();
    files = UserLexiconFiles();
    int index = -1;
    for (size_t i = 0; i < files.size(); ++i) {
        dialog->AddListItem(kFiles, files[i].string());
        if (files[i].string() == selected)
            index = static_cast<int>(i);
    }
    // Callers that did not find their file pass files.size(), which fails this test and leaves the
    // selected lexicon in force.
    if (select >= 0 && static_cast<size_t>(select) < files.size())
        index = select;
    if (index < 0 && !files.empty())
        index = 0;
    if (index >= 0)
        dialog->SetListSelection(kFiles, index);
    dialog->EnableItem(kRemoveFile, !files.empty());
    FillLexiconWords(dialog);
}

void HunspellEngine::FillLexiconWords(SpellDialogWindow* dialog) {
    dialog->ResetList(kWords);
    int16_t lexId = SelectedDialogLexicon(dialog);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    if (lexicon != nullptr) {
        for (const auto& [word, entry] : lexicon->Entries())
            dialog->AddListItem(kWords, word);
        dialog->SetItemText(kLanguage, LanguageName(lexicon->Language()));
    } else {
        dialog->SetItemText(kLanguage, "");
    }
    // kWords has a text field besides its list. Both fields are emptied before EditLexUpdateUI
    // runs, since the buttons depend on the typed word.
    dialog->SetItemText(kWords, "");
    dialog->SetItemText(kOtherWord, "");
    EditLexUpdateUI(dialog);
}

void HunspellEngine::editLex_InitDialog(SpellDialogWindow* dialog, void*) {
    LoadSettings();
    dialog->ResetList(kAction);
    for (const ActionRow& row : kActions)
        dialog->AddListItem(kAction, row.text);
    dialog->SetListSelection(kAction, 0);
    FillLexiconFiles(dialog, -1);
}

void HunspellEngine::EditLexHelpBtn(SpellDialogWindow* dialog) {
    dialog->ShowMessage("Dictionaries Help",
                        "Choose a dictionary file, then add or delete words in it. A word's "
                        "action says whether it is accepted, always reported, or changed to "
                        "the other word. Import reads words from a file; Export writes the "
                        "dictionary to one.");
}

void HunspellEngine::EditLexAddWordBtn(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    std::string word = dialog->GetItemText(kWords);
    if ((lexId & kSpellIdFailed) || word.empty())
        return;
    // No chosen row gives -1, which becomes 0, the Ignore action; the upper bound keeps the index
    // inside kActions.
    int actionIndex = std::clamp(dialog->ListSelection(kAction), 0, 3);
    char action = kActions[actionIndex].action;
    if (SSCE_AddToLex(1, lexId, word, action, dialog->GetItemText(kOtherWord)) != 0) {
        dialog->ShowMessage("Dictionaries",
                            action == kLexIgnore || action == kLexExclude
                                ? "The word could not be added."
                                : "The word could not be added: give the other word too.");
        return;
    }
    FillLexiconWords(dialog);
}

void HunspellEngine::EditLexDelWordBtn(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    std::string word = dialog->GetItemText(kWords);
    int index = dialog->ListSelection(kWords);
    // The typed text goes first; the chosen row is used when the field is empty.
    if (word.empty() && index >= 0)
        word = dialog->ListItemText(kWords, index);
    if ((lexId & kSpellIdFailed) || word.empty())
        return;
    if (!RemoveFromLex(lexId, word))
        return;
    FillLexiconWords(dialog);
}

void HunspellEngine::EditLexImportBtn(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    std::string path;
    if (lexicon == nullptr || !AskFile(dialog, false, path, "Import Words"))
        return;
    // A copy to fall back on. If reading or saving fails, the lexicon in memory is put back, so it
    // does not keep words that never reached its file. An import result of 0 is not a failure;
    // only a negative one is.
    UserLexicon before = *lexicon;
    if (lexicon->Import(path) < 0 || !lexicon->Save()) {
        *lexicon = before;
        dialog->ShowMessage("Dictionaries", "The words could not be imported from " + path + ".");
        return;
    }
    ForgetResults();
    FillLexiconWords(dialog);
}

void HunspellEngine::EditLexExportBtn(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    std::string path;
    if (lexicon == nullptr || !AskFile(dialog, true, path, "Export Words"))
        return;
    if (!lexicon->Export(path)) {
        dialog->ShowMessage("Dictionaries", "The words could not be written to " + path + ".");
    }
}

void HunspellEngine::EditLexAddLexBtn(SpellDialogWindow* dialog) {
    std::string path;
    if (!AskFile(dialog, false, path, "Add Dictionary File"))
        return;
    if (OpenUserLexicon(path) & kSpellIdFailed) {
        dialog->ShowMessage("Dictionaries",
                            "The file " + path + " is not a dictionary that can be read.");
        return;
    }
    SaveLexiconList();
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    // The new file is found by its path to choose its row. If it is not there, the index equals
    // the size of the list and FillLexiconFiles falls back to the selected lexicon.
    auto it = std::find(files.begin(), files.end(), std::filesystem::path(path));
    FillLexiconFiles(dialog, static_cast<int>(it - files.begin()));
}

// Second half of making a dictionary: NewLexOkBtn leaves the path and language, and this opens the
// file. An empty path means that dialog was not confirmed with a name.
void HunspellEngine::EditLexNewLexBtn(SpellDialogWindow* dialog) {
    if (m_pendingNewLexicon.empty())
        return;
    std::filesystem::path path = m_pendingNewLexicon;
    std::string language = m_pendingNewLanguage;
    // Taken once, so calling this again does not make the same dictionary a second time.
    m_pendingNewLexicon.clear();
    std::error_code ec;
    // The error code keeps these calls from throwing on a file system error. A folder that could
    // not be made shows up below, when the new lexicon cannot be saved.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Asked before the lexicon is opened, to tell a new file from an existing one. A new one is
    // saved at once so that it exists on disk; an existing one is opened and not written here.
    bool existed = std::filesystem::exists(path, ec);
    int16_t lexId = OpenUserLexicon(path, language);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    if (lexicon == nullptr || (!existed && !lexicon->Save())) {
        // The lexicon was opened but its file could not be written, so it is closed again and does
        // not stay in use.
        if (lexicon != nullptr)
            CloseUserLexicon(path);
        dialog->ShowMessage("Dictionaries", "The file " + path.string() + " could not be made.");
        return;
    }
    m_selectedUserLex = path.string();
    SaveLexiconList();
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    auto it = std::find(files.begin(), files.end(), path);
    FillLexiconFiles(dialog, static_cast<int>(it - files.begin()));
}

void HunspellEngine::EditLexRemLexBtn(SpellDialogWindow* dialog) {
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    int index = dialog->ListSelection(kFiles);
    if (index < 0 || static_cast<size_t>(index) >= files.size())
        return;
    // The file stays on disk; it is only no longer used.
    CloseUserLexicon(files[static_cast<size_t>(index)]);
    // The next choice is the first remaining file; with none left, no row is chosen and the word
    // list is emptied.
    FillLexiconFiles(dialog, 0);
}

void HunspellEngine::EditLexWordSelChange(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    int index = dialog->ListSelection(kWords);
    if (lexicon == nullptr || index < 0)
        return;
    std::string word = dialog->ListItemText(kWords, index);
    dialog->SetItemText(kWords, word);
    if (const LexiconEntry* entry = lexicon->Find(word)) {
        // Finds the action's row by its code. The bound has to match the number of rows in
        // kActions.
        for (int i = 0; i < 4; ++i) {
            if (kActions[i].action == entry->action)
                dialog->SetListSelection(kAction, i);
        }
        dialog->SetItemText(kOtherWord, entry->other);
    }
    EditLexUpdateUI(dialog);
}

void HunspellEngine::EditLexUpdateUI(SpellDialogWindow* dialog) {
    int16_t lexId = SelectedDialogLexicon(dialog);
    UserLexicon* lexicon = (lexId & kSpellIdFailed) ? nullptr : Lexicon(lexId);
    std::string word = dialog->GetItemText(kWords);
    // Adding needs an open lexicon and some text; deleting also needs the word to be in that
    // lexicon already. Import and Export need just the lexicon.
    dialog->EnableItem(kAddWord, lexicon != nullptr && !word.empty());
    dialog->EnableItem(kDeleteWord, lexicon != nullptr && lexicon->Find(word) != nullptr);
    dialog->EnableItem(kImport, lexicon != nullptr);
    dialog->EnableItem(kExport, lexicon != nullptr);
}

void HunspellEngine::EditLexLexFileSelChange(SpellDialogWindow* dialog) {
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    int index = dialog->ListSelection(kFiles);
    if (index >= 0 && static_cast<size_t>(index) < files.size()) {
        // Choosing a file here also makes it the selected user lexicon, which is then saved and
        // preselected in the check dialog's list.
        m_selectedUserLex = files[static_cast<size_t>(index)].string();
        SaveLexiconList();
    }
    FillLexiconWords(dialog);
}

// --- New Dictionary ---------------------------------------------------------

void HunspellEngine::newLex_InitDialog(SpellDialogWindow* dialog, void*) {
    LoadSettings();
    // Drops a path from an earlier use, so closing this dialog without OK leaves nothing for
    // EditLexNewLexBtn to make.
    m_pendingNewLexicon.clear();
    dialog->ResetList(kNewLanguage);
    int i = 0;
    for (const SpellLanguage& language : InstalledLanguages()) {
        dialog->AddListItem(kNewLanguage, language.name);
        if (language.code == m_language) {
            dialog->SetListSelection(kNewLanguage, i);
            dialog->SetItemText(kNewLanguage, language.name);
        }
        ++i;
    }
    dialog->SetItemText(kNewFileName, "");
}

void HunspellEngine::NewLexHelpBtn(SpellDialogWindow* dialog) {
    dialog->ShowMessage("New Dictionary Help",
                        "Type a name for the new dictionary file (or choose one with Browse) "
                        "and the language of its words. A name without a folder is kept in "
                        "your spelling folder.");
}

// Records what to make but creates no file; EditLexNewLexBtn does that. Without a name nothing is
// recorded.
void HunspellEngine::NewLexOkBtn(SpellDialogWindow* dialog) {
    std::string name = dialog->GetItemText(kNewFileName);
    if (name.empty())
        return;
    std::filesystem::path path(name);
    // The name "names" becomes names.tlx in the lexicon folder, while "words.txt" keeps its
    // extension and an absolute path keeps its folder.
    if (!path.is_absolute())
        path = LexiconFolder() / path;
    if (!path.has_extension())
        path += ".tlx";
    m_pendingNewLexicon = path;
    std::vector<SpellLanguage> languages = InstalledLanguages();
    int index = dialog->ListSelection(kNewLanguage);
    // Without a valid row the new dictionary gets the current main language.
    m_pendingNewLanguage = index >= 0 && static_cast<size_t>(index) < languages.size()
                               ? languages[static_cast<size_t>(index)].code
                               : m_language;
}

void HunspellEngine::NewLexBrowseBtn(SpellDialogWindow* dialog) {
    std::string path;
    // Asks as for saving, since the file is usually still to be made, and starts from the name
    // already typed. When no file is chosen the field keeps its text.
    if (AskFile(dialog, true, path, "New Dictionary File", dialog->GetItemText(kNewFileName))) {
        dialog->SetItemText(kNewFileName, path);
    }
}

}  // namespace vantrel
