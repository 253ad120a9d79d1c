// A user lexicon: words with an action and, for the change actions, a
// replacement. Stored as UTF-8 text, one entry a line:
//
//   # Vantrel lexicon <language>
//   word<TAB>action[<TAB>replacement]
//
// Actions: i ignore (accept), x exclude, a auto-change, c change. Lines that
// do not parse are skipped; words are at most 63 characters. Every write
// goes to a temporary file in the same folder, is synced and renamed over
// the old file, so a crash leaves the old lexicon or the new one.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct LexiconEntry {
    char action = 'i';
    std::string other;
};

class UserLexicon {
public:
    UserLexicon() = default;
    explicit UserLexicon(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& Path() const { return m_path; }
    bool Temporary() const { return m_path.empty(); }
    const std::string& Language() const { return m_language; }
    void SetLanguage(std::string language) { m_language = std::move(language); }

    // Reads the file; false when it cannot be read (a missing file is an
    // empty lexicon, and true).
    bool Load();
    // Writes the lexicon crash-safely; false on failure (the old file stays).
    bool Save() const;
    // Reads entries from another file in the same format (or a plain word
    // list, one word a line, each taken as "i"). The number added, -1 when
    // the file cannot be read.
    int Import(const std::filesystem::path& from);
    // Writes the entries to `to` (crash-safe); false on failure.
    bool Export(const std::filesystem::path& to) const;

    // Adds or replaces; false for a word that is empty, too long or holds a
    // tab or line break.
    bool Add(std::string_view word, char action, std::string_view other);
    bool Remove(std::string_view word);
    const LexiconEntry* Find(std::string_view word) const;
    // The entry for the word compared without regard to ASCII case.
    const LexiconEntry* FindIgnoringCase(std::string_view word) const;
    const std::map<std::string, LexiconEntry>& Entries() const { return m_entries; }

    // The text of the file.
    std::string Serialise() const;
    // Parses text of the file format into entries; returns the number read.
    int Parse(std::string_view text);

private:
    std::filesystem::path m_path;
    std::string m_language;
    std::map<std::string, LexiconEntry> m_entries;
    std::map<std::string, std::string> m_folded;  // lower-cased -> word
};

// Writes `data` to `path` through a temporary file in the same folder,
// synced and renamed over the old file; the folder is synced after. False on
// any failure, with the old file untouched and no temporary left.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view data);

}  // namespace vantrel
