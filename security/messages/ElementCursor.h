// The cursors every element reader and writer moves along a buffer, and the
// big-endian primitives on them.
//
// A writer that is short of room writes nothing of the piece at hand, adds the
// piece's full size to `total`, drops `remaining` to 0 (so nothing later is
// written either) and returns 87. The total thus always ends at the size the
// whole element needs: a call with no room measures, a second call into a
// buffer of that size writes.
//
// A reader that runs short sets `remaining` to 0 and returns 87; every later
// read then yields 87 too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/ResultCodes.h"

namespace vantrel {

struct WriteCursor {
    uint8_t* next = nullptr;
    size_t remaining = 0;
    size_t total = 0;

    WriteCursor() = default;
    explicit WriteCursor(std::span<uint8_t> buffer)
        : next(buffer.data()), remaining(buffer.size()) {}
};

struct ReadCursor {
    const uint8_t* next = nullptr;
    size_t remaining = 0;
    size_t total = 0;

    ReadCursor() = default;
    explicit ReadCursor(std::span<const uint8_t> buffer)
        : next(buffer.data()), remaining(buffer.size()) {}
};

// The longest value a length field can carry.
inline constexpr size_t kMaxElementLength = 0xFFFF;

inline void PutUint16BE(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

inline uint16_t GetUint16BE(const uint8_t* in) {
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline void PutUint32BE(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline uint32_t GetUint32BE(const uint8_t* in) {
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | in[3];
}

inline void PutUint64BE(uint8_t* out, uint64_t value) {
    PutUint32BE(out, static_cast<uint32_t>(value >> 32));
    PutUint32BE(out + 4, static_cast<uint32_t>(value));
}

inline uint64_t GetUint64BE(const uint8_t* in) {
    return (static_cast<uint64_t>(GetUint32BE(in)) << 32) | GetUint32BE(in + 4);
}

// Reserves `size` bytes for one piece: a pointer to write them to, or null
// when the room is short (the cursor then records the shortage as above).
uint8_t* ReservePiece(WriteCursor& out, size_t size);

// Writes one piece made of the given parts, or nothing of it. 0 or 87.
Result WritePiece(WriteCursor& out, std::span<const uint8_t> bytes);

// Takes `size` bytes: their start, or null when the buffer runs short.
const uint8_t* TakeBytes(ReadCursor& in, size_t size);

Result ReadUint16(ReadCursor& in, uint16_t& value);

// A cursor over the next `length` bytes of `in`, which moves past them. When
// fewer remain, `in` runs short (87) and the span is empty.
Result TakeSpan(ReadCursor& in, size_t length, ReadCursor& span);

}  // namespace vantrel
