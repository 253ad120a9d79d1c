/*
 * Looks up the effective user's name in the password database; empty on failure or without an
 * entry.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vantrel::platform {

std::string LogonName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name) {
        return {};
    }
    // The name points into `buffer`, so it is copied out before that goes.
    return found->pw_name;
}

}  // namespace vantrel::platform
