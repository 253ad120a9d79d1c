// The per-address files beside a key file: the e-mail ID text (".qid") that
// is appended to outgoing messages of an identity, and the identity's own
// SMTP server setting (".qsm"). Both live at the key path of the address.
//
// ".qid": magic 19 F4 6F FF 03 77 70 01 | u32 L (text with its NUL) | text.
// ".qsm": magic 99 FF F0 DB FF 02 11 10 | u16 L (server with its NUL) |
//         server | u16 port | u32 mode.       (all integers big-endian)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"

namespace vantrel {

// 0, also when there is no file (text unchanged). E_KEY_READ (magic or length
// not read, or the file does not open), E_KEY_NOT_OURS (magic),
// E_SIG_VERIFY_FAILED (length 0, or longer than the file holds).
Result ReadEmailIdFile(std::string_view address, std::string& text);
// 0; E_KEY_WRITE for any failure (the old file is then untouched).
Result WriteEmailIdFile(std::string_view address, std::string_view text);

// 0; E_KEY_WRITE.
Result WriteSmtpSetupFile(std::string_view address, std::string_view server, uint16_t port,
                          uint32_t mode);
// server "", port and mode 0 first. 0; E_KEY_READ for a missing file, a wrong
// magic, a short read or a length past the end of the file.
Result ReadSmtpSetupFile(std::string_view address, std::string& server, uint16_t& port,
                         uint32_t& mode);

}  // namespace vantrel
