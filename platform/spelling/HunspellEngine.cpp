/*
 * Checks single words and blocks of text against lexicons and a Hunspell dictionary, and offers
 * suggestions. LoadSettings reads the registry on first need and opens the user lexicons; the
 * setters load first, change one value and then save. A block runs from SSCE_OpenBlock to
 * SSCE_CheckBlock, which stops at a problem word, then perhaps SSCE_ReplaceBlockWord, then
 * SSCE_NextBlockWord to step past it, and at last SSCE_CloseBlock. SSCE_CheckBlock hands its words
 * to SSCE_CheckWord, which answers from m_results where it can and otherwise asks CheckOneWord.
 * Those remembered results depend on options, language and lexicons, so a change to one of these
 * must clear them.
 */
#include "platform/spelling/HunspellEngine.h"

#include <algorithm>
#include <cstring>
#include <hunspell/hunspell.hxx>

#include "platform/Registry.h"
#include "platform/XdgFolders.h"
#include "platform/spelling/SpellScore.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {

namespace {

using platform::RegistryRoot;
using platform::RegistryType;

// Used when the registry tree holds no "Options" value. A stored value replaces this set as a
// whole; the two are not merged.
constexpr uint32_t kDefaultOptions = kOptIgnoreWithNumbers | kOptIgnoreDomainNames |
                                     kOptReportDoubled | kOptCaseSensitive | kOptPhonetic |
                                     kOptTypographical | kOptAutoCorrect;
// Bounds the memory m_results can take. On reaching it SSCE_CheckWord drops the whole table rather
// than picking entries to evict.
constexpr size_t kMaxRememberedResults = 200000;

// On failure out is left as it was, so a caller can preset a default. Trailing NULs are cut
// because the stored data may include the string's terminator, which would spoil comparisons and
// paths.
bool ReadRegString(const std::string& key, const char* name, std::string& out) {
    platform::RegistryValue value;
    if (platform::RegQueryValue(RegistryRoot::CurrentUser, key, name, value) !=
            platform::RegistryStatus::Ok ||
        value.type != RegistryType::String) {
        return false;
    }
    out.assign(value.data.begin(), value.data.end());
    while (!out.empty() && out.back() == '\0') {
        out.pop_back();
    }
    return true;
}

// Leaves out untouched unless the value is a DWORD of exactly 4 bytes; callers rely on this to
// keep their preset default. The bytes are copied in the machine's own order, as WriteRegDword
// stores them.
bool ReadRegDword(const std::string& key, const char* name, uint32_t& out) {
    platform::RegistryValue value;
    if (platform::RegQueryValue(RegistryRoot::CurrentUser, key, name, value) !=
            platform::RegistryStatus::Ok ||
        value.type != RegistryType::Dword || value.data.size() != 4) {
        return false;
    }
    std::memcpy(&out, value.data.data(), 4);
    return true;
}

void WriteRegString(const std::string& key, const char* name, const std::string& text) {
    platform::RegSetValue(RegistryRoot::CurrentUser, key, name, RegistryType::String,
                          platform::RegStringData(text));
}

void WriteRegDword(const std::string& key, const char* name, uint32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    platform::RegSetValue(RegistryRoot::CurrentUser, key, name, RegistryType::Dword, bytes);
}

// Knows ASCII and the Latin-1 capitals. 0xD7 lies in that range but is the multiplication sign, as
// 0xF7 in IsLower is the division sign.
bool IsUpper(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
bool IsLower(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// What CheckOneWord needs to know of a word's spelling to apply the "ignore" options, gathered in
// one pass by ShapeOf.
struct Shape {
    int letters = 0;
    int upper = 0;
    int digits = 0;
    bool firstUpper = false;
    bool upperAfterLower = false;
    bool dotInside = false;
    bool at = false;
};

// For "McDonald2" this gives 8 letters, 2 upper, 1 digit, firstUpper, and upperAfterLower because
// the D follows a small c. Letters outside ASCII and Latin-1 count as letters without being upper,
// and set seenLower.
Shape ShapeOf(std::u16string_view word) {
    Shape s;
    bool seenLower = false;
    for (size_t i = 0; i < word.size(); ++i) {
        char32_t c = word[i];
        if (IsDigit(c)) {
            ++s.digits;
        } else if (IsUpper(c)) {
            ++s.letters;
            ++s.upper;
            // Counts letters, not positions, so leading digits or signs don't hide a capital: "3D"
            // has firstUpper set.
            if (s.letters == 1) {
                s.firstUpper = true;
            }
            if (seenLower) {
                s.upperAfterLower = true;
            }
        } else if (IsLower(c) || IsLetterOrDigit(c)) {
            ++s.letters;
            // A stop counts as inside only when something follows it: "etc." leaves dotInside
            // false, "site.org" sets it.
            seenLower = true;
        } else if (c == '.' && i + 1 < word.size()) {
            s.dotInside = true;
        } else if (c == '@') {
            s.at = true;
        }
    }
    return s;
}

// Works on UTF-8 bytes, so it changes only an ASCII first letter. Bytes of a multi-byte character
// are all above 0x7F and stay whole; LowerAscii relies on the same.
std::string Capitalised(const std::string& word) {
    std::string out = word;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') {
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    }
    return out;
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// One open text and the place reached in it. All offsets count UTF-16 units of text, and cursor +
// wordLength stays within it. The previous word is kept to detect doubled words.
struct HunspellEngine::Block {
    std::u16string text;
    size_t cursor = 0;      // start of the current word
    size_t wordLength = 0;  // its length; 0 before the first check
    std::u16string previousWord;
    // Offset just past the previous word; the gap from here to the next word decides whether a
    // repeat counts as doubled.
    size_t previousEnd = 0;
    bool havePrevious = false;
};

HunspellEngine::HunspellEngine() : HunspellEngine(Folders{}) {}

HunspellEngine::HunspellEngine(Folders folders) : m_folders(std::move(folders)) {
    // Must be the first element: a lexicon's id is its index, id 0 means the temporary lexicon,
    // and the loops over user lexicons start at 1.
    m_lexicons.push_back(std::make_unique<UserLexicon>());  // the temporary lexicon
}

// Defined here, where Block and Hunspell are complete types; the header only declares them, and
// the unique_ptr members need the full types to delete their objects.
HunspellEngine::~HunspellEngine() = default;

std::filesystem::path HunspellEngine::DictionaryFolder() const {
    return m_folders.dictionaries.empty() ? std::filesystem::path("/usr/share/hunspell")
                                          : m_folders.dictionaries;
}

std::filesystem::path HunspellEngine::LexiconFolder() const {
    return m_folders.lexicons.empty() ? platform::VantrelDataFolder() / "spelling"
                                      : m_folders.lexicons;
}

std::filesystem::path HunspellEngine::DefaultUserLexicon() const {
    return LexiconFolder() / "Personal.tlx";
}

// A code that is not in the table serves as its own name, so a dictionary "hu_HU" is listed as
// "hu_HU".
std::string HunspellEngine::LanguageName(const std::string& code) {
    static const std::map<std::string, std::string> kNames = {
        {"en_US", "English (United States)"},   {"en_GB", "English (United Kingdom)"},
        {"en_AU", "English (Australia)"},       {"en_CA", "English (Canada)"},
        {"en_ZA", "English (South Africa)"},    {"de_DE", "German (Germany)"},
        {"de_AT", "German (Austria)"},          {"de_CH", "German (Switzerland)"},
        {"fr_FR", "French (France)"},           {"fr_CA", "French (Canada)"},
        {"es_ES", "Spanish (Spain)"},           {"es_MX", "Spanish (Mexico)"},
        {"it_IT", "Italian (Italy)"},           {"nl_NL", "Dutch (Netherlands)"},
        {"pt_PT", "Portuguese (Portugal)"},     {"pt_BR", "Portuguese (Brazil)"},
        {"sv_SE", "Swedish (Sweden)"},          {"da_DK", "Danish (Denmark)"},
        {"nb_NO", "Norwegian Bokmal (Norway)"}, {"fi_FI", "Finnish (Finland)"},
        {"pl_PL", "Polish (Poland)"},           {"cs_CZ", "Czech (Czech Republic)"},
        {"ru_RU", "Russian (Russia)"},
    };
    auto it = kNames.find(code);
    return it == kNames.end() ? code : it->second;
}

// Lists a language when both its .dic and .aff are regular files, as Hunspell needs the pair. If
// the folder can't be opened the iterator starts at its end and the list is empty.
std::vector<SpellLanguage> HunspellEngine::InstalledLanguages() const {
    std::vector<SpellLanguage> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(DictionaryFolder(), ec)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".dic") {
            continue;
        }
        std::filesystem::path aff = path;
        aff.replace_extension(".aff");
        std::error_code e2;
        if (!std::filesystem::is_regular_file(path, e2) ||
            !std::filesystem::is_regular_file(aff, e2)) {
            continue;
        }
        std::string code = path.stem().string();
        out.push_back({code, LanguageName(code)});
    }
    // Directory order is unspecified. Sorting makes the list steady, and with it the language
    // LoadSettings falls back on when it takes the first one.
    std::sort(out.begin(), out.end(),
              [](const SpellLanguage& a, const SpellLanguage& b) { return a.code < b.code; });
    return out;
}

void HunspellEngine::SSCE_SetRegTreeName(std::string_view path) {
    if (path.empty()) {
        return;
    }
    m_regTree = platform::NormaliseKeyPath(path);
    // Clearing the flag makes LoadSettings read again from the new tree instead of returning at
    // once.
    m_settingsLoaded = false;
    LoadSettings();
}

// Runs once per registry tree; later calls return at the flag. It does not write anything back, so
// a fallback chosen here reaches the registry only when a setter saves.
void HunspellEngine::LoadSettings() {
    if (m_settingsLoaded) {
        return;
    }
    m_settingsLoaded = true;
    uint32_t options = kDefaultOptions;
    ReadRegDword(m_regTree, "Options", options);
    m_options = options;
    uint32_t speed = 2;
    // A stored speed outside 1 to 3 is ignored and m_speed keeps its value.
    if (ReadRegDword(m_regTree, "SuggestSpeed", speed) && speed >= 1 && speed <= 3) {
        m_speed = static_cast<int>(speed);
    }
    std::vector<SpellLanguage> installed = InstalledLanguages();
    std::string language;
    ReadRegString(m_regTree, "MainLanguage", language);
    auto has = [&](const std::string& code) {
        return std::any_of(installed.begin(), installed.end(),
                           [&](const SpellLanguage& l) { return l.code == code; });
    };
    // An unset or uninstalled language falls back to en_US, then to the first installed code. With
    // no dictionary at all it becomes empty, which makes Dictionary return null.
    if (!has(language)) {
        language = has("en_US") ? "en_US" : (installed.empty() ? "" : installed.front().code);
    }
    // Has to be set before the lexicons are opened below, since OpenUserLexicon gives this
    // language to a lexicon that has none.
    m_language = language;
    // User lexicons: those listed, else the personal one.
    for (size_t i = 1; i < m_lexicons.size(); ++i) {
        m_lexicons[i].reset();
    }
    std::string list;
    std::vector<std::filesystem::path> files;
    // A list that is present but empty opens nothing, so a user who closed all lexicons keeps it
    // that way. Only a missing value brings in the personal lexicon.
    if (ReadRegString(m_regTree, "UserLexicons", list)) {
        size_t pos = 0;
        // Splits at line ends and skips empty pieces. "/a\n/b\n" gives "/a" (0 to 2) and "/b" (3
        // to 5); at position 6 the piece is empty, and 7 ends the loop.
        while (pos <= list.size()) {
            size_t end = list.find('\n', pos);
            if (end == std::string::npos)
                end = list.size();
            if (end > pos)
                files.emplace_back(list.substr(pos, end - pos));
            pos = end + 1;
        }
    } else {
        files.push_back(DefaultUserLexicon());
    }
    for (const auto& file : files) {
        OpenUserLexicon(file);
    }
    ReadRegString(m_regTree, "SelectedUserLex", m_selectedUserLex);
    m_results.clear();
}

void HunspellEngine::SaveSettings() const {
    WriteRegDword(m_regTree, "Options", m_options);
    WriteRegDword(m_regTree, "SuggestSpeed", static_cast<uint32_t>(m_speed));
    WriteRegString(m_regTree, "MainLanguage", m_language);
}

// Writes the open lexicons in id order, one path a line, skipping closed slots. Kept apart from
// SaveSettings, so changing an option does not rewrite the list.
void HunspellEngine::SaveLexiconList() const {
    std::string list;
    for (size_t i = 1; i < m_lexicons.size(); ++i) {
        if (m_lexicons[i]) {
            list += m_lexicons[i]->Path().string();
            list += '\n';
        }
    }
    WriteRegString(m_regTree, "UserLexicons", list);
    WriteRegString(m_regTree, "SelectedUserLex", m_selectedUserLex);
}

void HunspellEngine::SetOptions(uint32_t options) {
    // Loading first matters: otherwise the first lazy load later would overwrite the new value
    // with the stored one.
    LoadSettings();
    m_options = options;
    m_results.clear();
    SaveSettings();
}

// On false nothing has changed. On success the old Hunspell object stays until Dictionary is next
// called and sees that the language differs.
bool HunspellEngine::SetMainLanguage(const std::string& code) {
    LoadSettings();
    std::vector<SpellLanguage> installed = InstalledLanguages();
    if (std::none_of(installed.begin(), installed.end(),
                     [&](const SpellLanguage& l) { return l.code == code; })) {
        return false;
    }
    m_language = code;
    m_results.clear();
    SaveSettings();
    return true;
}

void HunspellEngine::SetSuggestSpeed(int speed) {
    LoadSettings();
    // Speed governs suggestions, not whether a word is right, so the remembered results stay valid
    // here.
    m_speed = std::clamp(speed, 1, 3);
    SaveSettings();
}

// Builds the Hunspell object on first use and again when the language has changed. The engine owns
// it, so don't hold the pointer across a language change. Null means no language is installed.
Hunspell* HunspellEngine::Dictionary() {
    LoadSettings();
    if (m_language.empty()) {
        return nullptr;
    }
    if (!m_hunspell || m_hunspellLanguage != m_language) {
        std::filesystem::path dic = DictionaryFolder() / (m_language + ".dic");
        std::filesystem::path aff = DictionaryFolder() / (m_language + ".aff");
        m_hunspell = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
        m_hunspellLanguage = m_language;
    }
    return m_hunspell.get();
}

std::vector<std::filesystem::path> HunspellEngine::UserLexiconFiles() const {
    std::vector<std::filesystem::path> out;
    for (size_t i = 1; i < m_lexicons.size(); ++i) {
        if (m_lexicons[i])
            out.push_back(m_lexicons[i]->Path());
    }
    return out;
}

// Returns the existing id if the path is already open, so opening twice is harmless. The path must
// be absolute. The list in the registry is not written here; callers wanting the lexicon
// remembered need SaveLexiconList.
int16_t HunspellEngine::OpenUserLexicon(const std::filesystem::path& path,
                                        const std::string& language) {
    if (path.empty() || !path.is_absolute()) {
        return kSpellIdFailed;
    }
    for (size_t i = 1; i < m_lexicons.size(); ++i) {
        if (m_lexicons[i] && m_lexicons[i]->Path() == path) {
            return static_cast<int16_t>(i);
        }
    }
    // Ids are int16_t. With 0x7FFE slots the next id is 0x7FFE, which still fits. Closed slots
    // count too, as they are not reclaimed.
    if (m_lexicons.size() >= 0x7FFF) {
        return kSpellIdFailed;
    }
    auto lexicon = std::make_unique<UserLexicon>(path);
    if (!lexicon->Load()) {
        return kSpellIdFailed;
    }
    // A language recorded in the lexicon itself wins over the one passed in, and that over the
    // main language.
    if (lexicon->Language().empty()) {
        lexicon->SetLanguage(language.empty() ? m_language : language);
    }
    m_lexicons.push_back(std::move(lexicon));
    // Words judged wrong earlier may be in the new lexicon, or the reverse.
    m_results.clear();
    return static_cast<int16_t>(m_lexicons.size() - 1);
}

bool HunspellEngine::CloseUserLexicon(const std::filesystem::path& path) {
    for (size_t i = 1; i < m_lexicons.size(); ++i) {
        if (m_lexicons[i] && m_lexicons[i]->Path() == path) {
            // Empties the slot and keeps it, so the ids of later lexicons don't shift. Pointers
            // got from Lexicon for this id are dead from here on.
            m_lexicons[i].reset();
            if (m_selectedUserLex == path.string()) {
                m_selectedUserLex.clear();
            }
            m_results.clear();
            SaveLexiconList();
            return true;
        }
    }
    return false;
}

// The path need not be open; SSCE_GetSelUserLexFile compares it with the open files when it is
// read.
void HunspellEngine::SelectUserLexicon(const std::filesystem::path& path) {
    m_selectedUserLex = path.string();
    SaveLexiconList();
}

// Null for an id out of range and for a closed lexicon, so callers must test the result. The
// engine keeps ownership.
UserLexicon* HunspellEngine::Lexicon(int16_t lexId) {
    if (lexId < 0 || static_cast<size_t>(lexId) >= m_lexicons.size()) {
        return nullptr;
    }
    return m_lexicons[static_cast<size_t>(lexId)].get();
}

bool HunspellEngine::RemoveFromLex(int16_t lexId, std::string_view word) {
    UserLexicon* lexicon = Lexicon(lexId);
    if (lexicon == nullptr || !lexicon->Remove(word)) {
        return false;
    }
    m_results.clear();
    // The temporary lexicon has no file, so removal in memory completes it; a user lexicon must
    // also be saved for the call to succeed.
    return lexicon->Temporary() || lexicon->Save();
}

// Lexicons are searched in id order and the first match wins, so an entry in the temporary lexicon
// overrides one in a user lexicon.
const LexiconEntry* HunspellEngine::FindInLexicons(std::string_view word) const {
    bool caseSensitive = (m_options & kOptCaseSensitive) != 0;
    for (const auto& lexicon : m_lexicons) {
        if (!lexicon)
            continue;
        const LexiconEntry* entry =
            caseSensitive ? lexicon->Find(word) : lexicon->FindIgnoringCase(word);
        if (entry != nullptr)
            return entry;
    }
    // A capitalised word matches a lexicon's word written small.
    if (caseSensitive) {
        std::string lower = LowerAscii(std::string(word));
        if (lower != word && Capitalised(lower) == word) {
            for (const auto& lexicon : m_lexicons) {
                if (!lexicon)
                    continue;
                if (const LexiconEntry* entry = lexicon->Find(lower))
                    return entry;
            }
        }
    }
    return nullptr;
}

bool HunspellEngine::DictionaryAccepts(const std::string& word) {
    Hunspell* dictionary = Dictionary();
    if (dictionary == nullptr) {
        return true;  // without a dictionary nothing is reported
    }
    return dictionary->spell(word);
}

// Order decides the outcome: lexicon entries first, then the "ignore" options, then the dictionary
// with looser and looser forms of the word. 0 means accepted; replacement is filled only for the
// two change results.
int16_t HunspellEngine::CheckOneWord(std::string_view rawWord, std::string& replacement) {
    replacement.clear();
    std::string word(rawWord);
    // Quotes around a word are not part of it.
    while (!word.empty() && word.front() == '\'')
        word.erase(0, 1);
    // The three bytes form one UTF-8 character and have to go together, or the rest would not be
    // valid text.
    if (word.size() >= 3 && word.compare(0, 3, "\xE2\x80\x99") == 0)
        word.erase(0, 3);
    if (word.empty()) {
        return 0;
    }
    std::u16string wide = Utf8ToUtf16(word);
    Shape shape = ShapeOf(wide);
    if (shape.letters == 0) {
        return 0;  // numbers alone
    }
    std::string undotted = word;
    while (undotted.size() > 1 && undotted.back() == '.')
        undotted.pop_back();
    // The word is looked up with its stops first, so an entry such as "etc." can match, and then
    // without them.
    const LexiconEntry* entry = FindInLexicons(word);
    if (entry == nullptr && undotted != word)
        entry = FindInLexicons(undotted);
    if (entry != nullptr) {
        switch (entry->action) {
            case kLexIgnore:
                return 0;
            case kLexExclude:
                return SSCE_EXCLUDED;
            case kLexAutoChange:
                replacement = entry->other;
                return SSCE_AUTO_CHANGE;
            case kLexChange:
                replacement = entry->other;
                return SSCE_CONDITIONAL_CHANGE;
            default:
                break;
        }
    }
    if ((m_options & kOptIgnoreDomainNames) && (shape.dotInside || shape.at))
        return 0;
    if ((m_options & kOptIgnoreWithNumbers) && shape.digits > 0)
        return 0;
    // A single capital such as "I" is not treated as an all-capitals word and goes on to the other
    // tests.
    if ((m_options & kOptIgnoreAllCaps) && shape.letters > 1 && shape.upper == shape.letters)
        return 0;
    if ((m_options & kOptIgnoreCapitalized) && shape.firstUpper)
        return 0;
    if ((m_options & kOptIgnoreMixedCase) && shape.upperAfterLower)
        return 0;
    // Reached only with the domain name option off; such a word is reported without asking the
    // dictionary.
    if (shape.at) {
        return SSCE_MISSPELLED;
    }
    if (DictionaryAccepts(word)) {
        return 0;
    }
    // "etc." and "e.g." are words with their stop; "is." at a sentence's end
    // is "is".
    std::string bare = word;
    while (!bare.empty() && bare.back() == '.')
        bare.pop_back();
    // A plural's possessive: "users'".
    if (bare.size() > 1 && bare.back() == '\'')
        bare.pop_back();
    if (bare.size() > 3 && bare.compare(bare.size() - 3, 3, "\xE2\x80\x99") == 0)
        bare.resize(bare.size() - 3);
    if (bare != word && !bare.empty() && DictionaryAccepts(bare)) {
        return 0;
    }
    // With case ignored, "pARIS" is tried as "paris" and then as "Paris", so a proper name is
    // accepted however it is typed.
    if (!(m_options & kOptCaseSensitive)) {
        std::string lower = LowerAscii(bare);
        if (DictionaryAccepts(lower) || DictionaryAccepts(Capitalised(lower))) {
            return 0;
        }
    }
    // The word is known only with a capital: "paris" is rejected but "Paris" accepted, which gets
    // its own result instead of a plain misspelling.
    if (DictionaryAccepts(Capitalised(bare)) && Capitalised(bare) != bare) {
        return SSCE_UNCAPPED;
    }
    return SSCE_MISSPELLED;
}

// The key is the word as passed in, quotes and stops included. sid must be 1, the id SSCE_GetSid
// returns.
int16_t HunspellEngine::SSCE_CheckWord(int16_t sid, std::string_view word,
                                       std::string& replacement) {
    if (sid != 1) {
        return -1;
    }
    LoadSettings();
    replacement.clear();
    std::string key(word);
    auto it = m_results.find(key);
    // The table holds the result code but not the replacement text, so the two change results are
    // worked out afresh to fill replacement.
    if (it != m_results.end() && it->second != SSCE_AUTO_CHANGE &&
        it->second != SSCE_CONDITIONAL_CHANGE) {
        return it->second;
    }
    int16_t result = CheckOneWord(word, replacement);
    if (m_results.size() >= kMaxRememberedResults) {
        m_results.clear();
    }
    m_results.emplace(std::move(key), result);
    return result;
}

int16_t HunspellEngine::SSCE_GetAutoCorrect() {
    LoadSettings();
    return (m_options & kOptAutoCorrect) ? 1 : 0;
}

// Keeps its own UTF-16 copy, so the caller's text may go away. At most 64 blocks can be open,
// which makes SSCE_CloseBlock a duty.
int16_t HunspellEngine::SSCE_OpenBlock(int16_t sid, std::string_view text) {
    if (sid != 1 || m_blocks.size() >= 64) {
        return kSpellIdFailed;
    }
    LoadSettings();
    auto block = std::make_unique<Block>();
    block->text = Utf8ToUtf16(text);
    int16_t id = m_nextBlock;
    // Ids run from 1 to 0x7000 and then start again at 1, which keeps them positive in an int16_t.
    m_nextBlock = static_cast<int16_t>(m_nextBlock >= 0x7000 ? 1 : m_nextBlock + 1);
    m_blocks[id] = std::move(block);
    return id;
}

HunspellEngine::Block* HunspellEngine::FindBlock(int16_t block) {
    auto it = m_blocks.find(block);
    return it == m_blocks.end() ? nullptr : it->second.get();
}

// Passes over accepted words and returns at the first problem or at the end. The cursor stays on
// the reported word, so calling again without SSCE_NextBlockWord checks that same word once more.
int16_t HunspellEngine::SSCE_CheckBlock(int16_t sid, int16_t blockId, std::string& word,
                                        std::string& replacement) {
    Block* block = FindBlock(blockId);
    if (sid != 1 || block == nullptr) {
        return -1;
    }
    word.clear();
    replacement.clear();
    size_t from = block->cursor;
    while (true) {
        WordSpan span = NextWord(block->text, static_cast<int>(from));
        if (span.start < 0) {
            block->cursor = block->text.size();
            // With no current word, SSCE_ReplaceBlockWord refuses and SSCE_NextBlockWord does
            // nothing.
            block->wordLength = 0;
            return SSCE_END_OF_BLOCK;
        }
        span = WithoutFinalStops(block->text, span);
        std::u16string_view text(block->text.data() + span.start, static_cast<size_t>(span.length));
        block->cursor = static_cast<size_t>(span.start);
        block->wordLength = static_cast<size_t>(span.length);
        word = Utf16ToUtf8(text);
        int16_t result = SSCE_CheckWord(sid, word, replacement);
        if (result < 0) {
            return result;
        }
        bool doubled = false;
        // The comparison is exact, so "The the" is not a repeat. Only blanks and tabs may lie
        // between: "the the" has the gap 3 to 4 and is doubled, while a comma or line break in the
        // gap rules it out.
        if ((m_options & kOptReportDoubled) && block->havePrevious && block->previousWord == text) {
            doubled = true;
            for (size_t i = block->previousEnd; i < static_cast<size_t>(span.start); ++i) {
                char16_t c = block->text[i];
                if (c != ' ' && c != '\t') {
                    doubled = false;
                }
            }
        }
        // A word that already has a problem keeps that result; doubling is reported only for an
        // otherwise accepted word.
        if (doubled && result == 0) {
            result = SSCE_DOUBLED_WORD;
        }
        if (result != 0) {
            return result;
        }
        block->previousWord.assign(text);
        block->previousEnd = static_cast<size_t>(span.start + span.length);
        block->havePrevious = true;
        from = block->previousEnd;
    }
}

// The cursor is an offset in UTF-16 units, not in bytes of the UTF-8 text given to SSCE_OpenBlock,
// and it reflects replacements made so far.
int16_t HunspellEngine::SSCE_GetBlockInfo(int16_t, int16_t blockId, int32_t* cursor) {
    Block* block = FindBlock(blockId);
    if (block == nullptr) {
        return -1;
    }
    if (cursor != nullptr) {
        *cursor = static_cast<int32_t>(block->cursor);
    }
    return 0;
}

int16_t HunspellEngine::SSCE_ReplaceBlockWord(int16_t, int16_t blockId,
                                              std::string_view replacement) {
    Block* block = FindBlock(blockId);
    if (block == nullptr || block->wordLength == 0) {
        return -1;
    }
    std::u16string wide = Utf8ToUtf16(replacement);
    block->text.replace(block->cursor, block->wordLength, wide);
    // The replacement becomes the current word, so SSCE_NextBlockWord steps over all of it. An
    // empty one leaves length 0: the cursor stays where the word was cut and the previous word is
    // kept.
    block->wordLength = wide.size();
    return 0;
}

int16_t HunspellEngine::SSCE_NextBlockWord(int16_t, int16_t blockId) {
    Block* block = FindBlock(blockId);
    if (block == nullptr) {
        return -1;
    }
    if (block->wordLength > 0) {
        // Records the word just left, reported or replaced, so that a repeat following it is still
        // noticed.
        block->previousWord = block->text.substr(block->cursor, block->wordLength);
        block->previousEnd = block->cursor + block->wordLength;
        block->havePrevious = true;
        block->cursor += block->wordLength;
        block->wordLength = 0;
    }
    return 0;
}

int16_t HunspellEngine::SSCE_CloseBlock(int16_t, int16_t blockId) {
    return m_blocks.erase(blockId) == 1 ? 0 : -1;
}

int16_t HunspellEngine::SSCE_GetMinSuggestDepth() {
    LoadSettings();
    return static_cast<int16_t>(m_speed);
}

// Returns the number of suggestions, or -1 for a wrong sid or empty word. The lexicon's own
// replacement goes in first, then Hunspell's words with a computed score.
int16_t HunspellEngine::SSCE_Suggest(int16_t sid, std::string_view word, int16_t depth,
                                     std::vector<SpellSuggestion>& suggestions,
                                     size_t maxSuggestions) {
    suggestions.clear();
    if (sid != 1 || word.empty()) {
        return -1;
    }
    LoadSettings();
    std::string replacement;
    if (const LexiconEntry* entry = FindInLexicons(word)) {
        if (!entry->other.empty()) {
            suggestions.push_back({entry->other, 100});
        }
    }
    Hunspell* dictionary = Dictionary();
    if (dictionary != nullptr) {
        std::vector<std::string> found = dictionary->suggest(std::string(word));
        // Depth 1 keeps the nearest few, 3 all Hunspell finds.
        size_t keep = depth <= 1 ? 4 : depth == 2 ? 8 : found.size();
        // The limit counts Hunspell's words before duplicates are dropped. At depth 1, if one of
        // the first 4 equals the lexicon's word, the list ends with 1 + 3 = 4 entries.
        for (size_t i = 0; i < found.size() && i < keep; ++i) {
            if (std::any_of(suggestions.begin(), suggestions.end(),
                            [&](const SpellSuggestion& s) { return s.text == found[i]; })) {
                continue;
            }
            suggestions.push_back({found[i], SuggestionScore(word, found[i])});
        }
    }
    // Best first: by score, Hunspell's order among equals.
    std::stable_sort(
        suggestions.begin(), suggestions.end(),
        [](const SpellSuggestion& a, const SpellSuggestion& b) { return a.score > b.score; });
    // Cut after sorting, so the entries lost are the lowest scored.
    if (suggestions.size() > maxSuggestions) {
        suggestions.resize(maxSuggestions);
    }
    return static_cast<int16_t>(suggestions.size());
}

// An empty name means the temporary lexicon, id 0. Another name is opened if it isn't open yet, so
// this lookup can add a lexicon.
int16_t HunspellEngine::SSCE_GetLexId(std::string_view lexFile) {
    LoadSettings();
    if (lexFile.empty()) {
        return 0;
    }
    return OpenUserLexicon(std::filesystem::path(std::string(lexFile)));
}

// Returns the selected file only while it is open, otherwise the first open one. With none open it
// tries the personal lexicon; the result is empty if that fails too. The stored selection is not
// altered.
std::string HunspellEngine::SSCE_GetSelUserLexFile() {
    LoadSettings();
    if (!m_selectedUserLex.empty()) {
        for (const auto& file : UserLexiconFiles()) {
            if (file.string() == m_selectedUserLex)
                return m_selectedUserLex;
        }
    }
    std::vector<std::filesystem::path> files = UserLexiconFiles();
    if (files.empty()) {
        OpenUserLexicon(DefaultUserLexicon());
        files = UserLexiconFiles();
    }
    return files.empty() ? std::string() : files.front().string();
}

int16_t HunspellEngine::SSCE_AddToLex(int16_t sid, int16_t lexId, std::string_view word,
                                      char action, std::string_view otherWord) {
    UserLexicon* lexicon = Lexicon(lexId);
    if (sid != 1 || lexicon == nullptr) {
        return -1;
    }
    if (!lexicon->Add(word, action, otherWord)) {
        return -1;
    }
    m_results.clear();
    if (!lexicon->Temporary()) {
        // The folder may not exist before the first save. The error code is not examined because a
        // failure shows up in Save.
        std::error_code ec;
        std::filesystem::create_directories(lexicon->Path().parent_path(), ec);
        if (!lexicon->Save()) {
            // Takes the word out again when it could not be stored, so that a failed call does not
            // leave it accepted in memory.
            lexicon->Remove(word);
            return -1;
        }
    }
    return 0;
}

// Each pointer may be null when the caller doesn't want that count.
void HunspellEngine::SSCE_GetStatistics(uint32_t* checked, uint32_t* changed, uint32_t* errors) {
    if (checked != nullptr)
        *checked = m_statChecked;
    if (changed != nullptr)
        *changed = m_statChanged;
    if (errors != nullptr)
        *errors = m_statErrors;
}

}  // namespace vantrel
