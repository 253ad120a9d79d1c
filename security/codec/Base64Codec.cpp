/*
 * Turns bytes into Base64 text and back, for memory blocks, files and line-broken text. The
 * constructor fills two lookup tables that the const methods only read. Encoding runs through
 * EncodeWholeGroups for complete groups of three bytes and EncodeGroup for a padded tail;
 * AppendEncoded joins the two, and Encode and EncodeFile feed it chunk by chunk. EncodeLines does
 * the same work line by line into a buffer that LinesLength has measured. Decode stands apart and
 * uses only the reverse table.
 */
#include "security/codec/Base64Codec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/FileIo.h"

namespace vantrel {
namespace {

// Relaxed order is enough because only the flag itself is read here, not other data published with
// it. A null pointer means the work cannot be cancelled.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

enum class ReadOutcome { kRead, kEnd, kError };

// Reads exactly `size` bytes at `offset`.
ReadOutcome ReadAt(int fd, uint8_t* buffer, size_t size, off_t offset) {
    // pread may return fewer bytes than asked, so the loop goes on until all have arrived. It
    // leaves the descriptor's own file position alone.
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return ReadOutcome::kError;
        }
        // Also reached after part of the bytes came in, so on kEnd the buffer may be partly
        // filled.
        if (n == 0) {
            return ReadOutcome::kEnd;
        }
        buffer += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return ReadOutcome::kRead;
}

}  // namespace

CBase64Codec::CBase64Codec() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::memcpy(alphabet_, kAlphabet, 64);
    // 0xFF marks a character outside the alphabet; real values stop at 63, so the two cannot
    // clash. "=" keeps the mark too, which is why Decode passes over it.
    std::memset(reverse_, 0xFF, sizeof reverse_);
    for (int i = 0; i < 64; ++i) {
        reverse_[static_cast<uint8_t>(alphabet_[i])] = static_cast<uint8_t>(i);
    }
}

// The caller places its bytes at the top of the 24 bits and leaves the rest zero. The single byte
// 0x4D comes in as 0x4D0000 with padCount 2: the indexes 19 and 16 give "TQ==".
void CBase64Codec::EncodeGroup(uint32_t group, char out[5], int padCount) const {
    out[0] = alphabet_[(group >> 18) & 0x3F];
    out[1] = alphabet_[(group >> 12) & 0x3F];
    out[2] = padCount >= 2 ? '=' : alphabet_[(group >> 6) & 0x3F];
    out[3] = padCount >= 1 ? '=' : alphabet_[group & 0x3F];
    out[4] = '\0';
}

namespace {

// Two output characters for each 12-bit half of a group, made once.
struct PairTable {
    // Indexed by 12 bits, the upper six choosing the first character. "Man" is 0x4D616E: entry
    // 0x4D6 holds "TW" and entry 0x16E holds "Fu".
    char pairs[4096][2];
    PairTable() {
        static const char kAlphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 4096; ++i) {
            pairs[i][0] = kAlphabet[i >> 6];
            pairs[i][1] = kAlphabet[i & 63];
        }
    }
};

const PairTable& Pairs() {
    // A function-local static is built on the first call, and only once even when several threads
    // arrive together.
    static const PairTable table;
    return table;
}

// Encodes whole groups of three bytes (length a multiple of 3) at `out`.
char* EncodeWholeGroups(const uint8_t* data, size_t length, char* out) {
    const auto& pairs = Pairs().pairs;
    // Both loops add to `i` rather than subtract from `length`, which is unsigned and would wrap
    // for short input.
    size_t i = 0;
    // Two groups a round: six bytes in, eight characters out in one store.
    for (; i + 6 <= length; i += 6) {
        const uint64_t bits = (uint64_t{data[i]} << 40) | (uint64_t{data[i + 1]} << 32) |
                              (uint64_t{data[i + 2]} << 24) | (uint64_t{data[i + 3]} << 16) |
                              (uint64_t{data[i + 4]} << 8) | data[i + 5];
        char text[8];
        std::memcpy(text, pairs[(bits >> 36) & 0xFFF], 2);
        std::memcpy(text + 2, pairs[(bits >> 24) & 0xFFF], 2);
        std::memcpy(text + 4, pairs[(bits >> 12) & 0xFFF], 2);
        std::memcpy(text + 6, pairs[bits & 0xFFF], 2);
        std::memcpy(out, text, 8);
        out += 8;
    }
    for (; i + 3 <= length; i += 3) {
        const uint32_t group =
            (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        std::memcpy(out, pairs[group >> 12], 2);
        std::memcpy(out + 2, pairs[group & 0xFFF], 2);
        out += 4;
    }
    return out;
}

}  // namespace

void CBase64Codec::AppendEncoded(const uint8_t* data, size_t length, std::string& out) const {
    // Kept as an offset, not a pointer, since resize may move the buffer. For the same reason
    // `data` must not point into `out`.
    const size_t start = out.size();
    out.resize(start + (length + 2) / 3 * 4);
    // A tail of one or two bytes gets "=" here, so a caller that appends in pieces must pass a
    // multiple of 3 in every piece but the last.
    const size_t whole = length / 3 * 3;
    char* at = EncodeWholeGroups(data, whole, out.data() + start);
    char group[5];
    if (length - whole == 1) {
        EncodeGroup(uint32_t{data[whole]} << 16, group, 2);
        std::memcpy(at, group, 4);
    } else if (length - whole == 2) {
        EncodeGroup((uint32_t{data[whole]} << 16) | (uint32_t{data[whole + 1]} << 8), group, 1);
        std::memcpy(at, group, 4);
    }
}

size_t CBase64Codec::LinesLength(size_t length, size_t lineChars) {
    const size_t lineBytes = lineChars / 4 * 3;
    if (lineBytes == 0) {
        return (length + 2) / 3 * 4;
    }
    const size_t rest = length % lineBytes;
    // 100 bytes at 76 characters a line: 57 bytes fill one line (78 with CR LF) and the other 43
    // need 60 + 2, in total 140. EncodeLines must write exactly this many.
    return length / lineBytes * (lineChars + 2) + (rest ? (rest + 2) / 3 * 4 + 2 : 0);
}

size_t CBase64Codec::EncodeLines(const uint8_t* data, size_t length, size_t lineChars,
                                 char* out) const {
    const size_t lineBytes = lineChars / 4 * 3;
    char* at = out;
    size_t done = 0;
    // With `lineBytes` 0 the loop would never advance, so that case goes straight to the
    // single-line code below.
    if (lineBytes > 0) {
        for (; done + lineBytes <= length; done += lineBytes) {
            at = EncodeWholeGroups(data + done, lineBytes, at);
            at[0] = '\r';
            at[1] = '\n';
            at += 2;
        }
    }
    // Skipped when the data ends exactly at a line end, so no empty line follows.
    if (done < length) {
        const size_t whole = (length - done) / 3 * 3;
        at = EncodeWholeGroups(data + done, whole, at);
        done += whole;
        char group[5];
        if (length - done == 1) {
            EncodeGroup(uint32_t{data[done]} << 16, group, 2);
            std::memcpy(at, group, 4);
            at += 4;
        } else if (length - done == 2) {
            EncodeGroup((uint32_t{data[done]} << 16) | (uint32_t{data[done + 1]} << 8), group, 1);
            std::memcpy(at, group, 4);
            at += 4;
        }
        if (lineBytes > 0) {
            at[0] = '\r';
            at[1] = '\n';
            at += 2;
        }
    }
    return static_cast<size_t>(at - out);
}

void CBase64Codec::AppendLines(const uint8_t* data, size_t length, size_t lineChars,
                               std::string& out) const {
    const size_t start = out.size();
    // The count EncodeLines returns is not used: a mismatch with LinesLength would leave NULs at
    // the end or write past the buffer.
    out.resize(start + LinesLength(length, lineChars));
    (void)EncodeLines(data, length, lineChars, out.data() + start);
}

Result CBase64Codec::EncodeBlock(const uint8_t* data, int length, std::string& out) const {
    if (length < 0 || (data == nullptr && length > 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    try {
        std::string text;
        // Widening to size_t before adding 2 keeps a length near the int maximum from overflowing.
        text.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
        AppendEncoded(data, static_cast<size_t>(length), text);
        // The text is built aside and moved in last, so `out` keeps its old content when memory
        // runs out.
        out = std::move(text);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return 0;
}

Result CBase64Codec::Decode(const char* text, int length, std::vector<uint8_t>& out,
                            const std::atomic<bool>* cancel) const {
    if (length < 0 || (text == nullptr && length > 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    // "TQ==" gives 3 - 2 = 1 byte. Without its padding, "TQ" still expects 3 but yields 1, and so
    // fails the count.
    size_t expected = (static_cast<size_t>(length) + 3) / 4 * 3;
    if (length >= 1 && text[length - 1] == '=') {
        --expected;
        if (length >= 2 && text[length - 2] == '=') {
            --expected;
        }
    }
    try {
        out.assign(expected, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        return E_OUTOFMEMORY;
    }

    size_t produced = 0;
    bool overflow = false;
    uint32_t bits = 0;
    int held = 0;
    for (int i = 0; i < length; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would become negative
        // indexes.
        const uint8_t value = reverse_[static_cast<uint8_t>(text[i])];
        if (value != 0xFF) {
            bits = (bits << 6) | value;
            held += 6;
            // Each character adds six bits and a byte leaves once eight are held. For "TQ", 19 and
            // 16 make 1232 with 12 bits held; 1232 >> 4 is 0x4D, and four bits remain.
            if (held >= 8) {
                held -= 8;
                if (produced < expected) {
                    out[produced] = static_cast<uint8_t>(bits >> held);
                } else {
                    overflow = true;
                }
                ++produced;
                // Drops the bits just written out, so `bits` stays small however long the text is.
                bits &= (1u << held) - 1;
            }
        }
        if (Cancelled(cancel)) {
            out.clear();
            return E_CANCELLED;
        }
    }
    if (overflow || produced != expected) {
        return E_BASE64_LENGTH;
    }
    return 0;
}

Result CBase64Codec::EncodeFile(int source, const uint32_t* length, int dest, uint32_t* written,
                                const std::atomic<bool>* cancel) const {
    if (source < 0 || dest < 0 || length == nullptr || written == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    struct stat st {};
    if (::fstat(source, &st) != 0) {
        return E_BASE64_EXCEPTION;
    }
    // Checked before the first write, so a source that is too short leaves `dest` untouched.
    if (st.st_size < static_cast<off_t>(*length)) {
        return E_BASE64_BUFFER;
    }
    try {
        std::vector<uint8_t> chunk(kBase64Chunk);
        std::string text;
        text.reserve(kBase64Chunk / 3 * 4);
        off_t offset = 0;
        uint32_t left = *length;
        while (left > 0) {
            const uint32_t take = left < kBase64Chunk ? left : kBase64Chunk;
            const ReadOutcome read = ReadAt(source, chunk.data(), take, offset);
            // Chunks written before this point stay in `dest` and remain counted in *written.
            if (read != ReadOutcome::kRead) {
                // Shrunk since it was measured, or unreadable.
                return read == ReadOutcome::kEnd ? E_BASE64_BUFFER : E_BASE64_EXCEPTION;
            }
            // Clearing keeps the capacity, so the 16,000 characters reserved above serve every
            // chunk.
            text.clear();
            AppendEncoded(chunk.data(), take, text);
            if (!platform::WriteExact(dest, text.data(), text.size())) {
                return E_BASE64_EXCEPTION;
            }
            *written += static_cast<uint32_t>(text.size());
            offset += take;
            left -= take;
            // Comes after the count is raised, so *written covers this chunk as well. A flag set
            // during the last chunk still returns E_CANCELLED although all the text is out.
            if (Cancelled(cancel)) {
                return E_CANCELLED;
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return 0;
}

Result CBase64Codec::Encode(const void* data, int length, std::string& out,
                            const std::atomic<bool>* cancel) const {
    if (length < 0 || (data == nullptr && length > 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    try {
        std::string text;
        text.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
        for (size_t at = 0; at < static_cast<size_t>(length); at += kBase64Chunk) {
            // 25,000 bytes go as 12,000, 12,000 and 1,000, giving 16,000 + 16,000 + 1,336
            // characters.
            const size_t take = std::min<size_t>(kBase64Chunk, static_cast<size_t>(length) - at);
            AppendEncoded(bytes + at, take, text);
            if (Cancelled(cancel)) {
                out.clear();
                return E_CANCELLED;
            }
        }
        out = std::move(text);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return 0;
}

}  // namespace vantrel
