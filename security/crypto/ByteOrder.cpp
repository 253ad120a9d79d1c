/*
 * Moves arrays of integers between memory and a stdio stream in big-endian form. Two templates
 * hold the write and read loops; the public functions supply the element type, its size and a
 * converter from ByteOrder.h. Values pass through a small byte buffer one at a time.
 */
#include "security/crypto/ByteOrder.h"

namespace vantrel {
namespace {

template <typename T, size_t Size, typename Store>
int WriteAll(const T* values, int count, std::FILE* file, Store store) {
    if (values == nullptr || file == nullptr) {
        return 0;
    }
    int done = 0;
    for (; done < count; ++done) {
        uint8_t bytes[Size];
        store(values[done], bytes);
        // A short write can leave some bytes of the failed value in the stream, though the count
        // leaves it out.
        if (std::fwrite(bytes, 1, Size, file) != Size) {
            break;
        }
    }
    return done;
}

template <typename T, size_t Size, typename Load>
int ReadAll(T* values, int count, std::FILE* file, Load load) {
    if (values == nullptr || file == nullptr) {
        return 0;
    }
    int done = 0;
    for (; done < count; ++done) {
        uint8_t bytes[Size];
        if (std::fread(bytes, 1, Size, file) != Size) {
            break;
        }
        // Reached only with all Size bytes present, so a failed element and those after it keep
        // their old contents.
        values[done] = load(bytes);
    }
    return done;
}

}  // namespace

int WriteUint64sBE(const Uint64Words* values, int count, std::FILE* file) {
    // StoreUint64BE is overloaded, so its bare name could not be deduced as Store; the lambda
    // picks the Uint64Words form.
    return WriteAll<Uint64Words, 8>(values, count, file,
                                    [](Uint64Words v, uint8_t* out) { StoreUint64BE(v, out); });
}

int ReadUint64sBE(Uint64Words* values, int count, std::FILE* file) {
    return ReadAll<Uint64Words, 8>(values, count, file,
                                   [](const uint8_t* in) { return LoadUint64BE(in); });
}

int WriteUint32sBE(const uint32_t* values, int count, std::FILE* file) {
    return WriteAll<uint32_t, 4>(values, count, file, StoreUint32BE);
}

int ReadUint32sBE(uint32_t* values, int count, std::FILE* file) {
    return ReadAll<uint32_t, 4>(values, count, file, LoadUint32BE);
}

int WriteUint16sBE(const uint16_t* values, int count, std::FILE* file) {
    return WriteAll<uint16_t, 2>(values, count, file, StoreUint16BE);
}

int ReadUint16sBE(uint16_t* values, int count, std::FILE* file) {
    return ReadAll<uint16_t, 2>(values, count, file, LoadUint16BE);
}

}  // namespace vantrel
