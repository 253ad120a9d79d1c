// How the Lookup Address dialog adds a picked entry to a recipient text:
// entries are separated by "; ", and an entry goes in by its nickname (its
// e-mail when it has none), which the compose view resolves later.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

class CAddressEntry;

// Appends `name` to `text`: a non-empty text loses its trailing blanks and
// gets ";" (unless it already ends with one) and " "; then `name` without its
// trailing blanks.
void AppendRecipientName(std::string& text, std::string_view name);

// The name an entry is appended by: its displayed nickname without trailing
// blanks, or its e-mail when that is empty.
std::string RecipientNameOf(const CAddressEntry& entry);

}  // namespace vantrel
