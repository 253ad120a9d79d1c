#pragma once

#include <string>

namespace vantrel::platform {

// The logon name of the user running the program (the password database's
// entry for the effective user id); empty when there is none.
std::string LogonName();

}  // namespace vantrel::platform
