// The spelling engine on Hunspell with the system's dictionaries.
//
// Dictionaries: the pairs <lang>.aff / <lang>.dic in the dictionary folder
// (/usr/share/hunspell unless set); the languages offered are those found.
// Lexicons: the temporary lexicon (in memory, id 0, "" by name) and user
// lexicons (UserLexicon.h), by default "Personal.tlx" in the lexicon folder
// ($XDG_DATA_HOME/vantrel/spelling unless set). Settings live in the
// current user's registry under the tree set by SSCE_SetRegTreeName
// ("Software\Orvek\SSCE" by default): "Options" (DWORD, the kOpt bits),
// "MainLanguage" (REG_SZ, "en_US"), "SuggestSpeed" (DWORD 1 fast, 2
// moderate, 3 slow), "UserLexicons" (REG_SZ, the open user lexicon files,
// one a line) and "SelectedUserLex" (REG_SZ).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/spelling/SpellEngine.h"
#include "platform/spelling/UserLexicon.h"

class Hunspell;

namespace vantrel {

struct SpellLanguage {
    std::string code;  // "en_US"
    std::string name;  // "English (United States)"
};

class HunspellEngine : public SpellEngine {
public:
    struct Folders {
        std::filesystem::path dictionaries;  // empty: /usr/share/hunspell
        std::filesystem::path lexicons;      // empty: the user's data folder
    };
    HunspellEngine();
    explicit HunspellEngine(Folders folders);
    ~HunspellEngine() override;

    // --- settings ------------------------------------------------------
    const std::string& RegTreeName() const { return m_regTree; }
    uint32_t Options() const { return m_options; }
    void SetOptions(uint32_t options);
    const std::string& MainLanguage() const { return m_language; }
    // False when no dictionary of that language is installed.
    bool SetMainLanguage(const std::string& code);
    int SuggestSpeed() const { return m_speed; }
    void SetSuggestSpeed(int speed);
    std::vector<SpellLanguage> InstalledLanguages() const;
    static std::string LanguageName(const std::string& code);

    // --- lexicons --------------------------------------------------------
    // The open user lexicons, in order.
    std::vector<std::filesystem::path> UserLexiconFiles() const;
    // Opens (or creates, empty) a user lexicon; its id, or kSpellIdFailed.
    int16_t OpenUserLexicon(const std::filesystem::path& path, const std::string& language = {});
    bool CloseUserLexicon(const std::filesystem::path& path);
    void SelectUserLexicon(const std::filesystem::path& path);
    UserLexicon* Lexicon(int16_t lexId);
    bool RemoveFromLex(int16_t lexId, std::string_view word);
    // Forgets every result remembered (after a dictionary or lexicon change).
    void ForgetResults() { m_results.clear(); }

    // --- the engine's operations -----------------------------------------
    void SSCE_SetRegTreeName(std::string_view path) override;
    int16_t SSCE_GetSid() override { return 1; }
    int16_t SSCE_CheckWord(int16_t sid, std::string_view word, std::string& replacement) override;
    int16_t SSCE_GetAutoCorrect() override;
    int16_t SSCE_OpenBlock(int16_t sid, std::string_view text) override;
    int16_t SSCE_CheckBlock(int16_t sid, int16_t block, std::string& word,
                            std::string& replacement) override;
    int16_t SSCE_GetBlockInfo(int16_t sid, int16_t block, int32_t* cursor) override;
    int16_t SSCE_ReplaceBlockWord(int16_t sid, int16_t block,
                                  std::string_view replacement) override;
    int16_t SSCE_NextBlockWord(int16_t sid, int16_t block) override;
    int16_t SSCE_CloseBlock(int16_t sid, int16_t block) override;
    int16_t SSCE_GetMinSuggestDepth() override;
    int16_t SSCE_Suggest(int16_t sid, std::string_view word, int16_t depth,
                         std::vector<SpellSuggestion>& suggestions, size_t maxSuggestions) override;
    int16_t SSCE_GetLexId(std::string_view lexFile) override;
    std::string SSCE_GetSelUserLexFile() override;
    int16_t SSCE_AddToLex(int16_t sid, int16_t lexId, std::string_view word, char action,
                          std::string_view otherWord) override;
    int16_t SSCE_InitCheckBlock(void* parent, SpellCheckTarget* control,
                                bool selectionOnly) override;
    void SSCE_GetStatistics(uint32_t* wordsChecked, uint32_t* wordsChanged,
                            uint32_t* errorsDetected) override;
    int16_t OptionsDlg(SpellCheckTarget* control) override;
    int16_t SSCE_DictionariesDlg(void* parent, SpellCheckTarget* control) override;

    void InitSpellingDialog(SpellDialogWindow* dialog, void* data) override;
    void SpellingIgnoreBtn(SpellDialogWindow* dialog) override;
    void SpellingIgnoreAllBtn(SpellDialogWindow* dialog) override;
    void SpellingAddBtn(SpellDialogWindow* dialog) override;
    void SpellingChangeBtn(SpellDialogWindow* dialog) override;
    void SpellingChangeAllBtn(SpellDialogWindow* dialog) override;
    void SpellingSuggestBtn(SpellDialogWindow* dialog) override;
    void SpellingUndoBtn(SpellDialogWindow* dialog) override;
    void SpellingOptionsBtn(SpellDialogWindow* dialog) override;
    void SpellingDictionariesBtn(SpellDialogWindow* dialog) override;
    void SpellingHelpBtn(SpellDialogWindow* dialog) override;
    void ProblemWordChange(SpellDialogWindow* dialog) override;
    void UpdateSpellingDlg(SpellDialogWindow* dialog) override;
    void editLex_InitDialog(SpellDialogWindow* dialog, void* data) override;
    void EditLexHelpBtn(SpellDialogWindow* dialog) override;
    void EditLexAddWordBtn(SpellDialogWindow* dialog) override;
    void EditLexDelWordBtn(SpellDialogWindow* dialog) override;
    void EditLexImportBtn(SpellDialogWindow* dialog) override;
    void EditLexExportBtn(SpellDialogWindow* dialog) override;
    void EditLexAddLexBtn(SpellDialogWindow* dialog) override;
    void EditLexNewLexBtn(SpellDialogWindow* dialog) override;
    void EditLexRemLexBtn(SpellDialogWindow* dialog) override;
    void EditLexWordSelChange(SpellDialogWindow* dialog) override;
    void EditLexUpdateUI(SpellDialogWindow* dialog) override;
    void EditLexLexFileSelChange(SpellDialogWindow* dialog) override;
    void newLex_InitDialog(SpellDialogWindow* dialog, void* data) override;
    void NewLexHelpBtn(SpellDialogWindow* dialog) override;
    void NewLexOkBtn(SpellDialogWindow* dialog) override;
    void NewLexBrowseBtn(SpellDialogWindow* dialog) override;
    void InitOptionsDialog(SpellDialogWindow* dialog, void* data) override;
    void OptionsHelpBtn(SpellDialogWindow* dialog) override;
    void OptionsOkBtn(SpellDialogWindow* dialog) override;

    // The result of one word, with the options and lexicons (no cache).
    int16_t CheckOneWord(std::string_view word, std::string& replacement);

    struct CheckSession;

private:
    struct Block;

    void LoadSettings();
    void SaveSettings() const;
    void SaveLexiconList() const;
    Hunspell* Dictionary();
    bool DictionaryAccepts(const std::string& word);
    const LexiconEntry* FindInLexicons(std::string_view word) const;
    std::filesystem::path DictionaryFolder() const;
    std::filesystem::path LexiconFolder() const;
    std::filesystem::path DefaultUserLexicon() const;
    Block* FindBlock(int16_t block);
    // The interactive check.
    bool NextProblem(CheckSession& session);
    void ShowProblem(SpellDialogWindow* dialog, CheckSession& session);
    void FinishCheck(SpellDialogWindow* dialog, CheckSession& session, intptr_t result);
    void ChangeCurrent(SpellDialogWindow* dialog, CheckSession& session, bool all);
    void FillLexiconFiles(SpellDialogWindow* dialog, int select);
    void FillLexiconWords(SpellDialogWindow* dialog);
    int16_t SelectedDialogLexicon(SpellDialogWindow* dialog);

    Folders m_folders;
    std::string m_regTree = "Software\\Orvek\\SSCE";
    uint32_t m_options = 0;
    std::string m_language;
    int m_speed = 2;
    std::string m_selectedUserLex;
    std::unique_ptr<Hunspell> m_hunspell;
    std::string m_hunspellLanguage;
    // Lexicon ids: 0 the temporary lexicon, 1.. user lexicons (null when
    // closed; ids are never reused).
    std::vector<std::unique_ptr<UserLexicon>> m_lexicons;
    std::unordered_map<std::string, int16_t> m_results;
    std::map<int16_t, std::unique_ptr<Block>> m_blocks;
    int16_t m_nextBlock = 1;
    CheckSession* m_session = nullptr;
    std::filesystem::path m_pendingNewLexicon;  // named by "New Dictionary"
    std::string m_pendingNewLanguage;
    uint32_t m_statChecked = 0;
    uint32_t m_statChanged = 0;
    uint32_t m_statErrors = 0;
    bool m_settingsLoaded = false;
};

}  // namespace vantrel
