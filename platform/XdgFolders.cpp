/*
 * Resolves the program's folders from the environment, falling back to the home folder, and
 * creates its own ones with access for the user alone. EnvFolder picks the base, MakeVantrelFolder
 * adds the program's part, and EnsurePrivateFolder does the disk work for it and for
 * ProfileFolder. Those two hand an empty path on as failure instead of joining a name to it, which
 * would give a path relative to the working folder. FindUnsafeFolder walks the same trees but
 * changes nothing.
 */
#include "platform/XdgFolders.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace vantrel::platform {
namespace {

std::filesystem::path EnvFolder(const char* name, const char* fallbackBelowHome) {
    const char* value = std::getenv(name);
    // The base directory rules ignore relative values.
    if (value && value[0] == '/') {
        return value;
    }
    std::filesystem::path home = HomeFolder();
    if (home.empty()) {
        return {};
    }
    return home / fallbackBelowHome;
}

std::filesystem::path MakeVantrelFolder(const std::filesystem::path& base) {
    if (base.empty()) {
        return {};
    }
    std::filesystem::path folder = base / "vantrel";
    if (!EnsurePrivateFolder(folder)) {
        return {};
    }
    return folder;
}

// Only write access counts, not read access: a folder of the user's with mode 0755 passes, one
// with 0775 does not.
bool IsPrivate(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The first folder at or below `folder` that is not private; empty if none.
std::filesystem::path FirstUnsafeBelow(const std::filesystem::path& folder, int depth) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return {};
    }
    // lstat described the link itself, so the target needs a second stat. Returning without a walk
    // also keeps a link that points back up the tree from causing endless recursion.
    if (S_ISLNK(st.st_mode)) {
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return {};
        }
        return IsPrivate(st) ? std::filesystem::path() : folder;
    }
    if (!S_ISDIR(st.st_mode)) {
        return {};
    }
    if (!IsPrivate(st)) {
        return folder;
    }
    // Deeper than any folder we make: not walked.
    constexpr int kMaxDepth = 32;
    if (depth >= kMaxDepth) {
        return {};
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::filesystem::path found;
    while (found.empty()) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string name = entry->d_name;
        // Some file systems report DT_UNKNOWN for every entry. Those go on to the lstat at the
        // start of the next call, which drops whatever is not a folder or a link.
        if (name == "." || name == ".." ||
            (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)) {
            continue;
        }
        found = FirstUnsafeBelow(folder / name, depth + 1);
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::filesystem::path FindUnsafeFolder() {
    for (const char* base : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const std::filesystem::path root = EnvFolder(
            base, std::string_view(base) == "XDG_CONFIG_HOME" ? ".config" : ".local/share");
        if (root.empty()) {
            continue;
        }
        std::filesystem::path found = FirstUnsafeBelow(root / "vantrel", 0);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

std::filesystem::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return {};
}

bool EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::filesystem::path parent = folder.parent_path();
        if (!parent.empty() && parent != folder && !std::filesystem::is_directory(parent, ec)) {
            if (!EnsurePrivateFolder(parent)) {
                return false;
            }
        }
        // EEXIST is not a failure: another process may have made the folder since the test above.
        // The lstat below decides what is really there.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    // lstat does not follow a link in the last place, so a link to a folder gives false here,
    // while links among the existing parents are accepted.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    // Covers folders that existed before with another mode, and a umask that took bits from
    // mkdir's 0700. The mask 07777 takes in the set-id and sticky bits, so 02700 is corrected too.
    if ((st.st_mode & 07777) != 0700 && st.st_uid == geteuid()) {
        chmod(folder.c_str(), 0700);
    }
    return true;
}

std::filesystem::path VantrelConfigFolder() {
    return MakeVantrelFolder(EnvFolder("XDG_CONFIG_HOME", ".config"));
}

std::filesystem::path VantrelConfigFolderPath() {
    std::filesystem::path base = EnvFolder("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base / "vantrel";
}

std::filesystem::path VantrelDataFolder() {
    return MakeVantrelFolder(EnvFolder("XDG_DATA_HOME", ".local/share"));
}

std::filesystem::path ProfileFolder(int kind) {
    const char* name = nullptr;
    switch (static_cast<ProfileFolderKind>(kind)) {
        case ProfileFolderKind::Data:
            name = "data";
            break;
        case ProfileFolderKind::AddressBook:
            name = "addressbook";
            break;
        case ProfileFolderKind::Drafts:
            name = "drafts";
            break;
    }
    // A number outside the enum matches no case above and leaves the name null.
    if (!name) {
        return {};
    }
    std::filesystem::path base = VantrelDataFolder();
    if (base.empty()) {
        return {};
    }
    std::filesystem::path folder = base / name;
    if (!EnsurePrivateFolder(folder)) {
        return {};
    }
    return folder;
}

std::filesystem::path DocumentsFolder() {
    const std::filesystem::path home = HomeFolder();
    // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
    std::filesystem::path dirsFile = EnvFolder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs";
    std::ifstream in(dirsFile);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // The first entry that names an existing folder by absolute path wins; an unusable one does
    // not end the search, so a later line can still supply the folder.
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // Cuts the five characters of the variable and keeps the slash: with the home /home/a,
        // $HOME/Papers becomes /home/a/Papers.
        if (value.rfind("$HOME", 0) == 0) {
            value = home.string() + value.substr(5);
        }
        std::error_code ec;
        if (!value.empty() && value[0] == '/' && std::filesystem::is_directory(value, ec)) {
            return value;
        }
    }
    std::error_code ec;
    if (!home.empty() && std::filesystem::is_directory(home / "Documents", ec)) {
        return home / "Documents";
    }
    return home;
}

}  // namespace vantrel::platform
