/*
 * Converts signature information between its fields and a fixed little-endian image, and stamps
 * its times from the shared clock. Writer and reader use the same offsets and the same byte
 * helpers, so a layout change must be made on both sides or stored values will be misread.
 */
#include "app/model/SignatureInfo.h"

namespace vantrel {
namespace {

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t GetU32(const uint8_t* p) {
    // Each byte is widened before its shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int. The bytes AC 00 00 00 give 172.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutTime(uint8_t* p, const SystemTime& t) {
    // The day of the week comes before the day. GetTime fills SystemTime by position, so both must
    // keep this order.
    const uint16_t words[8] = {t.year, t.month,  t.dayOfWeek, t.day,
                               t.hour, t.minute, t.second,    t.milliseconds};
    for (int i = 0; i < 8; ++i) {
        p[2 * i] = static_cast<uint8_t>(words[i]);
        p[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

SystemTime GetTime(const uint8_t* p) {
    uint16_t w[8];
    for (int i = 0; i < 8; ++i) {
        w[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
    }
    return SystemTime{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
}

// Each time takes 16 bytes: 124, 140 and 156 follow each other and the last ends at 172.
constexpr size_t kSizeAt = 4, kFlagsAt = 8, kSourceRowAt = 12, kNotifiedAt = 120, kCreatedAt = 124,
                 kUpdatedAt = 140, kNotifiedTimeAt = 156;

}  // namespace

CSignatureInfo::CSignatureInfo() : created(GetClock().NowUtc()) {}

CSignatureInfo::Image CSignatureInfo::ToImage() const {
    // The zero fill covers the reserved ranges, which no later line writes.
    Image image{};
    PutU32(image.data() + kSizeAt, size);
    PutU32(image.data() + kFlagsAt, flags);
    PutU32(image.data() + kSourceRowAt, sourceRow);
    PutU32(image.data() + kNotifiedAt, notified);
    PutTime(image.data() + kCreatedAt, created);
    PutTime(image.data() + kUpdatedAt, updated);
    PutTime(image.data() + kNotifiedTimeAt, notifiedTime);
    return image;
}

bool CSignatureInfo::FromImage(std::span<const uint8_t> value) {
    // Checked before any read, so the fixed offsets below stay within the value.
    if (value.size() != kSize) {
        return false;
    }
    size = GetU32(value.data() + kSizeAt);
    flags = GetU32(value.data() + kFlagsAt);
    created = GetTime(value.data() + kCreatedAt);
    updated = GetTime(value.data() + kUpdatedAt);
    notifiedTime = GetTime(value.data() + kNotifiedTimeAt);
    if (notifiedTime.year != 0) {
        notified = 1;
    }
    return true;
}

// The source row is left out, so the target keeps its own.
void CSignatureInfo::CopyFrom(const CSignatureInfo& other) {
    size = other.size;
    flags = other.flags;
    created = other.created;
    updated = other.updated;
    notifiedTime = other.notifiedTime;
    notified = notifiedTime.year != 0 ? 1 : 0;  // as a read of the stored form gives
}

void CSignatureInfo::StampUpdated() {
    updated = GetClock().NowUtc();
}

void CSignatureInfo::StampNotified() {
    notifiedTime = GetClock().NowUtc();
    // Set together with the time, so the flag agrees with what FromImage derives from a nonzero
    // year.
    notified = 1;
}

}  // namespace vantrel
