// The per-user folders of the program, after the XDG base directory rules.
#pragma once

#include <filesystem>
#include <string>

namespace vantrel::platform {

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path HomeFolder();

// $XDG_CONFIG_HOME/vantrel (default ~/.config/vantrel), created 0700.
// Empty when it cannot be made.
std::filesystem::path VantrelConfigFolder();
// The same path without looking at the disk; empty when there is no home.
std::filesystem::path VantrelConfigFolderPath();

// $XDG_DATA_HOME/vantrel (default ~/.local/share/vantrel), created 0700.
std::filesystem::path VantrelDataFolder();

// The kinds of profile folder the program keeps its files in.
enum class ProfileFolderKind : int { Data = 1, AddressBook = 2, Drafts = 3 };

// The profile folder of a kind under VantrelDataFolder(): "data",
// "addressbook" or "drafts", created 0700. Empty for an unknown kind or when
// the folder cannot be made.
std::filesystem::path ProfileFolder(int kind);

// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs, else
// ~/Documents when it exists, else the home folder.
std::filesystem::path DocumentsFolder();

// The first of the program's folders ($XDG_CONFIG_HOME/vantrel,
// $XDG_DATA_HOME/vantrel and every folder below them) that is not private
// to the user: owned by someone else, or writable by its group or by
// others. A link among them is judged by the folder it leads to (and not
// walked). Empty when every one is private; folders not made yet count as
// private (they are made 0700).
std::filesystem::path FindUnsafeFolder();

// Creates `folder` and its missing parents, each new one with mode 0700, and
// makes sure `folder` itself is 0700. False when it is not a folder afterwards.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace vantrel::platform
