/*
 * Turns entry names into plain file names, and makes numbered variants for names already taken.
 */
#include "security/package/PackageNames.h"

namespace vantrel {

std::string ReducePackageEntryName(std::string_view entry) {
    const size_t cut = entry.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? entry : entry.substr(cut + 1);
    // Tested after the cut and before the dot names: "C:.." becomes ".." here and is refused
    // below.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        name.remove_prefix(2);
    }
    if (name.empty() || name == "." || name == "..") {
        return {};
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return {};
        }
    }
    return std::string(name);
}

std::string NumberedFileName(std::string_view name, int number) {
    const std::string suffix = "(" + std::to_string(number) + ")";
    // The last dot counts: "a.tar.gz" with 1 gives "a.tar(1).gz", and ".profile" gives
    // "(1).profile".
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::string(name) + suffix;
    }
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace vantrel
