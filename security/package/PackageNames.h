// File names inside packages.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The plain file name an entry of a received package is written under: its
// last component after "/" or "\", with a drive prefix ("C:") dropped. Empty
// (refused) when nothing usable is left: an empty name, ".", "..", or a name
// holding a control character.
std::string ReducePackageEntryName(std::string_view entry);

// `name` with "(number)" inserted before its last '.', or appended when it
// has none: "report.doc" -> "report(1).doc", "notes" -> "notes(1)".
std::string NumberedFileName(std::string_view name, int number);

}  // namespace vantrel
