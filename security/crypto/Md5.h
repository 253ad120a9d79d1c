// The MD5 message digest (RFC 1321) and the digest helpers built on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/ResultCodes.h"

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

class CBigNumber128;

// MD5 of one block of memory.
void DigestBuffer(const void* data, uint32_t length, uint8_t digest[kMd5DigestSize]);

// MD5 of the text, loaded into `out` with CBigNumber::FromBytes (the number's
// byte form is the 16 digest bytes in order). 0.
Result DigestString(std::string_view text, CBigNumber128& out);

// MD5 of the whole file, loaded as above. 0; E_KEY_READ when the file cannot
// be opened or a read fails (out is then zero).
Result DigestFile(const char* path, CBigNumber128& out);

}  // namespace vantrel
