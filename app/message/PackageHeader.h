// The package header file: the first entry of every package, holding the
// message's texts as archive strings (foundation/archive/Archive.h):
//   marker (string 5008), Public Subject, Private Subject, body text, From,
//   To, a u32 count of optional strings (written as 2), body rich text
//   (count >= 1), Cc (count >= 2).
#pragma once

#include <cstdint>
#include <span>

#include "foundation/ResultCodes.h"
#include "foundation/StringIds.h"

namespace vantrel {

class CMessageData;

// Counts above this are damage, not a newer layout.
inline constexpr uint32_t kMaxHeaderOptionalCount = 999;
// The longest header read: far above the texts of any real message. A
// longer one is a damaged (or hostile) package, refused before it is held.
inline constexpr uint64_t kMaxPackageHeaderBytes = uint64_t{64} << 20;

// Writes the header of `data` at the file's position; false on a write error.
bool WritePackageHeaderFile(int fd, const CMessageData& data);

// Reads a header from the file's position into `data`'s marker-less fields
// (Public and Private Subject, body text and rich text, From, To, Cc), which
// are emptied first. 0 for a whole header, and for one that ends cleanly
// right after To (a header without optional strings). E_FAIL for a damaged
// or cut header: a string cut short, a length passing the bytes left, a
// count above kMaxHeaderOptionalCount, or optional strings missing that the
// count announced; what was read before the damage is kept.
// A file longer than kMaxPackageHeaderBytes from its position is E_FAIL.
Result ReadPackageHeaderFile(int fd, CMessageData& data);
// The same over the header's bytes in memory.
Result ReadPackageHeaderBytes(std::span<const uint8_t> bytes, CMessageData& data);

}  // namespace vantrel
