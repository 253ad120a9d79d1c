// Path checks and folder creation.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace vantrel {

// True for an absolute path.
bool IsFullPath(std::string_view path);

// 1 when the whole path exists as folders afterwards, else 0. New folders get
// `mode`. Relative paths and paths beginning with "//" are refused; a folder
// component that exists as a file fails.
int CreateDirectoryPath(std::string_view path, mode_t mode = 0700);

// The last component of a path ("/" separated).
std::string_view LastPathComponent(std::string_view path);

}  // namespace vantrel
