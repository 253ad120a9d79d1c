/*
 * Plain string edits that never touch the file system.
 */
#include "foundation/ui/theme/ThemePaths.h"

namespace vantrel {

void RemoveFileSpec(std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    // "/opt/app" becomes "/opt", and "/app" becomes "/" rather than an empty path.
    path.resize(slash == 0 ? 1 : slash);
}

void AppendToPath(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    const size_t first = name.find_first_not_of(" \t");
    // A blank name adds nothing after the slash.
    if (first != std::string_view::npos) {
        path.append(name.substr(first));
    }
}

}  // namespace vantrel
