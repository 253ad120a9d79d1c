// Base64 (RFC 4648: A-Z, a-z, 0-9, "+", "/", "=" padding, no line breaks) for
// memory blocks and files. Long inputs are encoded in chunks of 12,000 bytes
// (a multiple of 3, so padding can only stand at the very end) with a cancel
// check after every chunk; files are streamed, never held whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

inline constexpr uint32_t kBase64Chunk = 12000;

class CBase64Codec {
public:
    CBase64Codec();

    // Encodes `length` bytes into `out` (replaced), four characters per three
    // bytes. 0; ERROR_INVALID_PARAMETER for a negative length or null data
    // with a nonzero length; E_OUTOFMEMORY.
    Result EncodeBlock(const uint8_t* data, int length, std::string& out) const;

    // Four characters of a 24-bit group and a NUL; padCount 1 puts "=" in the
    // last place, 2 in the last two.
    void EncodeGroup(uint32_t group, char out[5], int padCount) const;

    // Decodes `length` characters. `out` gets the expected count of bytes
    // (from the length and the "=" at the end), zero where nothing was
    // decoded. Characters outside the alphabet are skipped, so text with
    // line breaks decodes but fails the count. 0; E_BASE64_LENGTH when the
    // bytes produced differ from the expected count (out keeps them);
    // E_CANCELLED (out emptied) when `cancel` is set, checked after every
    // character; ERROR_INVALID_PARAMETER; E_OUTOFMEMORY.
    Result Decode(const char* text, int length, std::vector<uint8_t>& out,
                  const std::atomic<bool>* cancel = nullptr) const;

    // Encodes the first *length bytes of the file `source` (read from its
    // start, whatever its position) and writes the text at `dest`'s current
    // position, adding the characters written to *written. 0;
    // ERROR_INVALID_PARAMETER for a missing argument; E_BASE64_BUFFER
    // (nothing written) when the source is shorter than *length;
    // E_CANCELLED; E_BASE64_EXCEPTION when reading or writing fails.
    Result EncodeFile(int source, const uint32_t* length, int dest, uint32_t* written,
                      const std::atomic<bool>* cancel = nullptr) const;

    // Encodes a memory block, in chunks with the cancel check. 0;
    // ERROR_INVALID_PARAMETER; E_CANCELLED (out emptied); E_OUTOFMEMORY.
    Result Encode(const void* data, int length, std::string& out,
                  const std::atomic<bool>* cancel = nullptr) const;

    // Appends the text of `length` bytes in lines of `lineChars` characters
    // (a multiple of 4), each followed by CR LF; the last line may be
    // shorter. For mail bodies.
    void AppendLines(const uint8_t* data, size_t length, size_t lineChars, std::string& out) const;
    // The same into `out`, which has room for LinesLength(length, lineChars)
    // characters; the count written. (lineChars 0: one line, no CR LF.)
    size_t EncodeLines(const uint8_t* data, size_t length, size_t lineChars, char* out) const;
    static size_t LinesLength(size_t length, size_t lineChars);

private:
    // Appends the text of one chunk.
    void AppendEncoded(const uint8_t* data, size_t length, std::string& out) const;

    char alphabet_[64];
    uint8_t reverse_[256];
};

}  // namespace vantrel
