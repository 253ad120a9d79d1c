/*
 * Computes MD5 over buffers, strings and files. A context goes through Md5Init, any number of
 * Md5Update calls and one Md5Final, which clears it, so it needs Md5Init before further use.
 * Between calls the context keeps the four state words, the message length in bits and the bytes
 * that do not yet fill a 64-byte block; Transform consumes whole blocks. The Digest functions run
 * this sequence for their callers, and the two with a CBigNumber128 result load the digest into
 * it.
 */
#include "security/crypto/Md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/UniqueFd.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {
namespace {

// Selects bit by bit: y where x is 1, z where x is 0. This form saves an operation over the usual
// (x & y) | (~x & z).
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return z ^ (x & (y ^ z));
}
// The same selection with z choosing: x where z is 1, y where z is 0.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (z & (x ^ y));
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

// One MD5 step, which changes a alone. Function and rotation are template parameters, so both are
// fixed at compile time. Transform passes the four words in rotated order from call to call
// instead of moving their values.
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t), int S>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t) {
    a += x + t;
    if constexpr (Fn == G) {
        // (b & d) | (c & ~d) as a sum of its two disjoint halves: the halves
        // are computed side by side.
        a += c & ~d;
        a += b & d;
    } else {
        a += Fn(b, c, d);
    }
    a = std::rotl(a, S) + b;
}

// Copying with memcpy permits unaligned input, which Transform gets when it reads straight from a
// caller's buffer. MD5 words are little-endian, hence the swap on big-endian hosts.
inline uint32_t LoadLe(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    return v;
}

inline void StoreLe(uint32_t v, uint8_t* p) {
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    std::memcpy(p, &v, 4);
}

// Runs the compression function over `blocks` consecutive 64-byte blocks.
void Transform(uint32_t state[4], const uint8_t* data, size_t blocks) {
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i) {
            x[i] = LoadLe(data + 4 * i);
        }
        // Kept for the additions after the four rounds, which chain this block to the ones before
        // it.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // Round one takes the words in order. The later rounds visit all 16 again in other orders:
        // step i uses word 5i + 1, then 3i + 5, then 7i, each modulo 16. Word order, rotation and
        // constant belong together, so no step can be moved or altered without changing every
        // digest.
        Step<F, 7>(a, b, c, d, x[0], 0xd76aa478);
        Step<F, 12>(d, a, b, c, x[1], 0xe8c7b756);
        Step<F, 17>(c, d, a, b, x[2], 0x242070db);
        Step<F, 22>(b, c, d, a, x[3], 0xc1bdceee);
        Step<F, 7>(a, b, c, d, x[4], 0xf57c0faf);
        Step<F, 12>(d, a, b, c, x[5], 0x4787c62a);
        Step<F, 17>(c, d, a, b, x[6], 0xa8304613);
        Step<F, 22>(b, c, d, a, x[7], 0xfd469501);
        Step<F, 7>(a, b, c, d, x[8], 0x698098d8);
        Step<F, 12>(d, a, b, c, x[9], 0x8b44f7af);
        Step<F, 17>(c, d, a, b, x[10], 0xffff5bb1);
        Step<F, 22>(b, c, d, a, x[11], 0x895cd7be);
        Step<F, 7>(a, b, c, d, x[12], 0x6b901122);
        Step<F, 12>(d, a, b, c, x[13], 0xfd987193);
        Step<F, 17>(c, d, a, b, x[14], 0xa679438e);
        Step<F, 22>(b, c, d, a, x[15], 0x49b40821);

        Step<G, 5>(a, b, c, d, x[1], 0xf61e2562);
        Step<G, 9>(d, a, b, c, x[6], 0xc040b340);
        Step<G, 14>(c, d, a, b, x[11], 0x265e5a51);
        Step<G, 20>(b, c, d, a, x[0], 0xe9b6c7aa);
        Step<G, 5>(a, b, c, d, x[5], 0xd62f105d);
        Step<G, 9>(d, a, b, c, x[10], 0x02441453);
        Step<G, 14>(c, d, a, b, x[15], 0xd8a1e681);
        Step<G, 20>(b, c, d, a, x[4], 0xe7d3fbc8);
        Step<G, 5>(a, b, c, d, x[9], 0x21e1cde6);
        Step<G, 9>(d, a, b, c, x[14], 0xc33707d6);
        Step<G, 14>(c, d, a, b, x[3], 0xf4d50d87);
        Step<G, 20>(b, c, d, a, x[8], 0x455a14ed);
        Step<G, 5>(a, b, c, d, x[13], 0xa9e3e905);
        Step<G, 9>(d, a, b, c, x[2], 0xfcefa3f8);
        Step<G, 14>(c, d, a, b, x[7], 0x676f02d9);
        Step<G, 20>(b, c, d, a, x[12], 0x8d2a4c8a);

        Step<H, 4>(a, b, c, d, x[5], 0xfffa3942);
        Step<H, 11>(d, a, b, c, x[8], 0x8771f681);
        Step<H, 16>(c, d, a, b, x[11], 0x6d9d6122);
        Step<H, 23>(b, c, d, a, x[14], 0xfde5380c);
        Step<H, 4>(a, b, c, d, x[1], 0xa4beea44);
        Step<H, 11>(d, a, b, c, x[4], 0x4bdecfa9);
        Step<H, 16>(c, d, a, b, x[7], 0xf6bb4b60);
        Step<H, 23>(b, c, d, a, x[10], 0xbebfbc70);
        Step<H, 4>(a, b, c, d, x[13], 0x289b7ec6);
        Step<H, 11>(d, a, b, c, x[0], 0xeaa127fa);
        Step<H, 16>(c, d, a, b, x[3], 0xd4ef3085);
        Step<H, 23>(b, c, d, a, x[6], 0x04881d05);
        Step<H, 4>(a, b, c, d, x[9], 0xd9d4d039);
        Step<H, 11>(d, a, b, c, x[12], 0xe6db99e5);
        Step<H, 16>(c, d, a, b, x[15], 0x1fa27cf8);
        Step<H, 23>(b, c, d, a, x[2], 0xc4ac5665);

        Step<I, 6>(a, b, c, d, x[0], 0xf4292244);
        Step<I, 10>(d, a, b, c, x[7], 0x432aff97);
        Step<I, 15>(c, d, a, b, x[14], 0xab9423a7);
        Step<I, 21>(b, c, d, a, x[5], 0xfc93a039);
        Step<I, 6>(a, b, c, d, x[12], 0x655b59c3);
        Step<I, 10>(d, a, b, c, x[3], 0x8f0ccc92);
        Step<I, 15>(c, d, a, b, x[10], 0xffeff47d);
        Step<I, 21>(b, c, d, a, x[1], 0x85845dd1);
        Step<I, 6>(a, b, c, d, x[8], 0x6fa87e4f);
        Step<I, 10>(d, a, b, c, x[15], 0xfe2ce6e0);
        Step<I, 15>(c, d, a, b, x[6], 0xa3014314);
        Step<I, 21>(b, c, d, a, x[13], 0x4e0811a1);
        Step<I, 6>(a, b, c, d, x[4], 0xf7537e82);
        Step<I, 10>(d, a, b, c, x[11], 0xbd3af235);
        Step<I, 15>(c, d, a, b, x[2], 0x2ad7d2bb);
        Step<I, 21>(b, c, d, a, x[9], 0xeb86d391);

        // Without these additions the rounds could be run backwards from the result to the earlier
        // state.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

}  // namespace

void Md5Init(Md5Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    // The two words form one 64-bit count of bits, low word first.
    context.count[0] = 0;
    context.count[1] = 0;
    std::memset(context.buffer, 0, sizeof context.buffer);
}

void Md5Update(Md5Context& context, const uint8_t* data, uint32_t count) {
    if (count == 0) {
        return;
    }
    // Bytes waiting in the buffer, derived from the bit count: after 70 bytes the count is 560,
    // and 560 / 8 modulo 64 leaves 6. It must be read before the count is advanced.
    size_t used = (context.count[0] >> 3) & 0x3F;
    // Joined into 64 bits so that the carry reaches the high word, and widened before the shift
    // because count * 8 may not fit 32 bits.
    const uint64_t bits = (static_cast<uint64_t>(context.count[1]) << 32 | context.count[0]) +
                          (static_cast<uint64_t>(count) << 3);
    context.count[0] = static_cast<uint32_t>(bits);
    context.count[1] = static_cast<uint32_t>(bits >> 32);

    size_t left = count;
    if (used != 0) {
        // Tops up the waiting block first. With 60 bytes waiting and 100 arriving, 4 complete it,
        // 64 are hashed directly from the input and 32 are left for the buffer.
        const size_t take = std::min<size_t>(64 - used, left);
        std::memcpy(context.buffer + used, data, take);
        used += take;
        data += take;
        left -= take;
        // Still short of a block, so the bytes wait for the next call.
        if (used < 64) {
            return;
        }
        Transform(context.state, context.buffer, 1);
    }
    if (left >= 64) {
        // Whole blocks are hashed where they lie, without a copy through the buffer.
        Transform(context.state, data, left / 64);
        data += left & ~size_t{63};
        left &= 63;
    }
    if (left != 0) {
        // The buffer is empty by now, either from the start or because its block was just hashed,
        // so the tail goes to its beginning.
        std::memcpy(context.buffer, data, left);
    }
}

void Md5Final(uint8_t digest[kMd5DigestSize], Md5Context& context) {
    uint8_t length[8];
    // The length is saved before padding, because the padding passes through Md5Update and raises
    // the count.
    StoreLe(context.count[0], length);
    StoreLe(context.count[1], length + 4);

    static const uint8_t kPadding[64] = {0x80};
    const uint32_t used = (context.count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. At least one byte is needed
    // for the 0x80 marker: 55 waiting bytes take 1, while 56 take 64, which is all of kPadding,
    // and spill into another block.
    const uint32_t padLength = used < 56 ? 56 - used : 120 - used;
    Md5Update(context, kPadding, padLength);
    // These 8 bytes fill the block exactly, so the last Transform runs inside this call and the
    // state is final.
    Md5Update(context, length, 8);

    for (int i = 0; i < 4; ++i) {
        StoreLe(context.state[i], digest + 4 * i);
    }
    explicit_bzero(&context, sizeof context);
}

void DigestBuffer(const void* data, uint32_t length, uint8_t digest[kMd5DigestSize]) {
    Md5Context context;
    Md5Init(context);
    Md5Update(context, static_cast<const uint8_t*>(data), length);
    Md5Final(digest, context);
}

Result DigestString(std::string_view text, CBigNumber128& out) {
    uint8_t digest[kMd5DigestSize];
    Md5Context context;
    Md5Init(context);
    // Fed in pieces so that texts beyond 4 GiB are digested whole too.
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        // Pieces of at most 1 GiB fit the 32-bit count of Md5Update.
        const uint32_t take = static_cast<uint32_t>(std::min<size_t>(left, 1u << 30));
        Md5Update(context, data, take);
        data += take;
        left -= take;
    }
    Md5Final(digest, context);
    return out.FromBytes(digest);
}

Result DigestFile(const char* path, CBigNumber128& out) {
    // Cleared first, so each early return leaves zero rather than an older digest.
    out.SetZero();
    if (path == nullptr) {
        return E_KEY_READ;
    }
    platform::UniqueFd file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return E_KEY_READ;
    }
    Md5Context context;
    Md5Init(context);
    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        // A read may return fewer bytes than asked for; n bytes are hashed, and just a return of 0
        // ends the file.
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // No digest is wanted on this path, so the context is cleared directly instead of
            // through Md5Final.
            explicit_bzero(&context, sizeof context);
            return E_KEY_READ;
        }
        if (n == 0) {
            break;
        }
        Md5Update(context, buffer.data(), static_cast<uint32_t>(n));
    }
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    out.FromBytes(digest);
    return 0;
}

}  // namespace vantrel
