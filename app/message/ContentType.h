// The MIME content type of a file name: the "Content Type" value of the
// name's extension (from its last '.', or the whole name without one) under
// HKEY_CLASSES_ROOT; when that is missing, the shared MIME database's globs
// ($XDG_DATA_HOME and $XDG_DATA_DIRS, "mime/globs2"). Empty when neither
// knows the name.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

std::string GetContentType(std::string_view fileName);

// The shared MIME database's type for a file name alone; empty when none.
std::string LookUpMimeGlobs(std::string_view fileName);

}  // namespace vantrel
