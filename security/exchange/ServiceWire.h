// The wire form of a service message body, shared by the client and the
// services: the message bytes sealed with the transport key, then Base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

// The transport-key stream of `plain`, and back. The transport key's errors.
Result SealWithTransportKey(std::span<const uint8_t> plain, std::vector<uint8_t>& sealed);
Result OpenWithTransportKey(std::span<const uint8_t> sealed, std::vector<uint8_t>& plain);

// Seals `plain` with the transport key and Base64-encodes it.
Result EncodeTransportBody(std::span<const uint8_t> plain, std::string& text);

// Base64-decodes `text` and opens it with the transport key. The codec's
// and the transport key's errors.
Result DecodeTransportBody(std::string_view text, std::vector<uint8_t>& plain);

// The message type of a root message in `bytes` (after the 8 filler
// bytes); 0 when the bytes are too short.
uint16_t RootMessageType(std::span<const uint8_t> bytes);

}  // namespace vantrel
