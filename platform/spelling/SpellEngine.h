// The spelling engine: word and block checks, suggestions, lexicons, the
// interactive check and the logic of the four spelling dialogs. No Qt.
//
// The engine is process-wide (TheSpellEngine); tests install their own with
// ScopedSpellEngine. The default one is HunspellEngine (HunspellEngine.h).
//
// Text is UTF-8. Positions and offsets that refer to a text control (the
// block cursor, the {position, length} of WM_SPELL_ENGINE, SpellCheckTarget)
// count UTF-16 code units, as the text controls count characters.
//
// Result bits of SSCE_CheckWord and SSCE_CheckBlock:
//   0      the word is correct (or ignored by the options or a lexicon)
//   0x01   misspelled: no dictionary or lexicon has it
//   0x02   replace automatically: a lexicon's auto-change entry ('a'); the
//          replacement is left in the replacement text
//   0x04   conditional change: a lexicon's change entry ('c') suggests the
//          replacement left in the replacement text; the user decides
//   0x08   wrong capitalisation: the dictionary has the word only capitalised
//          ("london")
//   0x10   excluded: a lexicon's exclude entry ('x') rejects a word the
//          dictionary would accept
//   0x20   doubled word ("the the"), blocks only, with "Report doubled words"
//   0x40   end of the block (SSCE_CheckBlock only)
// Any of 0x3D means misspelled. Negative results are failures.
//
// Suggestion scores (SSCE_Suggest): Hunspell ranks its suggestions but gives
// no scores, so each gets 100 - 10 x its edit distance from the word
// (Damerau-Levenshtein over characters, letters compared without regard to
// case; a case difference alone costs nothing, a space or hyphen inserted
// to split the word counts as one edit), never below 0. A lexicon's
// change or auto-change replacement comes first with 100. Suggestions come
// best first by score, in Hunspell's order among equals. Callers keep the
// suggestions that score at most 10 below the first one: those one edit
// further away than the best.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// WM_USER + 260: sent to the checked control and to the spelling dialogs.
inline constexpr uint32_t WM_SPELL_ENGINE = 0x504;

// WM_SPELL_ENGINE codes.
inline constexpr int kSpellIgnore = 0;            // to the control: {position, length}
inline constexpr int kSpellChanged = 1;           // to the control: {position, length}
inline constexpr int kSpellIgnoreAll = 2;         // to the control: {position, length}
inline constexpr int kSpellChangedAll = 3;        // to the control: {position, length}
inline constexpr int kSpellShowCheckDialog = 4;   // to the control: dialog data
inline constexpr int kSpellShowDictionaries = 5;  // to the control: dialog data
inline constexpr int kSpellShowOptions = 6;       // to the control: dialog data
inline constexpr int kSpellOpenFileRequest = 7;   // to a dialog: SpellFileRequest*
inline constexpr int kSpellSaveFileRequest = 8;   // to a dialog: SpellFileRequest*
inline constexpr int kSpellEndDialog = 9;         // to "Check Spelling": the result
inline constexpr int kSpellIsLink = 10;           // to the control: position
inline constexpr int kSpellOwnChange = 11;        // to the control: -

// What the control answers when "Check Spelling" was cancelled.
inline constexpr intptr_t kSpellCheckCancelled = -17;

inline constexpr int16_t SSCE_MISSPELLED = 0x01;
inline constexpr int16_t SSCE_AUTO_CHANGE = 0x02;
inline constexpr int16_t SSCE_CONDITIONAL_CHANGE = 0x04;
inline constexpr int16_t SSCE_UNCAPPED = 0x08;
inline constexpr int16_t SSCE_EXCLUDED = 0x10;
inline constexpr int16_t SSCE_DOUBLED_WORD = 0x20;
inline constexpr int16_t SSCE_END_OF_BLOCK = 0x40;
inline constexpr int16_t SSCE_MISSPELLED_MASK = 0x3D;
// Bit 0x8000 of a block or lexicon id: failure.
inline constexpr int16_t kSpellIdFailed = static_cast<int16_t>(0x8000);

// Lexicon actions.
inline constexpr char kLexIgnore = 'i';      // accept the word
inline constexpr char kLexExclude = 'x';     // reject the word
inline constexpr char kLexAutoChange = 'a';  // replace by the other word at once
inline constexpr char kLexChange = 'c';      // suggest the other word

// Option bits (SSCE_GetOption / SSCE_SetOption), kept under the engine's
// registry tree.
inline constexpr uint32_t kOptIgnoreCapitalized = 0x0001;
inline constexpr uint32_t kOptIgnoreAllCaps = 0x0002;
inline constexpr uint32_t kOptIgnoreWithNumbers = 0x0004;
inline constexpr uint32_t kOptIgnoreMixedCase = 0x0008;
inline constexpr uint32_t kOptIgnoreDomainNames = 0x0010;
inline constexpr uint32_t kOptReportDoubled = 0x0020;
inline constexpr uint32_t kOptCaseSensitive = 0x0040;
inline constexpr uint32_t kOptPhonetic = 0x0080;
inline constexpr uint32_t kOptTypographical = 0x0100;
inline constexpr uint32_t kOptSplitWords = 0x0200;
inline constexpr uint32_t kOptAutoCorrect = 0x0400;

// {position, length} of WM_SPELL_ENGINE codes 0 to 3.
struct SpellRange {
    int32_t position = 0;
    int32_t length = 0;
};

struct SpellSuggestion {
    std::string text;
    int16_t score = 0;
};

// The file request of WM_SPELL_ENGINE codes 7 and 8. The chosen path is
// handed back whole in `file`; a path longer than a non-zero `maxFile` - 1
// bytes is refused (the request answers FALSE and `file` stays), never cut.
struct SpellFileRequest {
    std::string file;    // in: the initial name; out: the chosen path
    size_t maxFile = 0;  // 0: no limit
    uint32_t flags = 0;
    std::string defaultExtension;
    std::string filter;  // "Description|patterns|...|"
    int filterIndex = 0;
    std::string title;
    std::string initialDir;
};

// The checked control as the interactive check sees it.
class SpellCheckTarget {
public:
    virtual ~SpellCheckTarget() = default;
    virtual int TextLength() = 0;
    // The text of [start, end), UTF-8.
    virtual std::string TextRange(int start, int end) = 0;
    virtual void GetSelection(int& start, int& end) = 0;
    virtual void SetSelection(int start, int end) = 0;
    // Replaces the selection with `text` (UTF-8).
    virtual void ReplaceSelection(std::string_view text) = 0;
    // WM_SPELL_ENGINE sent to the control.
    virtual intptr_t SendSpellMessage(int code, intptr_t data) = 0;
};

// One of the spelling dialogs as the engine sees it: its controls by id.
// Lists are list boxes and the lists of combo boxes.
class SpellDialogWindow {
public:
    virtual ~SpellDialogWindow() = default;
    virtual int DialogId() const = 0;  // its template: 120 to 123
    virtual std::string GetItemText(int id) = 0;
    virtual void SetItemText(int id, std::string_view text) = 0;
    virtual void ResetList(int id) = 0;
    virtual void AddListItem(int id, std::string_view text) = 0;
    virtual int ListCount(int id) = 0;
    virtual std::string ListItemText(int id, int index) = 0;
    virtual int ListSelection(int id) = 0;  // -1: none
    virtual void SetListSelection(int id, int index) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual void EnableItem(int id, bool enabled) = 0;
    virtual void FocusItem(int id) = 0;
    // A message to the user (help, a failed import) over the dialog.
    virtual void ShowMessage(std::string_view caption, std::string_view text) = 0;
    // WM_SPELL_ENGINE sent to the dialog (code 9 ends "Check Spelling";
    // codes 7 and 8 are file requests with a SpellFileRequest*).
    virtual intptr_t SendSpellMessage(int code, intptr_t data) = 0;
};

// The engine's operations, by the names the controls and dialogs call.
// Every operation of the base fails (negative, or nothing done); the
// Hunspell engine and the tests' engines override what they serve.
class SpellEngine {
public:
    virtual ~SpellEngine();

    // --- checking -----------------------------------------------------------
    // The registry path the engine keeps its settings under (HKCU).
    virtual void SSCE_SetRegTreeName(std::string_view path);
    virtual int16_t SSCE_GetSid();
    virtual int16_t SSCE_CheckWord(int16_t sid, std::string_view word, std::string& replacement);
    // Non-zero when automatic replacement is on.
    virtual int16_t SSCE_GetAutoCorrect();
    virtual int16_t SSCE_OpenBlock(int16_t sid, std::string_view text);
    // The next problem word at or after the cursor: its text in `word`.
    virtual int16_t SSCE_CheckBlock(int16_t sid, int16_t block, std::string& word,
                                    std::string& replacement);
    // The cursor: the offset of the current word in the block, in UTF-16
    // units.
    virtual int16_t SSCE_GetBlockInfo(int16_t sid, int16_t block, int32_t* cursor);
    virtual int16_t SSCE_ReplaceBlockWord(int16_t sid, int16_t block, std::string_view replacement);
    virtual int16_t SSCE_NextBlockWord(int16_t sid, int16_t block);
    virtual int16_t SSCE_CloseBlock(int16_t sid, int16_t block);
    virtual int16_t SSCE_GetMinSuggestDepth();
    // Up to `maxSuggestions`, best first, scored as above. The count, or
    // negative.
    virtual int16_t SSCE_Suggest(int16_t sid, std::string_view word, int16_t depth,
                                 std::vector<SpellSuggestion>& suggestions, size_t maxSuggestions);
    // "" names the temporary lexicon.
    virtual int16_t SSCE_GetLexId(std::string_view lexFile);
    virtual std::string SSCE_GetSelUserLexFile();
    virtual int16_t SSCE_AddToLex(int16_t sid, int16_t lexId, std::string_view word, char action,
                                  std::string_view otherWord);
    // The interactive check of the control's selection (or whole text); it
    // opens "Check Spelling" through WM_SPELL_ENGINE code 4. Negative: failure.
    virtual int16_t SSCE_InitCheckBlock(void* parent, SpellCheckTarget* control,
                                        bool selectionOnly);
    virtual void SSCE_GetStatistics(uint32_t* wordsChecked, uint32_t* wordsChanged,
                                    uint32_t* errorsDetected);
    virtual int16_t OptionsDlg(SpellCheckTarget* control);
    virtual int16_t SSCE_DictionariesDlg(void* parent, SpellCheckTarget* control);

    // --- "Check Spelling" (120) -------------------------------------------
    virtual void InitSpellingDialog(SpellDialogWindow* dialog, void* data);
    virtual void SpellingIgnoreBtn(SpellDialogWindow* dialog);
    virtual void SpellingIgnoreAllBtn(SpellDialogWindow* dialog);
    virtual void SpellingAddBtn(SpellDialogWindow* dialog);
    virtual void SpellingChangeBtn(SpellDialogWindow* dialog);
    virtual void SpellingChangeAllBtn(SpellDialogWindow* dialog);
    virtual void SpellingSuggestBtn(SpellDialogWindow* dialog);
    virtual void SpellingUndoBtn(SpellDialogWindow* dialog);
    virtual void SpellingOptionsBtn(SpellDialogWindow* dialog);
    virtual void SpellingDictionariesBtn(SpellDialogWindow* dialog);
    virtual void SpellingHelpBtn(SpellDialogWindow* dialog);
    virtual void ProblemWordChange(SpellDialogWindow* dialog);
    virtual void UpdateSpellingDlg(SpellDialogWindow* dialog);
    // --- "Dictionaries" (121) -------------------------------------------
    virtual void editLex_InitDialog(SpellDialogWindow* dialog, void* data);
    virtual void EditLexHelpBtn(SpellDialogWindow* dialog);
    virtual void EditLexAddWordBtn(SpellDialogWindow* dialog);
    virtual void EditLexDelWordBtn(SpellDialogWindow* dialog);
    virtual void EditLexImportBtn(SpellDialogWindow* dialog);
    virtual void EditLexExportBtn(SpellDialogWindow* dialog);
    virtual void EditLexAddLexBtn(SpellDialogWindow* dialog);
    virtual void EditLexNewLexBtn(SpellDialogWindow* dialog);
    virtual void EditLexRemLexBtn(SpellDialogWindow* dialog);
    virtual void EditLexWordSelChange(SpellDialogWindow* dialog);
    virtual void EditLexUpdateUI(SpellDialogWindow* dialog);
    virtual void EditLexLexFileSelChange(SpellDialogWindow* dialog);
    // --- "New Dictionary" (123) ---------------------------------------------
    virtual void newLex_InitDialog(SpellDialogWindow* dialog, void* data);
    virtual void NewLexHelpBtn(SpellDialogWindow* dialog);
    virtual void NewLexOkBtn(SpellDialogWindow* dialog);
    virtual void NewLexBrowseBtn(SpellDialogWindow* dialog);
    // --- "Options" (122) ----------------------------------------------------
    virtual void InitOptionsDialog(SpellDialogWindow* dialog, void* data);
    virtual void OptionsHelpBtn(SpellDialogWindow* dialog);
    virtual void OptionsOkBtn(SpellDialogWindow* dialog);
};

// The process-wide engine: the one installed, else a HunspellEngine made on
// first use. User-interface thread only.
SpellEngine& TheSpellEngine();

// Installs `engine` as TheSpellEngine for its lifetime (tests).
class ScopedSpellEngine {
public:
    explicit ScopedSpellEngine(SpellEngine* engine);
    ~ScopedSpellEngine();
    ScopedSpellEngine(const ScopedSpellEngine&) = delete;
    ScopedSpellEngine& operator=(const ScopedSpellEngine&) = delete;

private:
    SpellEngine* m_previous;
};

}  // namespace vantrel
