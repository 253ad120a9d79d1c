// The user's last SafeHandoff choices, kept between sends in settings item
// 31 "SafeHandoff": the Base64 text of a buffer sealed with the transport
// key, laid out as
//
//   offset 0, 8 bytes   filler (random; the reader skips it)
//          8, 1 byte    flags: 1 anonymous notification, 2 return a pickup receipt
//          9, 4 bytes   hold days, unsigned, big-endian
//         13, 3 bytes   length n of the text, decimal, right-aligned ("%3d")
//         16, n bytes   the text (no terminating NUL)
//
// One value for the whole user, whoever sends. Both send wizard steps that
// offer SafeHandoff read and write it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

inline constexpr uint8_t kHandoffDefaultAnonymous = 1;
inline constexpr uint8_t kHandoffDefaultPickupReceipt = 2;
inline constexpr int kHandoffDefaultDays = 7;
// The text must be shorter than this.
inline constexpr size_t kHandoffDefaultsMaxText = 250;

// 0; E_FAIL when the text has 250 or more characters; or the error of
// sealing, encoding or writing.
Result SaveSafeHandoffDefaults(std::string_view text, uint8_t flags, uint32_t holdDays);

// The outputs are first set to "", 0 and 7 and keep exactly these unless a
// whole, well-formed value was read. 0; ERROR_INVALID_PARAMETER for a null
// output; E_FAIL for a value that is missing, not Base64, sealed with
// another key, shorter than 16 bytes, or whose length field is not decimal
// or runs past the data; or the error of reading or unsealing.
Result LoadSafeHandoffDefaults(std::string* text, int* flags, int* holdDays);

// The stored choices as the two steps show them: the hold-days text, the
// anonymous notice and the user's own pickup choice. Nothing (the step
// keeps what it shows) only when the defaults cannot be asked for.
struct StoredHandoffChoices {
    std::string holdDaysText;
    bool anonymous = false;
    bool pickupReceipt = false;
};
std::optional<StoredHandoffChoices> LoadStoredHandoffChoices();

// The sealed plaintext of the layout above (for tests and the reader).
std::vector<uint8_t> SafeHandoffDefaultsBytes(std::string_view text, uint8_t flags,
                                              uint32_t holdDays);

}  // namespace vantrel
