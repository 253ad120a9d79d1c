#pragma once

#include <string_view>

#include "foundation/ResultCodes.h"

namespace vantrel {

// 0 when `address` looks like a mailbox: one "@" that is not the first
// character, a "." somewhere after it, and none of the characters that would
// let the address break out of an SMTP command or a mail header (controls,
// blanks, "<", ">", ",", ";", '"'). Else E_APP_BAD_ADDRESS.
Result CheckEmailSyntax(std::string_view address);

}  // namespace vantrel
