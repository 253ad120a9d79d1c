/*
 * Moves the cursors in whole pieces, so that a shortage is recorded in the cursor itself and later
 * calls see it.
 */
#include "security/messages/ElementCursor.h"

#include <cstring>

namespace vantrel {

uint8_t* ReservePiece(WriteCursor& out, size_t size) {
    // Counted before the room check: pieces of 2 and 4 bytes into a 3-byte buffer write the first
    // only, yet total ends at 6.
    out.total += size;
    if (out.remaining < size || (size > 0 && out.next == nullptr)) {
        out.remaining = 0;
        return nullptr;
    }
    uint8_t* at = out.next;
    out.next += size;
    out.remaining -= size;
    return at;
}

Result WritePiece(WriteCursor& out, std::span<const uint8_t> bytes) {
    uint8_t* at = ReservePiece(out, bytes.size());
    if (at == nullptr) {
        // An empty piece on a cursor without a buffer also gets null, which is no shortage.
        return bytes.empty() ? S_OK : ERROR_INVALID_PARAMETER;
    }
    if (!bytes.empty()) {
        std::memcpy(at, bytes.data(), bytes.size());
    }
    return S_OK;
}

const uint8_t* TakeBytes(ReadCursor& in, size_t size) {
    if (in.remaining < size) {
        in.remaining = 0;
        return nullptr;
    }
    const uint8_t* at = in.next;
    in.next += size;
    in.remaining -= size;
    in.total += size;
    return at;
}

Result ReadUint16(ReadCursor& in, uint16_t& value) {
    const uint8_t* at = TakeBytes(in, 2);
    if (at == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    value = GetUint16BE(at);
    return S_OK;
}

Result TakeSpan(ReadCursor& in, size_t length, ReadCursor& span) {
    span = ReadCursor();
    // Tested here because TakeBytes may return null for a zero length too.
    if (in.remaining < length) {
        in.remaining = 0;
        return ERROR_INVALID_PARAMETER;
    }
    span.next = in.next;
    span.remaining = length;
    (void)TakeBytes(in, length);
    return S_OK;
}

}  // namespace vantrel
