/*
 * Decides what a press of OK or Enter leads to, using strings, stat lookups and the callbacks in
 * the rules. ValidateFileChoice gathers candidates from the list selection or the typed text,
 * turns a lone folder into OpenFolder, and completes typed names with the default extension. It
 * then asks the replace question and fills in the result before the dialog's own check sees it.
 * Paths that return early without a choice leave the result at its defaults, Stay with 1.
 */
#include "foundation/ui/filedialog/rules/FileChoice.h"

#include <sys/stat.h>

#include <exception>

namespace vantrel {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The test comes before the decrement, so index 0 is still examined and an empty path ends the
// loop without wrapping the unsigned counter.
size_t LastSeparator(std::string_view path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (IsSeparator(path[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view LastComponent(std::string_view path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && IsSeparator(path[0]);
}

// A name that starts with a separator replaces the folder: "/srv" with "a.doc" gives "/srv/a.doc",
// but with "/tmp/a.doc" it gives "/tmp/a.doc".
std::string Join(const std::string& folder, const std::string& name) {
    if (IsAbsolute(name) || folder.empty()) {
        return name;
    }
    if (IsSeparator(folder.back())) {
        return folder + name;
    }
    return folder + "/" + name;
}

// A typed name that names nothing there and has no extension gets the
// dialog's default one.
std::string WithDefaultExtension(std::string path, const std::string& extension) {
    // An existing file such as README keeps its bare name. With ".doc", a new "notes" becomes
    // "notes.doc", while "notes." already has a dot and stays as it is.
    if (!IsExistingFile(path) && !IsExistingFolder(path) &&
        LastComponent(path).find('.') == std::string_view::npos) {
        path += extension;
    }
    return path;
}

// The folder keeps its trailing separator: "/srv/a.doc" splits into "/srv/" and "a.doc". A path
// without a separator leaves the folder empty.
void Capture(FileChoiceResult& out, const std::string& path) {
    out.path = path;
    out.fileName = std::string(LastComponent(path));
    const size_t sep = LastSeparator(path);
    out.folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

}  // namespace

std::string DefaultExtensionOf(std::string_view initialName) {
    const std::string_view name = LastComponent(initialName);
    // Only the last dot counts, so "a.tar.gz" yields ".gz".
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExistingFolder(const std::string& path) {
    std::string p = path;
    // The size test keeps the root "/" from being stripped to an empty string.
    if (p.size() > 1 && IsSeparator(p.back())) {
        p.pop_back();
    }
    if (p.size() > 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
        // A server name with no share: nothing further to look up.
        bool further = false;
        // Indexes 0 and 1 are the leading separators and 2 begins the server name. "//srv"
        // therefore returns true without a stat, while "//srv/docs" has a separator at 5 and is
        // looked up.
        for (size_t i = 3; i < p.size(); ++i) {
            further = further || IsSeparator(p[i]);
        }
        if (!further) {
            return true;
        }
    }
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> SplitTypedNames(std::string_view typed) {
    std::vector<std::string> names;
    size_t i = 0;
    while (i < typed.size()) {
        const char c = typed[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            size_t close = typed.find('"', i + 1);
            // An unclosed quote runs to the end of the text, and an empty pair adds no name.
            if (close == std::string_view::npos)
                close = typed.size();
            if (close > i + 1)
                names.emplace_back(typed.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (typed.find('"') == std::string_view::npos) {
            // No quotes: the whole text is one name, blanks and all.
            size_t last = typed.find_last_not_of(" \t");
            names.emplace_back(typed.substr(i, last + 1 - i));
            break;
        } else {
            // Stopping at a quote as well as a blank leaves the quote for the next pass, so a"b c"
            // yields a and b c.
            size_t stop = typed.find_first_of(" \t\"", i);
            if (stop == std::string_view::npos)
                stop = typed.size();
            names.emplace_back(typed.substr(i, stop - i));
            i = stop;
        }
    }
    return names;
}

FileChoiceResult ValidateFileChoice(const FileChoiceInput& input, const FileChoiceRules& rules) {
    FileChoiceResult out;
    std::string path;
    std::vector<std::string> chosen;

    const FileChoiceInput::Item* file = nullptr;
    // With nothing selected, a press from the list falls through to the typed name.
    if (input.fromList && !input.selected.empty()) {
        for (const auto& item : input.selected) {
            if (!item.folder) {
                file = &item;
                break;
            }
        }
        if (file == nullptr) {
            // Several folders and no file leave the dialog as it is, since only one folder can be
            // opened.
            if (input.selected.size() == 1) {
                out.action = FileChoiceAction::OpenFolder;
                out.path = input.selected.front().path;
            }
            return out;
        }
        path = file->path;
        if (input.multiSelect) {
            // Folders chosen beside files go to the caller's own check.
            for (const auto& item : input.selected)
                chosen.push_back(item.path);
        }
    } else {
        std::string typed = input.typedName;
        if (input.multiSelect) {
            const std::vector<std::string> names = SplitTypedNames(typed);
            // A single name leaves chosen empty and takes the route below, where a folder is
            // opened instead of accepted.
            if (names.size() > 1) {
                for (const std::string& name : names) {
                    chosen.push_back(
                        WithDefaultExtension(Join(input.folder, name), rules.defaultExtension));
                }
            }
            typed = names.empty() ? std::string() : names.front();
        }
        if (typed.empty()) {
            return out;
        }
        if (chosen.empty()) {
            path = Join(input.folder, typed);
            if (IsExistingFolder(path)) {
                out.action = FileChoiceAction::OpenFolder;
                out.path = path;
                return out;
            }
            path = WithDefaultExtension(std::move(path), rules.defaultExtension);
        } else {
            path = chosen.front();
        }
    }
    if (chosen.empty()) {
        chosen.push_back(path);
    }

    if (rules.overwritePrompt && IsExistingFile(path)) {
        // Without a confirmReplace callback the answer counts as no, so an existing file is not
        // accepted.
        if (!rules.confirmReplace || !rules.confirmReplace(path)) {
            return out;
        }
    }

    // The check receives this same result, so its names and paths must be filled in first.
    Capture(out, path);
    out.paths = std::move(chosen);
    int result = 0;
    if (rules.checkChosenFile) {
        // Whatever a derived dialog's check throws ends here: the dialog
        // reports the name as invalid and stays open.
        try {
            result = rules.checkChosenFile(out);
        } catch (...) {
            if (rules.reportInvalid) {
                rules.reportInvalid();
            }
            result = 1;
        }
    }
    out.result = result;
    if (result == 0) {
        out.action = FileChoiceAction::Accept;
    } else {
        out.action = FileChoiceAction::Stay;
        // A refused choice must not leave its names behind; only the check's non-zero code stays
        // in the result.
        out.path.clear();
        out.fileName.clear();
        out.folder.clear();
        out.paths.clear();
    }
    return out;
}

}  // namespace vantrel
