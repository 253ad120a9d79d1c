// The user's profile folders and special folders.
#pragma once

#include <string>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Profile folder kinds.
inline constexpr int kProfileData = 1;         // key files, receipt databases, revocation list
inline constexpr int kProfileAddressBook = 2;  // the address-book file
inline constexpr int kProfileDrafts = 3;       // the drafts file

// Special folder ids understood by GetSpecialFolderPath.
inline constexpr int kSpecialFolderPersonal = 5;  // the user's documents folder

class CUtilLibrary {
public:
    // Non-zero on success, with the folder path (made 0700 when missing) in
    // `out`; 0 for an unknown kind or a folder that cannot be made, `out`
    // untouched.
    int GetQelProfileDir(std::string& out, int kind) const;

    // Start-up's call; there is nothing to set up here.
    void SetQU(int) const {}
};

// The one process-wide instance.
const CUtilLibrary& UtilLibrary();

// 0 with the folder's path in `out`; E_FAIL for an id we do not know (out
// untouched).
Result GetSpecialFolderPath(int folderId, std::string& out);

}  // namespace vantrel
