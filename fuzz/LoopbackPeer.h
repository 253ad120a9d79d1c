// A peer on the loopback interface for the targets of network readers: every
// connection gets the bytes set last, then the peer's sending side closes
// and it reads what the client sends until the client hangs up. One peer per
// process, on a port of its own.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::fuzz {

// The peer's port (the peer starts on first use); 0 when it cannot listen.
uint16_t LoopbackPeerPort();
// What the next connections are answered with.
void SetLoopbackReply(std::span<const uint8_t> bytes);

}  // namespace vantrel::fuzz
