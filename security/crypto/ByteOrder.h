// Big-endian loads and stores, in memory and on stdio streams.
//
// Every file and record format of the security library writes its integers
// most significant byte first. A 64-bit value is handled as a pair of u32
// words {low, high}; written big-endian, the high word's bytes come first, so
// the pair {0x215D5773, 0x43C46FFF} is written 43 C4 6F FF 21 5D 57 73.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vantrel {

// A 64-bit value as the formats hold it: two u32 words, low one first.
struct Uint64Words {
    uint32_t low = 0;
    uint32_t high = 0;

    friend bool operator==(const Uint64Words&, const Uint64Words&) = default;
};

inline void StoreUint32BE(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline uint32_t LoadUint32BE(const uint8_t* in) {
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

inline void StoreUint16BE(uint16_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline uint16_t LoadUint16BE(const uint8_t* in) {
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline void StoreUint64BE(Uint64Words value, uint8_t* out) {
    StoreUint32BE(value.high, out);
    StoreUint32BE(value.low, out + 4);
}

inline Uint64Words LoadUint64BE(const uint8_t* in) {
    return Uint64Words{LoadUint32BE(in + 4), LoadUint32BE(in)};
}

// The same forms for a plain 64-bit integer (high word = value >> 32).
inline void StoreUint64BE(uint64_t value, uint8_t* out) {
    StoreUint64BE(Uint64Words{static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)},
                  out);
}

inline uint64_t LoadUint64ValueBE(const uint8_t* in) {
    Uint64Words words = LoadUint64BE(in);
    return (static_cast<uint64_t>(words.high) << 32) | words.low;
}

// Stream forms: write or read `count` values, each in its big-endian form,
// and return how many were written or read whole. A short write or read ends
// the loop; a count of 0 or less does nothing and returns 0.
int WriteUint64sBE(const Uint64Words* values, int count, std::FILE* file);
int ReadUint64sBE(Uint64Words* values, int count, std::FILE* file);
int WriteUint32sBE(const uint32_t* values, int count, std::FILE* file);
int ReadUint32sBE(uint32_t* values, int count, std::FILE* file);
int WriteUint16sBE(const uint16_t* values, int count, std::FILE* file);
int ReadUint16sBE(uint16_t* values, int count, std::FILE* file);

}  // namespace vantrel
