// The column layout every address list shares: a list of an odd column count
// is a three-column list (status, nickname, e-mail), one of an even count a
// two-column list (nickname, e-mail).
#pragma once

#include <string>

namespace vantrel {

// The default width of `column`: 120, 150, 250 in a three-column list, 150,
// 250 in a two-column list; 15 past column 2.
int AddressListColumnWidth(int columnCount, int column);

// The title of `column` ("Status", "Nickname", "Email Address"); for a column
// past the list's titles, `previous` unchanged.
std::string AddressListColumnTitle(int columnCount, int column, const std::string& previous);

// Only the status column (0) of a three-column list holds images.
bool AddressListIsImageColumn(int columnCount, int column);

}  // namespace vantrel
