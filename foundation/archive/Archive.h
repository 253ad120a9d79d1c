// The byte forms of the serialised objects the program keeps in its files:
// element counts and strings as the framework archives wrote them,
// little-endian.
//
// A count is a 16-bit number, or 0xFFFF followed by a 32-bit one. A string is
// its byte length (one byte below 255; else 0xFF and a 16-bit length below
// 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length) followed by its bytes
// (UTF-8 here, no terminator). Readers never trust a length beyond the bytes
// that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrel {

class CArchiveWriter {
public:
    void WriteCount(uint32_t count);
    void WriteString(std::string_view text);
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

class CArchiveReader {
public:
    explicit CArchiveReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Each is false (and reads nothing) when the archive ends too soon or
    // holds a form this reader does not take (a string of 16-bit characters).
    bool ReadCount(uint32_t& count);
    bool ReadString(std::string& text);
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

}  // namespace vantrel
