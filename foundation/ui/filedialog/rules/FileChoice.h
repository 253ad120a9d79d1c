// The acceptance rules of the program's file dialogs, apart from any window:
// which choice a press of OK or Enter accepts, which folder it opens
// instead, the default extension and the replace question.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The initial file name's extension, from the last dot of its last path
// component on (report.doc: ".doc"; "dir.v2/file": none); empty without one.
std::string DefaultExtensionOf(std::string_view initialName);

// A regular file (or a link to one) exists at `path`.
bool IsExistingFile(const std::string& path);
// A folder exists at `path` (one trailing separator ignored). A bare server
// name, two separators and a name with no further separator, counts as one.
bool IsExistingFolder(const std::string& path);

// The names typed into a multi-select dialog's file-name field: each name in
// double quotes ("a.txt" "b c.txt"), or, without quotes, the whole trimmed
// text as one name. Blanks outside the quotes separate unquoted names.
std::vector<std::string> SplitTypedNames(std::string_view typed);

// What the dialog shows when OK or Enter is pressed.
struct FileChoiceInput {
    // The press came from the file list (Enter or a double-click there).
    bool fromList = false;
    struct Item {
        std::string path;
        bool folder = false;
    };
    // The list's selected items.
    std::vector<Item> selected;
    // The file-name field, as typed.
    std::string typedName;
    // The folder shown.
    std::string folder;
    // The dialog takes several files at once: every selected item, or every
    // name typed, is chosen (SplitTypedNames).
    bool multiSelect = false;
};

enum class FileChoiceAction {
    Stay,        // the dialog stays open
    OpenFolder,  // the dialog shows `path` instead
    Accept,      // the dialog ends with `path`
};

struct FileChoiceResult {
    int result = 1;  // 0: accepted
    FileChoiceAction action = FileChoiceAction::Stay;
    std::string path;
    std::string fileName;
    std::string folder;
    // Every chosen path, in the order given; `path` is the first. One for a
    // dialog that takes a single file.
    std::vector<std::string> paths;
};

struct FileChoiceRules {
    std::string defaultExtension;
    // Ask before accepting a file that exists (a save dialog's replace
    // question).
    bool overwritePrompt = false;
    // Asked with the full path; true to replace.
    std::function<bool(const std::string& path)> confirmReplace;
    // The derived dialog's check of the chosen file: 0 accepts; non-zero
    // keeps the dialog open. An exception counts as a rejection and is
    // reported through `reportInvalid`.
    std::function<int(const FileChoiceResult& choice)> checkChosenFile;
    std::function<void()> reportInvalid;
};

// The acceptance logic: the choice the dialog accepts, the folder it opens,
// or nothing.
FileChoiceResult ValidateFileChoice(const FileChoiceInput& input, const FileChoiceRules& rules);

}  // namespace vantrel
