/*
 * Holds a user's words with an action for each, and moves them between memory and a tab-separated
 * text file. One map is keyed by the exact spelling and a second leads from the lower-case form to
 * one such spelling; Add and Remove keep the two in step. Load and Import read a file whole and
 * pass its lines through Parse to Add, so text from a file meets the same checks as a direct call.
 * Save and Export serialise the entries and replace the target file in one step.
 */
#include "platform/spelling/UserLexicon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "platform/spelling/WordRule.h"

namespace vantrel {

namespace {

constexpr size_t kMaxLineBytes = 4096;
constexpr uintmax_t kMaxLexiconBytes = 16u * 1024 * 1024;

// Changes ASCII letters only. The bytes of longer UTF-8 sequences are all 0x80 or above, so they
// pass through intact.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Tab and line breaks are the separators of the file format, so a word containing one could not be
// read back.
bool ValidWord(std::string_view word) {
    if (word.empty() || word.find_first_of("\t\r\n") != std::string_view::npos) {
        return false;
    }
    std::u16string wide = Utf8ToUtf16(word);
    size_t count = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        // Skips the second half of a surrogate pair, so a character outside the basic plane counts
        // once against the limit, not twice.
        if (!(wide[i] >= 0xDC00 && wide[i] <= 0xDFFF)) {
            ++count;
        }
    }
    return count <= static_cast<size_t>(kMaxWordCharacters);
}

bool ValidAction(char action) {
    return action == 'i' || action == 'x' || action == 'a' || action == 'c';
}

// On failure `out` is left alone, and `missing` lets the caller tell an absent file from one that
// can't be used. The size is checked before reading, so an oversized file is refused without being
// loaded.
bool ReadWhole(const std::filesystem::path& path, std::string& out, bool& missing) {
    missing = false;
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        missing = !std::filesystem::exists(path, ec);
        return false;
    }
    if (size > kMaxLexiconBytes) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

}  // namespace

// Writes a temporary file and renames it over the target, so a reader sees the old content or the
// new, never half of it.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // The temporary file goes in the target's own folder because rename cannot cross file systems.
    // mkstemp needs the six X at the end and overwrites them in place, hence the writable,
    // null-terminated copy below.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int raw = ::mkstemp(name.data());
    if (raw < 0) {
        return false;
    }
    platform::UniqueFd fd(raw);
    std::string tempPath(name.data());
    ::fchmod(fd.get(), 0600);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an empty or partial file.
    bool ok = platform::WriteExact(fd.get(), data.data(), data.size()) && ::fsync(fd.get()) == 0;
    // reset() stands first so that it runs even after a failed write, and its own failure counts
    // as well.
    ok = fd.reset() && ok;
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here does not change the result.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Adding a word that is already there overwrites its action and replacement. Nothing is changed
// when the input is refused.
bool UserLexicon::Add(std::string_view word, char action, std::string_view other) {
    if (!ValidWord(word) || !ValidAction(action) ||
        other.find_first_of("\t\r\n") != std::string_view::npos) {
        return false;
    }
    // The two change actions need a replacement; for 'i' and 'x' one is accepted but dropped
    // below.
    if ((action == 'a' || action == 'c') && (other.empty() || !ValidWord(other))) {
        return false;
    }
    LexiconEntry& entry = m_entries[std::string(word)];
    entry.action = action;
    entry.other = (action == 'a' || action == 'c') ? std::string(other) : std::string();
    // The latest spelling wins: after "Paris" and then "PARIS", the key "paris" leads to "PARIS",
    // though both entries remain.
    m_folded[Lower(word)] = std::string(word);
    return true;
}

bool UserLexicon::Remove(std::string_view word) {
    auto it = m_entries.find(std::string(word));
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    auto folded = m_folded.find(Lower(word));
    // The folded key may lead to a different spelling that is still present, and then it must
    // stay.
    if (folded != m_folded.end() && folded->second == word) {
        m_folded.erase(folded);
        // Another spelling may have been hidden behind the removed one. With "Paris" and "PARIS"
        // stored, removing "PARIS" points "paris" at "Paris", so lookups without regard to case
        // still find it.
        for (const auto& [text, entry] : m_entries) {
            if (Lower(text) == Lower(word)) {
                m_folded[Lower(word)] = text;
                break;
            }
        }
    }
    return true;
}

// The pointer leads into the map, so removing the word or calling Load makes it invalid.
const LexiconEntry* UserLexicon::Find(std::string_view word) const {
    auto it = m_entries.find(std::string(word));
    return it == m_entries.end() ? nullptr : &it->second;
}

// The exact spelling goes first, so that its own action applies even when the folded key leads to
// another spelling.
const LexiconEntry* UserLexicon::FindIgnoringCase(std::string_view word) const {
    if (const LexiconEntry* exact = Find(word)) {
        return exact;
    }
    auto it = m_folded.find(Lower(word));
    return it == m_folded.end() ? nullptr : Find(it->second);
}

std::string UserLexicon::Serialise() const {
    std::string out = "# Vantrel lexicon " + m_language + "\n";
    for (const auto& [word, entry] : m_entries) {
        out += word;
        out += '\t';
        out += entry.action;
        if (!entry.other.empty()) {
            out += '\t';
            out += entry.other;
        }
        out += '\n';
    }
    return out;
}

// Adds to the entries already present and skips bad lines without stopping. The result counts
// accepted lines, so a word listed twice counts twice.
int UserLexicon::Parse(std::string_view text) {
    int added = 0;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > kMaxLineBytes || line.empty()) {
            first = false;
            continue;
        }
        if (line.front() == '#') {
            constexpr std::string_view kHeader = "# Vantrel lexicon ";
            // The language is taken only from the very first line, and only if none is set yet.
            if (first && line.substr(0, kHeader.size()) == kHeader && m_language.empty()) {
                m_language = std::string(line.substr(kHeader.size()));
            }
            first = false;
            continue;
        }
        first = false;
        size_t tab = line.find('\t');
        // Without a tab, `tab` is npos and substr takes the whole line, so a plain list with one
        // word per line loads as words to accept.
        std::string_view word = line.substr(0, tab);
        char action = 'i';
        std::string_view other;
        if (tab != std::string_view::npos) {
            std::string_view rest = line.substr(tab + 1);
            if (rest.empty()) {
                continue;
            }
            action = rest.front();
            if (rest.size() > 1) {
                // The action is a single character: "teh\ta\tthe" gives 'a' and "the", while
                // "teh\tab" is skipped.
                if (rest[1] != '\t') {
                    continue;
                }
                other = rest.substr(2);
            }
        }
        if (Add(word, action, other)) {
            ++added;
        }
    }
    return added;
}

// The old entries go first, so a failed load leaves the lexicon empty. A file that does not exist
// yet counts as success, as for a new lexicon.
bool UserLexicon::Load() {
    m_entries.clear();
    m_folded.clear();
    if (Temporary()) {
        return true;
    }
    std::string text;
    bool missing = false;
    if (!ReadWhole(m_path, text, missing)) {
        return missing;
    }
    Parse(text);
    return true;
}

bool UserLexicon::Save() const {
    return !Temporary() && WriteFileReplacing(m_path, Serialise());
}

// Merges into the current entries, and imported lines win over existing ones. It returns -1 if the
// file can't be read, and 0 if it was read but nothing was accepted.
int UserLexicon::Import(const std::filesystem::path& from) {
    std::string text;
    bool missing = false;
    if (!ReadWhole(from, text, missing)) {
        return -1;
    }
    // Parse may adopt the language in the imported file's header when none is set; restoring it
    // keeps an import to words alone.
    std::string language = m_language;
    int added = Parse(text);
    m_language = language;
    return added;
}

// Unlike Save, this also works for a temporary lexicon, since the caller supplies the path.
bool UserLexicon::Export(const std::filesystem::path& to) const {
    return WriteFileReplacing(to, Serialise());
}

}  // namespace vantrel
