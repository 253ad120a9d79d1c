// Small text helpers for addresses and names (ASCII case rules: addresses and
// file names are compared the way the mail and zip peers compare them).
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Without leading and trailing blanks (space, tab, CR, LF).
std::string_view TrimText(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vantrel
