// Constants of the triple-DES stream and of the two envelope formats.
//
// These numbers are part of every sealed file, draft, receipt and service
// request, so the client, the services and the tools all take them from here;
// a stream written with one FirstBlockMask can only be read with the same one.
// This header has no dependencies so any tool can include it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The chaining block before the first block of every stream: the header block
// is EDE(L ^ mask-high, T ^ mask-low). High word = the upper 32 bits.
inline constexpr uint64_t FirstBlockMask = 0x9E3779B97F4A7C15ull;
inline constexpr uint32_t FirstBlockMaskHigh = static_cast<uint32_t>(FirstBlockMask >> 32);
inline constexpr uint32_t FirstBlockMaskLow = static_cast<uint32_t>(FirstBlockMask);

inline constexpr size_t kTripleDesKeySize = 24;
inline constexpr size_t kTripleDesBlockSize = 8;

// Every magic number is a pair {low, high} written high word first.
inline constexpr uint32_t kMagicHigh = 0x43C46FFF;
inline constexpr uint32_t kStreamMagicLow = 0x215D5773;       // triple-DES stream
inline constexpr uint32_t kClearStreamMagicLow = 0x215D5771;  // same layout, nothing encrypted

// Stream layout: magic, header block, data blocks, check block.
inline constexpr size_t kStreamOverhead = 24;

// Bytes of the stream of a plaintext of `length` bytes: 24 + 8 * ceil(L / 8).
constexpr uint64_t TripleDesStreamLength(uint64_t length) {
    return kStreamOverhead + ((length + 7) / 8) * 8;
}

// Plaintext lengths are 32-bit in the stream header.
inline constexpr uint64_t kMaxStreamPlaintext = 0xFFFFFFFFull;

// File envelope.
inline constexpr uint32_t kEnvelopeKindFirst = 0x215D5000;
inline constexpr uint32_t kEnvelopeKindLast = 0x215D5FFF;
inline constexpr size_t kFileEnvelopeIdsOffset = 8;       // key id, then address hash
inline constexpr size_t kFileEnvelopeVersionOffset = 40;  // u16 big-endian
inline constexpr size_t kFileEnvelopeSecondOffset = 42;   // u16 big-endian
inline constexpr size_t kFileEnvelopeBlockOffset = 44;    // u32 little-endian B, then B bytes
inline constexpr size_t kRabinBlockSize = 128;
// Stream offset without a block; 176 + B with one.
inline constexpr size_t kFileEnvelopeStreamOffset = 172;
// Second version numbers: 258 marks the doubled session-key block, 259 and
// above the randomised key block that our writers put in.
inline constexpr uint16_t kFileSecondVersionDoubled = 258;
inline constexpr uint16_t kFileSecondVersionRandomised = 259;

// Memory envelope (all integers big-endian).
inline constexpr uint32_t kBufferEnvelopeMagicLow = 0x215D5772;
inline constexpr size_t kBufferEnvelopeVersionOffset = 10;
inline constexpr size_t kBufferEnvelopeRecordsOffset = 14;
inline constexpr uint16_t kRecordKeyId = 1300;
inline constexpr uint16_t kRecordRabinBlock = 1301;
inline constexpr uint16_t kRecordStream = 1302;
inline constexpr uint16_t kBufferEnvelopeRecordCount = 3;
inline constexpr size_t kBufferEnvelopeOverhead = 14 + 4 + 16 + 4 + kRabinBlockSize + 4;  // 170
// Versions: 257 the doubled block, 258 and above the randomised block.
inline constexpr uint16_t kBufferVersionDoubled = 257;
inline constexpr uint16_t kBufferVersionRandomised = 258;

// Size of the memory envelope of `length` bytes: L + 194, rounded up.
constexpr uint64_t BufferEnvelopeLength(uint64_t length) {
    return kBufferEnvelopeOverhead + TripleDesStreamLength(length);
}

// The randomised key block: X = ((K || H) ^ G) || R, read as a big-endian
// integer below 2^1008.
inline constexpr size_t kKeyBlockCheckSize = 8;  // H
inline constexpr size_t kKeyBlockSeedSize = 94;  // R
inline constexpr size_t kKeyBlockSize = kTripleDesKeySize + kKeyBlockCheckSize + kKeyBlockSeedSize;
inline constexpr uint8_t kKeyBlockCheckTag = 0x48;  // H = MD5(0x48 || K || R)[0..8)
inline constexpr uint8_t kKeyBlockMaskTag = 0x47;  // G = MD5(0x47 || 0 || R) || MD5(0x47 || 1 || R)

}  // namespace vantrel
