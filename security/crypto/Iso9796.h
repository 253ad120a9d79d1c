// ISO/IEC 9796-1 redundancy for Rabin-Williams signatures.
//
// A representative is 2 * ceil((ks - 1) / 16) bytes in little-endian form
// (byte 0 least significant); for ks = 1023 that is 128 bytes, the value of
// a 1024-bit number. Message bytes count from the least significant too.
#pragma once

#include <cstdint>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Failures of Iso9796Recover, in the order they are checked.
inline constexpr int kIso9796TopBitMissing = 21;     // bit ks - 1 not set
inline constexpr int kIso9796BadLowNibble = 22;      // least significant nibble not 6
inline constexpr int kIso9796NoPadIndicator = 23;    // no padding indicator within t pairs
inline constexpr int kIso9796BadPadIndicator = 24;   // padding indicator above 8
inline constexpr int kIso9796BadPaddingBits = 25;    // padding bits of the top byte not 0
inline constexpr int kIso9796EncodingMismatch = 26;  // re-encoding differs

// Bytes of a representative for ks; 0 for a ks that has none (below 2, or
// ks - 1 a multiple of 16, whose bit ks - 1 would not fit the 2t bytes).
int Iso9796RepresentativeSize(int ks);

// Writes the representative of the message's low `messageBits` bits. 0, or
// ERROR_INVALID_PARAMETER (nothing written) when the message is empty or
// longer than ceil((ks - 1) / 16) bytes, a pointer is null or ks has no
// representative.
Result Iso9796Encode(int messageBits, const uint8_t* message, int ks, uint8_t* representative);

// Recovers the message of a representative: 0 with the message bytes and
// their bit length, or a check code 21 to 26 (ERROR_INVALID_PARAMETER for a
// null pointer or a ks without representative). `message` needs room for
// ceil((ks - 1) / 16) bytes.
Result Iso9796Recover(int* messageBits, uint8_t* message, int ks, const uint8_t* representative);

}  // namespace vantrel
