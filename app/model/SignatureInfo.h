// The signature information of an address-book entry: its flags and the
// times it was made, looked up and last sent an invitation. Stored whole as
// one 172-byte property, little-endian:
//
//   0   u32  reserved (written 0, ignored when read)
//   4   u32  size, 172
//   8   u32  flags (ENTRY_FLAG_ACTIVE, ENTRY_FLAG_HIDDEN)
//   12  u32  source row (transient; written as held, never read back)
//   16  u32  reserved, 0
//   20  50   reserved, zero
//   70  50   reserved, zero
//   120 u32  notified (1 once an invitation went out)
//   124 16   created: year, month, day of week, day, hour, minute, second, ms
//   140 16   updated
//   156 16   notified time (zero when none)
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "app/seams/Clock.h"

namespace vantrel {

inline constexpr uint32_t ENTRY_FLAG_ACTIVE = 0x4;   // the contact has a usable signature
inline constexpr uint32_t ENTRY_FLAG_HIDDEN = 0x80;  // made for an unknown recipient; not shown

class CSignatureInfo {
public:
    static constexpr size_t kSize = 172;
    using Image = std::array<uint8_t, kSize>;

    // Size 172, no flags, created now (UTC).
    CSignatureInfo();

    // The stored form.
    Image ToImage() const;
    // Takes size, flags and the three times from a value of exactly 172
    // bytes; the notified flag is derived from the notified time. False (and
    // nothing changed) for any other length.
    bool FromImage(std::span<const uint8_t> value);
    // Size, flags and the three times.
    void CopyFrom(const CSignatureInfo& other);

    void StampUpdated();
    // The notified time becomes now and the notified flag 1.
    void StampNotified();

    uint32_t size = kSize;
    uint32_t flags = 0;
    uint32_t sourceRow = 0;
    uint32_t notified = 0;
    SystemTime created;
    SystemTime updated;
    SystemTime notifiedTime;
};

}  // namespace vantrel
