/*
 * Finds a MIME type for a file name in two stages. GetContentType first asks the registry by
 * extension, and only a missing or empty answer sends the whole name on to LookUpMimeGlobs. That
 * function scans a pattern list which is parsed from the globs2 files on first use and then shared
 * by later calls.
 */
#include "app/message/ContentType.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "foundation/settings/RegistryAccess.h"
#include "platform/AsciiText.h"

namespace vantrel {

namespace {

struct Glob {
    int weight;
    std::string type;
    std::string pattern;  // "*.ext" or a literal name
    bool caseSensitive;
};

// The user's own folder comes first, then the system ones. LookUpMimeGlobs lets the first loaded
// pattern win a full tie, so this order decides between equal patterns.
std::vector<std::string> MimeFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home) {
        folders.push_back(home);
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        folders.push_back(std::string(h) + "/.local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t colon = list.find(':', start);
        const std::string part =
            list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty parts are dropped, so "/a::/b" gives just "/a" and "/b".
        if (!part.empty())
            folders.push_back(part);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return folders;
}

// Only the simple patterns: "*.suffix" without further wildcards, and
// literal names. Those cover the extensions attachments carry.
std::vector<Glob> LoadGlobs() {
    std::vector<Glob> globs;
    for (const std::string& folder : MimeFolders()) {
        std::ifstream file(folder + "/mime/globs2");
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            // For "50:text/plain:*.txt", a is 2, b is 13 and c is npos: weight 50, type
            // text/plain, and the pattern runs to the line's end.
            const size_t a = line.find(':');
            const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos)
                continue;
            const size_t c = line.find(':', b + 1);
            Glob glob;
            glob.weight = std::atoi(line.substr(0, a).c_str());
            glob.type = line.substr(a + 1, b - a - 1);
            glob.pattern =
                line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            glob.caseSensitive = c != std::string::npos && line.find("cs", c) != std::string::npos;
            // A lone "*" keeps its star in rest, so the wildcard test below drops it.
            const std::string_view rest = glob.pattern.size() > 1 && glob.pattern[0] == '*'
                                              ? std::string_view(glob.pattern).substr(1)
                                              : std::string_view(glob.pattern);
            if (rest.find_first_of("*?[") != std::string_view::npos)
                continue;
            if (glob.pattern[0] == '*' && (rest.empty() || rest[0] != '.'))
                continue;
            globs.push_back(std::move(glob));
        }
    }
    return globs;
}

// The list is built once, so database changes made later are not seen until the program restarts.
const std::vector<Glob>& Globs() {
    static const std::vector<Glob> globs = LoadGlobs();
    return globs;
}

bool Matches(const Glob& glob, std::string_view name) {
    auto same = [&](std::string_view a, std::string_view b) {
        return glob.caseSensitive ? a == b : EqualsNoCase(a, b);
    };
    if (glob.pattern[0] != '*')
        return same(glob.pattern, name);
    const std::string_view suffix = std::string_view(glob.pattern).substr(1);
    // The name must be longer than the suffix: "*.txt" matches "a.txt" but not ".txt".
    return name.size() > suffix.size() && same(name.substr(name.size() - suffix.size()), suffix);
}

}  // namespace

std::string LookUpMimeGlobs(std::string_view fileName) {
    const Glob* best = nullptr;
    for (const Glob& glob : Globs()) {
        if (!Matches(glob, fileName))
            continue;
        // At equal weight the longer pattern wins, so "a.tar.gz" takes the type of "*.tar.gz" over
        // that of "*.gz".
        if (best == nullptr || glob.weight > best->weight ||
            (glob.weight == best->weight && glob.pattern.size() > best->pattern.size())) {
            best = &glob;
        }
    }
    return best ? best->type : std::string();
}

std::string GetContentType(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    // "a.tar.gz" is looked up as ".gz" here, while the globs get the full name.
    const std::string_view key = dot == std::string_view::npos ? fileName : fileName.substr(dot);
    std::string type;
    if (!key.empty() &&
        CRegistryAccess().ReadString(RegistryRoot::ClassesRoot, key, "Content Type", type) &&
        !type.empty()) {
        return type;
    }
    return LookUpMimeGlobs(fileName);
}

}  // namespace vantrel
