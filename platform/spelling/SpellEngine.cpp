/*
 * Supplies the fallback behaviour of every engine operation and decides which engine the process
 * uses. An engine that overrides only part of the interface still links and answers the rest with
 * a failure value or by doing nothing. TheSpellEngine reads one shared pointer, which
 * ScopedSpellEngine sets and puts back; while it is null, callers get a Hunspell engine built on
 * demand.
 */
#include "platform/spelling/SpellEngine.h"

#include <memory>

#include "platform/spelling/HunspellEngine.h"

namespace vantrel {

SpellEngine::~SpellEngine() = default;

void SpellEngine::SSCE_SetRegTreeName(std::string_view) {}
int16_t SpellEngine::SSCE_GetSid() {
    return -1;
}
// Test the sign before the result bits: -1 has all bits set, so -1 & SSCE_MISSPELLED_MASK gives
// 0x3D and a failure would look like a misspelled word. The replacement text is left as the caller
// passed it.
int16_t SpellEngine::SSCE_CheckWord(int16_t, std::string_view, std::string&) {
    return -1;
}
int16_t SpellEngine::SSCE_GetAutoCorrect() {
    return 0;
}
// kSpellIdFailed is 0x8000 in 16 bits, that is -32768, so both a test of the high bit and a test
// for a negative id catch it.
int16_t SpellEngine::SSCE_OpenBlock(int16_t, std::string_view) {
    return kSpellIdFailed;
}
// The -1 also has SSCE_END_OF_BLOCK (0x40) set, so a loop that looks at that bit alone would take
// this failure for a normal end.
int16_t SpellEngine::SSCE_CheckBlock(int16_t, int16_t, std::string&, std::string&) {
    return -1;
}
int16_t SpellEngine::SSCE_GetBlockInfo(int16_t, int16_t, int32_t*) {
    return -1;
}
int16_t SpellEngine::SSCE_ReplaceBlockWord(int16_t, int16_t, std::string_view) {
    return -1;
}
int16_t SpellEngine::SSCE_NextBlockWord(int16_t, int16_t) {
    return -1;
}
int16_t SpellEngine::SSCE_CloseBlock(int16_t, int16_t) {
    return -1;
}
// A depth rather than a status, so the base gives a usable positive number here instead of -1.
int16_t SpellEngine::SSCE_GetMinSuggestDepth() {
    return 1;
}
int16_t SpellEngine::SSCE_Suggest(int16_t, std::string_view, int16_t, std::vector<SpellSuggestion>&,
                                  size_t) {
    return -1;
}
int16_t SpellEngine::SSCE_GetLexId(std::string_view) {
    return kSpellIdFailed;
}
std::string SpellEngine::SSCE_GetSelUserLexFile() {
    return {};
}
int16_t SpellEngine::SSCE_AddToLex(int16_t, int16_t, std::string_view, char, std::string_view) {
    return -1;
}
int16_t SpellEngine::SSCE_InitCheckBlock(void*, SpellCheckTarget*, bool) {
    return -1;
}
// Each pointer may be null when the caller doesn't want that count. The others are set to zero, so
// a caller never reads an uninitialised number even though nothing was checked.
void SpellEngine::SSCE_GetStatistics(uint32_t* checked, uint32_t* changed, uint32_t* errors) {
    if (checked != nullptr)
        *checked = 0;
    if (changed != nullptr)
        *changed = 0;
    if (errors != nullptr)
        *errors = 0;
}
int16_t SpellEngine::OptionsDlg(SpellCheckTarget*) {
    return -1;
}
int16_t SpellEngine::SSCE_DictionariesDlg(void*, SpellCheckTarget*) {
    return -1;
}

// The dialog handlers from here on return nothing and so cannot report a failure. They never touch
// the dialog pointer, which leaves its controls as they were.
void SpellEngine::InitSpellingDialog(SpellDialogWindow*, void*) {}
void SpellEngine::SpellingIgnoreBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingIgnoreAllBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingAddBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingChangeBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingChangeAllBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingSuggestBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingUndoBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingOptionsBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingDictionariesBtn(SpellDialogWindow*) {}
void SpellEngine::SpellingHelpBtn(SpellDialogWindow*) {}
void SpellEngine::ProblemWordChange(SpellDialogWindow*) {}
void SpellEngine::UpdateSpellingDlg(SpellDialogWindow*) {}
void SpellEngine::editLex_InitDialog(SpellDialogWindow*, void*) {}
void SpellEngine::EditLexHelpBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexAddWordBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexDelWordBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexImportBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexExportBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexAddLexBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexNewLexBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexRemLexBtn(SpellDialogWindow*) {}
void SpellEngine::EditLexWordSelChange(SpellDialogWindow*) {}
void SpellEngine::EditLexUpdateUI(SpellDialogWindow*) {}
void SpellEngine::EditLexLexFileSelChange(SpellDialogWindow*) {}
void SpellEngine::newLex_InitDialog(SpellDialogWindow*, void*) {}
void SpellEngine::NewLexHelpBtn(SpellDialogWindow*) {}
void SpellEngine::NewLexOkBtn(SpellDialogWindow*) {}
void SpellEngine::NewLexBrowseBtn(SpellDialogWindow*) {}
void SpellEngine::InitOptionsDialog(SpellDialogWindow*, void*) {}
void SpellEngine::OptionsHelpBtn(SpellDialogWindow*) {}
void SpellEngine::OptionsOkBtn(SpellDialogWindow*) {}

namespace {

// Not owned: whoever installs an engine must keep it alive while it is installed. There is no
// lock, so access has to stay on one thread.
SpellEngine* g_installed = nullptr;

// The function-local static delays construction until an engine is needed and none is installed,
// so a test that installs its own before the first call never builds the Hunspell one. Once made,
// it lives until the process exits.
SpellEngine& DefaultEngine() {
    static std::unique_ptr<HunspellEngine> engine = std::make_unique<HunspellEngine>();
    return *engine;
}

}  // namespace

SpellEngine& TheSpellEngine() {
    return g_installed != nullptr ? *g_installed : DefaultEngine();
}

// The initialiser saves the old pointer before the body overwrites it. Passing null brings back
// the default engine for the scope.
ScopedSpellEngine::ScopedSpellEngine(SpellEngine* engine) : m_previous(g_installed) {
    g_installed = engine;
}

// Scopes must end in reverse order of their creation. If A is installed and then B, ending B
// restores A and ending A restores what came before; the other order would leave A's pointer
// installed after A's scope has ended.
ScopedSpellEngine::~ScopedSpellEngine() {
    g_installed = m_previous;
}

}  // namespace vantrel
