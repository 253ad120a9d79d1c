// The MD5 message digest (RFC 1321) and the digest helpers built on it.
#pragma once

#include <cstdint>

namespace vantrel {

inline constexpr int kMd5DigestSize = 16;

// The RFC 1321 state: four chaining words, the bit count as two u32 (low
// word first) and the partial 64-byte block.
struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];
    uint8_t buffer[64];
};

void Md5Init(Md5Context& context);
void Md5Update(Md5Context& context, const uint8_t* data, uint32_t count);
// Pads, writes the 16-byte digest and zeroes the whole context.
void Md5Final(uint8_t digest[kMd5DigestSize], Md5Context& context);

// MD5 of one block of memory.
void DigestBuffer(uint32_t length, const void* data, uint8_t digest[kMd5DigestSize]);

}  // namespace vantrel
