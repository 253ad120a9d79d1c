// The byte forms inside the drafts file: the header strings of "HEADER"
// ("VERSION", "DRAFTID") and the public part ("PUBLIC") of a draft.
//
// A header string is a u32 byte count n (little-endian) = the UTF-16LE
// text's bytes + 2, then n bytes of UTF-16LE text with its two-byte NUL; n = 0
// is an empty value without text bytes.
//
// The public part, all integers 32-bit little-endian, strings as archive
// strings (foundation/archive/Archive.h, UTF-8):
//   saved time, To, From, public subject, draft flag ("E" or "U"),
//   attachment count, picture position, list marker, then when the marker is
//   1 or more one (display name, source path) pair per attachment, and when
//   it is 2 or more the Cc text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

class CMessageRecord;

std::vector<uint8_t> EncodeHeaderString(std::string_view text);
// The text (UTF-8), or empty when the bytes are not a header string: a count
// that is odd, below 2 or past the bytes there, a missing NUL, bad UTF-16.
std::optional<std::string> DecodeHeaderString(std::span<const uint8_t> bytes);

// The public part of `record` as the drafts store writes it: marker 1, the
// attachments' display names and source paths, no Cc.
std::vector<uint8_t> EncodeDraftPublic(const CMessageRecord& record);
// Reads a public part into `record` (To, From, public subject, draft flag,
// saved time, stored attachment count, picture position, attachment names
// and sources, Cc). E_FAIL for a damaged part: one cut before its marker, or
// an attachment count the bytes left cannot hold. A pair or Cc cut after a
// sound count is what a damaged tail looks like and is ignored.
Result DecodeDraftPublic(std::span<const uint8_t> bytes, CMessageRecord& record);

}  // namespace vantrel
