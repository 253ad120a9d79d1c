/*
 * Turns counts, strings and integers into little-endian bytes in a growing vector, and reads them
 * back from a span. The wider writes are built from the narrower ones. The reader moves its
 * position only past a value it could read whole, so after a failed call the same bytes can still
 * be read another way.
 */
#include "foundation/archive/Archive.h"

namespace vantrel {

void CArchiveWriter::WriteU8(uint8_t value) {
    bytes_.push_back(value);
}

void CArchiveWriter::WriteU16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void CArchiveWriter::WriteU32(uint32_t value) {
    WriteU16(static_cast<uint16_t>(value));
    WriteU16(static_cast<uint16_t>(value >> 16));
}

void CArchiveWriter::WriteCount(uint32_t count) {
    // 0xFFFF itself must take the long form, since as a plain number it would read back as the
    // marker: 65,534 is written FE FF, and 65,535 is written FF FF FF FF 00 00.
    if (count < 0xFFFF) {
        WriteU16(static_cast<uint16_t>(count));
    } else {
        WriteU16(0xFFFF);
        WriteU32(count);
    }
}

void CArchiveWriter::WriteString(std::string_view text) {
    const size_t length = text.size();
    if (length < 0xFF) {
        WriteU8(static_cast<uint8_t>(length));
    } else if (length < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(length));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(length));
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

bool CArchiveReader::ReadU8(uint8_t& value) {
    if (Remaining() < 1) {
        return false;
    }
    value = bytes_[pos_++];
    return true;
}

bool CArchiveReader::ReadU16(uint16_t& value) {
    if (Remaining() < 2) {
        return false;
    }
    value = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return true;
}

bool CArchiveReader::ReadU32(uint32_t& value) {
    if (Remaining() < 4) {
        return false;
    }
    value = uint32_t{bytes_[pos_]} | uint32_t{bytes_[pos_ + 1]} << 8 |
            uint32_t{bytes_[pos_ + 2]} << 16 | uint32_t{bytes_[pos_ + 3]} << 24;
    pos_ += 4;
    return true;
}

bool CArchiveReader::ReadCount(uint32_t& count) {
    // Kept so that a marker with fewer than four bytes after it gives back the two bytes already
    // taken.
    const size_t start = pos_;
    uint16_t small = 0;
    if (!ReadU16(small)) {
        return false;
    }
    if (small != 0xFFFF) {
        count = small;
        return true;
    }
    if (!ReadU32(count)) {
        pos_ = start;
        return false;
    }
    return true;
}

bool CArchiveReader::ReadString(std::string& text) {
    const size_t start = pos_;
    uint8_t b = 0;
    uint32_t length = 0;
    bool ok = ReadU8(b);
    if (ok && b < 0xFF) {
        length = b;
    } else if (ok) {
        uint16_t w = 0;
        ok = ReadU16(w);
        if (ok && w < 0xFFFE) {
            length = w;
        } else if (ok && w == 0xFFFF) {
            ok = ReadU32(length);
        } else {
            ok = false;  // 0xFFFE: a string of 16-bit characters
        }
    }
    // Checked before the assignment, so too large a length neither reads past the span nor
    // allocates, and text keeps its old value.
    if (!ok || length > Remaining()) {
        pos_ = start;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return true;
}

}  // namespace vantrel
