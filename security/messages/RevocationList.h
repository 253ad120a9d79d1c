// The local revocation list "Revocation.lis" in the data folder (at
// RevocationListPath, set at library start): keys of the signature server
// withdrawn from a given time on.
//
//   offset 0   u16 little-endian  record count N
//   offset 2   20 x N             16-byte key id (byte form), u32 big-endian time
//
// The list only grows: it is replaced when a verified certificate brings more
// records than the file holds, never shortened.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/ResultCodes.h"

namespace vantrel {

inline constexpr size_t kRevocationRecordSize = 20;

// 1 when `keyId` is listed (its withdrawal time in *time), else 0. *count is N
// when the file was read whole, else 0. A file cut short is searched in the
// whole records it still has; a file that does not exist lists nothing. -1
// when the list cannot be read (its path is not known, or what is there does
// not read as a file): the caller cannot tell whether the key is withdrawn.
int ReadRevocationList(const uint8_t keyId[16], uint32_t* time, uint16_t* count);

// The number of whole records the file holds (0 when it is missing).
size_t HeldRevocationRecords();

// Replaces the file with `records` (N x 20 bytes, as a certificate carries
// them) when they are more than the file holds. The new file is written
// beside the old one, synced and renamed over it, so a failed write leaves the
// old list. 0 (also when nothing needed writing), 87 for a length that is not
// a whole number of records, E_FAIL when the file could not be written.
Result UpdateRevocationList(std::span<const uint8_t> records);

}  // namespace vantrel
