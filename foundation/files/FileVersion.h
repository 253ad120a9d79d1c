// Version numbers of our program files, and the class of the running system.
#pragma once

#include <cstdint>
#include <filesystem>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Both outputs are 0 first. With `fixed`, first = major << 16 | minor and
// second = build << 16 | revision; without it, first = the language id and
// second = the code page. E_FAIL when the file carries no version record.
// An empty path means the running program's own file.
Result GetFileVersion(const std::filesystem::path& module, uint32_t& first, uint32_t& second,
                      bool fixed);
Result GetProgramFileVersion(uint32_t& first, uint32_t& second, bool fixed);

}  // namespace vantrel
