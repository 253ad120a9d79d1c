// The archive stream of the program's small record files: little-endian
// integers and length-prefixed strings, buffered in blocks.
//
// A string is its length and its bytes, no terminator. A length below 255 is
// one byte; 255 to 65,533 is the byte 0xFF and a u16; a longer one is 0xFF,
// the u16 0xFFFF and a u32. (The u16 0xFFFE would mark a wide-character
// string; we never write one and read it as damage.)
//
// Reading trusts nothing: every length is bounded by the bytes left in the
// file, so a hostile length fails at once instead of asking for memory.
// Errors stay once they happen; a failed read leaves its target empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Writes into a file descriptor (not owned) through a buffer.
class CArchiveWriter {
public:
    CArchiveWriter(int fd, size_t bufferSize);
    ~CArchiveWriter();
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteString(std::string_view text);
    void WriteBytes(const void* data, size_t size);
    // Writes what is buffered; false when any write so far failed.
    bool Flush();
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    size_t m_capacity;
    std::vector<uint8_t> m_buffer;
    bool m_ok = true;
};

// Reads a file descriptor (not owned) from its current position to its end,
// as it was when the reader was made.
class CArchiveReader {
public:
    CArchiveReader(int fd, size_t bufferSize);
    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    // False (and the value 0) at the end of the data or on an error.
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    // False (and text empty) when the length or the bytes are not all there.
    bool ReadString(std::string& text);
    bool ReadBytes(void* data, size_t size);
    // Bytes not yet read.
    uint64_t Remaining() const { return m_remaining + (m_end - m_pos); }
    bool AtEnd() const { return Remaining() == 0; }
    bool Ok() const { return m_ok; }

private:
    bool Fill();

    int m_fd;
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    // Bytes of the file not yet taken into the buffer.
    uint64_t m_remaining = 0;
    bool m_ok = true;
};

// The bytes of a string's length prefix, for code that measures.
size_t ArchiveStringPrefixSize(size_t length);

}  // namespace vantrel
