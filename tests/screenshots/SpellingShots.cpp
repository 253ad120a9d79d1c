// The four spelling dialogs as the engine fills them, and a body with its
// spelling marks.
#include "foundation/ui/richedit/SpellCheckEdit.h"
#include "foundation/ui/spelling/CheckSpellingDlg.h"
#include "foundation/ui/spelling/DictionariesDlg.h"
#include "foundation/ui/spelling/NewDictionaryDlg.h"
#include "foundation/ui/spelling/SpellOptionsDlg.h"
#include "platform/spelling/HunspellEngine.h"
#include "platform/spelling/SpellDialogIds.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// The real engine, showing "recieve" as the check dialog's problem word the
// way its interactive check does.
class ShotEngine : public HunspellEngine {
public:
    // Puts one fixed misspelling into the dialog without running a check over a text. The
    // suggestions still come from SSCE_Suggest for the same word, so the list shows what the real
    // engine offers.
    void InitSpellingDialog(SpellDialogWindow* dialog, void*) override {
        dialog->SetItemText(spellids::kConsiderLabel, "Not in Dictionary:");
        dialog->SetItemText(spellids::kProblemWord, "recieve");
        std::vector<SpellSuggestion> suggestions;
        SSCE_Suggest(1, "recieve", SSCE_GetMinSuggestDepth(), suggestions, 16);
        for (const auto& s : suggestions)
            dialog->AddListItem(spellids::kSuggestions, s.text);
        dialog->SetListSelection(spellids::kSuggestions, 0);
        dialog->AddListItem(spellids::kAddWordsTo, "Personal.tlx");
        dialog->SetListSelection(spellids::kAddWordsTo, 0);
    }
    // A word of the lexicon chosen, as after a click in the list.
    void editLex_InitDialog(SpellDialogWindow* dialog, void* data) override {
        // The base runs first, the word is put in next, and EditLexUpdateUI comes last so that it
        // finds "Orvek" in the field. "Orvek" is one of the words that Engine() adds to the user
        // lexicon.
        HunspellEngine::editLex_InitDialog(dialog, data);
        dialog->SetItemText(spellids::kWords, "Orvek");
        EditLexUpdateUI(dialog);
    }
};

// Hands every shot here the same engine, built on the first call. The words go in once, whichever
// shot runs first, because the flag is static too.
ShotEngine& Engine() {
    static ShotEngine engine;
    static bool filled = false;
    if (!filled) {
        filled = true;
        int16_t lexicon = engine.SSCE_GetLexId(engine.SSCE_GetSelUserLexFile());
        for (const char* word : {"Vantrel", "Orvek", "SafeHandoff"}) {
            engine.SSCE_AddToLex(1, lexicon, word, kLexIgnore, "");
        }
        // An ignored word has no partner, so the loop passes an empty string; an auto-change word
        // carries its replacement, here "the" for "teh".
        engine.SSCE_AddToLex(1, lexicon, "teh", kLexAutoChange, "the");
    }
    return engine;
}

}  // namespace

VANTREL_SCREENSHOT("spelling-check", [] {
    return std::unique_ptr<QWidget>(
        std::make_unique<CCheckSpellingDlg>(nullptr, nullptr, Engine()));
});
VANTREL_SCREENSHOT("spelling-dictionaries", [] {
    return std::unique_ptr<QWidget>(std::make_unique<CDictionariesDlg>(nullptr, nullptr, Engine()));
});
VANTREL_SCREENSHOT("spelling-new-dictionary", [] {
    return std::unique_ptr<QWidget>(
        std::make_unique<CNewDictionaryDlg>(nullptr, nullptr, Engine()));
});
VANTREL_SCREENSHOT("spelling-options", [] {
    return std::unique_ptr<QWidget>(std::make_unique<CSpellOptionsDlg>(nullptr, nullptr, Engine()));
});
VANTREL_SCREENSHOT("spelling-body-marks", [] {
    auto edit = std::make_unique<CSpellCheckEdit>();
    // The edit gets only a pointer. The engine is a function static, so the pointer stays good
    // after this lambda returns.
    edit->SetEngine(&Engine());
    edit->resize(460, 160);
    // "Thsi", "recieve" and "tabel" are misspelled, while "Vantrel" is a word that Engine() put
    // into the user lexicon.
    edit->setPlainText(
        "Dear Ann,\n\nThsi is the report I promised; I hope you recieve it before Friday. "
        "The figures in the second tabel are from the Vantrel archive.\n\nBest wishes,\nTom");
    edit->EnableCheckAsYouType(true);
    return std::unique_ptr<QWidget>(std::move(edit));
});
