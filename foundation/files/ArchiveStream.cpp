/*
 * Streams integers and length-prefixed strings through a block buffer to and from a file
 * descriptor. The writer's calls end in WriteBytes, which hands full blocks to Flush; the reader's
 * end in ReadBytes, which refills through Fill. Each side has an ok flag that stays false once it
 * is false, so a caller can make a run of calls and check at the end. The last partial block
 * reaches the file only through a call to Flush, because the destructor writes nothing.
 */
#include "foundation/files/ArchiveStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/FileIo.h"

namespace vantrel {

namespace {

constexpr uint8_t kShortMark = 0xFF;
constexpr uint16_t kLongMark = 0xFFFF;
constexpr uint16_t kWideMark = 0xFFFE;

}  // namespace

// The limits must match those in WriteString, or measured sizes drift from written ones: 254 gives
// 1, 255 gives 3 and 65,534 gives 7.
size_t ArchiveStringPrefixSize(size_t length) {
    if (length < kShortMark) return 1;
    if (length < kWideMark) return 3;
    return 7;
}

// The floor of 16 also keeps the capacity above zero; with no room at all, the loop in WriteBytes
// would never advance.
CArchiveWriter::CArchiveWriter(int fd, size_t bufferSize)
    : m_fd(fd), m_capacity(std::max<size_t>(bufferSize, 16)) {
    m_buffer.reserve(m_capacity);
}

CArchiveWriter::~CArchiveWriter() = default;

void CArchiveWriter::WriteBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Data may be larger than the buffer. With a capacity of 16 and 10 bytes held, a write of 20
    // puts in 6, flushes the full block and leaves 14 waiting.
    while (size > 0 && m_ok) {
        const size_t room = m_capacity - m_buffer.size();
        const size_t part = std::min(room, size);
        m_buffer.insert(m_buffer.end(), bytes, bytes + part);
        bytes += part;
        size -= part;
        if (m_buffer.size() == m_capacity) {
            Flush();
        }
    }
}

void CArchiveWriter::WriteU16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    WriteBytes(bytes, 2);
}

void CArchiveWriter::WriteU32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 24)};
    WriteBytes(bytes, 4);
}

void CArchiveWriter::WriteString(std::string_view text) {
    // A length the 32-bit prefix cannot hold fails before any of the string is buffered.
    if (text.size() > UINT32_MAX) {
        m_ok = false;
        return;
    }
    const size_t length = text.size();
    if (length < kShortMark) {
        const uint8_t byte = static_cast<uint8_t>(length);
        WriteBytes(&byte, 1);
    } else if (length < kWideMark) {
        WriteBytes(&kShortMark, 1);
        WriteU16(static_cast<uint16_t>(length));
    } else {
        WriteBytes(&kShortMark, 1);
        WriteU16(kLongMark);
        WriteU32(static_cast<uint32_t>(length));
    }
    WriteBytes(text.data(), length);
}

bool CArchiveWriter::Flush() {
    if (m_ok && !m_buffer.empty()) {
        m_ok = platform::WriteExact(m_fd, m_buffer.data(), m_buffer.size());
    }
    // Emptied after a failure too, so bytes that could not be written are dropped, not tried
    // again.
    m_buffer.clear();
    return m_ok;
}

CArchiveReader::CArchiveReader(int fd, size_t bufferSize)
    : m_fd(fd), m_buffer(std::max<size_t>(bufferSize, 16)) {
    struct stat st {};
    // A descriptor that cannot seek, such as a pipe, fails here, as the bytes left could not be
    // worked out.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &st) != 0 || position < 0) {
        m_ok = false;
        return;
    }
    // A position beyond the end counts as nothing left; the bare subtraction would wrap to a huge
    // unsigned number.
    m_remaining = st.st_size > position ? static_cast<uint64_t>(st.st_size - position) : 0;
}

// Overwrites the buffer, so it may run only when all of the old block is used. It leaves
// m_remaining for ReadBytes to lower.
bool CArchiveReader::Fill() {
    const uint64_t want = std::min<uint64_t>(m_buffer.size(), m_remaining);
    if (!m_ok || want == 0) {
        return false;
    }
    if (!platform::ReadExact(m_fd, m_buffer.data(), static_cast<size_t>(want))) {
        m_ok = false;
        return false;
    }
    m_pos = 0;
    m_end = static_cast<size_t>(want);
    return true;
}

bool CArchiveReader::ReadBytes(void* data, size_t size) {
    auto* out = static_cast<uint8_t*>(data);
    // The whole size is checked first, so a request that is too long copies nothing, but it still
    // ends the reader for later calls.
    if (!m_ok || size > Remaining()) {
        m_ok = false;
        return false;
    }
    while (size > 0) {
        if (m_pos == m_end) {
            const uint64_t before = m_remaining;
            if (!Fill()) {
                m_ok = false;
                return false;
            }
            // m_end is now the size of the new block: with 40 bytes left and a 16-byte buffer this
            // stores 24, and Remaining() still gives 40 until bytes are copied out.
            m_remaining = before - m_end;
        }
        const size_t part = std::min(size, m_end - m_pos);
        std::memcpy(out, m_buffer.data() + m_pos, part);
        out += part;
        m_pos += part;
        size -= part;
    }
    return true;
}

bool CArchiveReader::ReadU16(uint16_t& value) {
    uint8_t bytes[2];
    value = 0;
    if (!ReadBytes(bytes, 2)) return false;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool CArchiveReader::ReadU32(uint32_t& value) {
    uint8_t bytes[4];
    value = 0;
    if (!ReadBytes(bytes, 4)) return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool CArchiveReader::ReadString(std::string& text) {
    text.clear();
    uint8_t first = 0;
    if (!ReadBytes(&first, 1)) return false;
    uint64_t length = first;
    if (first == kShortMark) {
        uint16_t middle = 0;
        if (!ReadU16(middle)) return false;
        length = middle;
        if (middle == kWideMark) {
            m_ok = false;
            return false;
        }
        if (middle == kLongMark) {
            uint32_t full = 0;
            if (!ReadU32(full)) return false;
            length = full;
        }
    }
    if (length > Remaining()) {
        m_ok = false;
        return false;
    }
    text.resize(static_cast<size_t>(length));
    if (!ReadBytes(text.data(), text.size())) {
        // A later block can fail after earlier ones were copied, so the partly filled text is
        // dropped.
        text.clear();
        return false;
    }
    return true;
}

}  // namespace vantrel
