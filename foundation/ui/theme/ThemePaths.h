// Folder and file-name helpers on "/" paths (UTF-8; "/" never occurs inside
// a multi-byte character).
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Cuts `path` at its last "/", keeping the root "/" of "/name". A path
// without "/" is left as it is.
void RemoveFileSpec(std::string& path);

// Appends "/" unless `path` is empty or already ends in one, then `name`
// without its leading blanks.
void AppendToPath(std::string& path, std::string_view name);

}  // namespace vantrel
