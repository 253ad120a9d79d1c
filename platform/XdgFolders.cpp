#include "platform/XdgFolders.h"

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

}  // namespace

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
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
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
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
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
