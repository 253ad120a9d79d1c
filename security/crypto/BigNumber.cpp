/*
 * Unsigned integer arithmetic of fixed width on 32-bit words, least significant first, with the
 * costly operations done on 64-bit limbs. Those operations copy their operands into stack buffers,
 * compute there and write the words back at the end. Modular exponentiation reduces the base,
 * turns it into Montgomery form, tabulates its powers and walks the exponent from the top window
 * down before converting back. The Jacobi symbol strips twos and subtracts until both numbers fit
 * two limbs. Failures are reported by return code, and some methods have already changed the
 * object by then.
 */
#include "security/crypto/BigNumber.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "security/crypto/MontgomeryMulx.h"

namespace vantrel {
namespace {

// The heavy operations (products, long division, Montgomery exponentiation,
// the Jacobi symbol) work on 64-bit limbs: limb i is words 2i and 2i + 1.
using Limb = uint64_t;
using Wide = unsigned __int128;

// Rounded up, because an odd number of words still needs a limb for its last word.
constexpr size_t kMaxLimbs = (CBigNumber::kMaxWords + 1) / 2;  // 33
// A product of two full numbers, plus one limb for normalising shifts.
constexpr size_t kMaxProductLimbs = 2 * kMaxLimbs + 2;

// Reads `wordCount` words into limbs, returns the number of limbs written
// ((wordCount + 1) / 2).
size_t ToLimbs(const uint32_t* words, uint32_t wordCount, Limb* out) {
    size_t count = (wordCount + 1) / 2;
    for (size_t i = 0; i < count; ++i) {
        Limb low = words[2 * i];
        // With an odd word count the last limb has no upper word: three words give two limbs, the
        // second with its upper half zero. The test also keeps the read inside `words`.
        Limb high = 2 * i + 1 < wordCount ? words[2 * i + 1] : 0;
        out[i] = low | (high << 32);
    }
    return count;
}

// Writes `wordCount` words from `count` limbs (missing limbs are zero).
void FromLimbs(const Limb* limbs, size_t count, uint32_t* words, uint32_t wordCount) {
    // Limbs beyond `wordCount` words are dropped without notice, so a caller that must not lose
    // high bits has to check the fit first.
    for (uint32_t w = 0; w < wordCount; ++w) {
        size_t i = w / 2;
        Limb limb = i < count ? limbs[i] : 0;
        words[w] = static_cast<uint32_t>((w & 1) ? limb >> 32 : limb);
    }
}

// Number of limbs up to the highest nonzero one. Zero gives 0, which callers use as their test for
// a zero modulus.
size_t Significant(const Limb* a, size_t count) {
    while (count > 0 && a[count - 1] == 0) {
        --count;
    }
    return count;
}

// The zero case is split off because __builtin_clzll is undefined for 0. For the limbs {0, 1} the
// count is 2 and the top limb has 63 leading zeros, so the result is 128 - 63 = 65.
uint32_t BitLengthLimbs(const Limb* a, size_t count) {
    count = Significant(a, count);
    return count == 0 ? 0
                      : static_cast<uint32_t>(64 * count) -
                            static_cast<uint32_t>(__builtin_clzll(a[count - 1]));
}

int CompareLimbs(const Limb* a, const Limb* b, size_t count) {
    for (size_t i = count; i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] > b[i] ? 1 : -1;
        }
    }
    return 0;
}

// a -= b over `count` limbs; returns the borrow.
Limb SubtractLimbs(Limb* a, const Limb* b, size_t count) {
    Limb borrow = 0;
    for (size_t i = 0; i < count; ++i) {
        Limb bi = b[i];
        Limb d = a[i] - bi - borrow;
        // A borrow leaves this limb when a[i] is smaller than b[i], or when they are equal and a
        // borrow came in: 0 - 0 - 1 wraps to all ones and borrows again. It must be computed
        // before a[i] is overwritten.
        borrow = (a[i] < bi || (a[i] == bi && borrow)) ? 1 : 0;
        a[i] = d;
    }
    return borrow;
}

// a += b over `count` limbs; returns the carry.
Limb AddLimbs(Limb* a, const Limb* b, size_t count) {
    Limb carry = 0;
    for (size_t i = 0; i < count; ++i) {
        Wide s = static_cast<Wide>(a[i]) + b[i] + carry;
        a[i] = static_cast<Limb>(s);
        carry = static_cast<Limb>(s >> 64);
    }
    return carry;
}

// r = a * b; r has room for na + nb limbs and may not overlap a or b.
void MultiplyLimbs(Limb* r, const Limb* a, size_t na, const Limb* b, size_t nb) {
    std::fill(r, r + na + nb, Limb{0});
    for (size_t i = 0; i < na; ++i) {
        Limb carry = 0;
        Limb ai = a[i];
        if (ai == 0) {
            continue;
        }
        for (size_t j = 0; j < nb; ++j) {
            // This cannot overflow 128 bits: the largest case is (2^64 - 1)^2 + 2 * (2^64 - 1) =
            // 2^128 - 1. The other multiply loops here depend on the same bound.
            Wide t = static_cast<Wide>(ai) * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        // A plain store is enough, since earlier rows reached no higher than r[i + nb - 1]. Rows
        // skipped for a zero limb leave the zero from the initial fill.
        r[i + nb] = carry;
    }
}

// r = a * a; r has room for 2 * n limbs and may not overlap a.
void SquareLimbs(Limb* r, const Limb* a, size_t n) {
    std::fill(r, r + 2 * n, Limb{0});
    // The cross products once, doubled, then the squares on the diagonal.
    for (size_t i = 0; i < n; ++i) {
        Limb carry = 0;
        for (size_t j = i + 1; j < n; ++j) {
            Wide t = static_cast<Wide>(a[i]) * a[j] + r[i + j] + carry;
            r[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        r[i + n] = carry;
    }
    // In decimal digits, 13 has the cross product 1 * 3 = 3, doubled to 6, and the squares 1 and
    // 9, which together make 169. The doubling loses no bit at the top, because twice the cross
    // products is still no larger than the square itself.
    Limb top = 0;
    for (size_t i = 0; i < 2 * n; ++i) {
        Limb next = r[i] >> 63;
        r[i] = (r[i] << 1) | top;
        top = next;
    }
    Limb carry = 0;
    for (size_t i = 0; i < n; ++i) {
        Wide sq = static_cast<Wide>(a[i]) * a[i];
        Wide lo = static_cast<Wide>(r[2 * i]) + static_cast<Limb>(sq) + carry;
        r[2 * i] = static_cast<Limb>(lo);
        Wide hi = static_cast<Wide>(r[2 * i + 1]) + static_cast<Limb>(sq >> 64) +
                  static_cast<Limb>(lo >> 64);
        r[2 * i + 1] = static_cast<Limb>(hi);
        carry = static_cast<Limb>(hi >> 64);
    }
}

// (high:low) / divisor for high < divisor; the remainder through `rem`.
inline Limb DivideWide(Limb high, Limb low, Limb divisor, Limb* rem) {
#if defined(__x86_64__)
    // divq raises a divide error when the quotient does not fit 64 bits, which is why `high` has
    // to be below `divisor`.
    Limb q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "rm"(divisor));
    *rem = r;
    return q;
#else
    Wide n = (static_cast<Wide>(high) << 64) | low;
    *rem = static_cast<Limb>(n % divisor);
    return static_cast<Limb>(n / divisor);
#endif
}

// r = u mod v (Knuth's algorithm D). v has nv significant limbs (nv >= 1,
// top limb nonzero); r gets nv limbs. u may have any length up to
// kMaxProductLimbs - 1; r may overlap u.
void ModLimbs(const Limb* u, size_t nu, const Limb* v, size_t nv, Limb* r) {
    // Leading zero limbs are trimmed first, because the later steps take u[nu - 1] as the top limb
    // and the loop count comes from nu - nv.
    nu = Significant(u, nu);
    if (nu < nv || (nu == nv && CompareLimbs(u, v, nv) < 0)) {
        // u is already the remainder here and just needs padding to nv limbs. It goes through tmp
        // because r may overlap u.
        Limb tmp[kMaxProductLimbs];
        std::copy(u, u + nu, tmp);
        std::fill(tmp + nu, tmp + nv, Limb{0});
        std::copy(tmp, tmp + nv, r);
        return;
    }
    if (nv == 1) {
        Limb rem = 0;
        for (size_t i = nu; i-- > 0;) {
            // The running remainder is below v[0] after each step, so it meets DivideWide's
            // condition as the high half of the next one.
            DivideWide(rem, u[i], v[0], &rem);
        }
        r[0] = rem;
        return;
    }
    // Both numbers are shifted left until the divisor's top bit is set, which keeps the quotient
    // estimate close. The remainder is shifted back at the end. A shift of 0 needs its own branch
    // throughout, since shifting a 64-bit limb by 64 is undefined.
    const int shift = __builtin_clzll(v[nv - 1]);
    Limb vn[kMaxLimbs];
    Limb un[kMaxProductLimbs];
    for (size_t i = nv - 1; i > 0; --i) {
        vn[i] = shift ? (v[i] << shift) | (v[i - 1] >> (64 - shift)) : v[i];
    }
    vn[0] = v[0] << shift;
    // The bits shifted out of the top of u need a limb of their own, so un holds nu + 1 limbs.
    // That is the reason for the limit of kMaxProductLimbs - 1 on nu.
    un[nu] = shift ? u[nu - 1] >> (64 - shift) : 0;
    for (size_t i = nu - 1; i > 0; --i) {
        un[i] = shift ? (u[i] << shift) | (u[i - 1] >> (64 - shift)) : u[i];
    }
    un[0] = u[0] << shift;

    const Limb vTop = vn[nv - 1];
    const Limb vNext = vn[nv - 2];
    for (size_t j = nu - nv + 1; j-- > 0;) {
        // Estimate the quotient limb from the top two limbs, then correct it
        // with the next divisor limb so it is at most one too large.
        Limb qhat, rhat;
        bool rhatOverflow = false;
        // The quotient would not fit a limb here and DivideWide must not be called, so the
        // estimate is set to the largest limb. The remainder that goes with it is worked out in
        // 128 bits and may itself exceed a limb.
        if (un[j + nv] >= vTop) {
            qhat = ~Limb{0};
            Wide rw = (static_cast<Wide>(un[j + nv]) << 64 | un[j + nv - 1]) -
                      static_cast<Wide>(qhat) * vTop;
            rhatOverflow = (rw >> 64) != 0;
            rhat = static_cast<Limb>(rw);
        } else {
            qhat = DivideWide(un[j + nv], un[j + nv - 1], vTop, &rhat);
        }
        // Once rhat no longer fits 64 bits the right side exceeds any possible product, so the
        // correction has to stop. Without that flag the wrapped rhat would lower qhat too far.
        while (!rhatOverflow && static_cast<Wide>(qhat) * vNext >
                                    ((static_cast<Wide>(rhat) << 64) | un[j + nv - 2])) {
            --qhat;
            Limb before = rhat;
            rhat += vTop;
            rhatOverflow = rhat < before;
        }
        // un[j .. j + nv] -= qhat * vn
        Limb borrow = 0;
        Limb carry = 0;
        for (size_t i = 0; i < nv; ++i) {
            Wide p = static_cast<Wide>(qhat) * vn[i] + carry;
            carry = static_cast<Limb>(p >> 64);
            Limb pl = static_cast<Limb>(p);
            Limb d = un[i + j] - pl - borrow;
            borrow = (un[i + j] < pl || (un[i + j] == pl && borrow)) ? 1 : 0;
            un[i + j] = d;
        }
        Limb top = un[j + nv];
        un[j + nv] = top - carry - borrow;
        if (top < carry || (top == carry && borrow)) {
            // One too large: add the divisor back.
            Limb c = AddLimbs(un + j, vn, nv);
            // Adding the divisor back produces a carry that cancels the borrow left in the top
            // limb. Without this the next round would start from a wrong top limb.
            un[j + nv] += c;
        }
    }
    for (size_t i = 0; i < nv; ++i) {
        r[i] = shift ? (un[i] >> shift) | (un[i + 1] << (64 - shift)) : un[i];
    }
}

// Fixed-size kernels for the common moduli (512 and 1024 bits), fully
// unrolled: product (or square) first, then the Montgomery reduction.
template <size_t N>
inline void MultiplyFixed(Limb* r, const Limb* a, const Limb* b) {
    // The first row is stored rather than added, so r needs no clearing beforehand. r must not
    // overlap a or b, because its limbs are written while both are still being read.
    Limb carry = 0;
#pragma GCC unroll 16
    for (size_t j = 0; j < N; ++j) {
        Wide t = static_cast<Wide>(a[0]) * b[j] + carry;
        r[j] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> 64);
    }
    r[N] = carry;
#pragma GCC unroll 16
    for (size_t i = 1; i < N; ++i) {
        carry = 0;
#pragma GCC unroll 16
        for (size_t j = 0; j < N; ++j) {
            Wide t = static_cast<Wide>(a[i]) * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        r[i + N] = carry;
    }
}

// Same method as SquareLimbs with the size fixed at compile time: cross products once, doubled,
// then the diagonal squares. r must have 2N limbs and stay apart from a.
template <size_t N>
inline void SquareFixed(Limb* r, const Limb* a) {
    // The cross products never reach the lowest and the highest limb, yet the doubling and
    // diagonal passes read them, so these two have to be cleared by hand.
    r[0] = 0;
    r[2 * N - 1] = 0;
    Limb carry = 0;
#pragma GCC unroll 16
    for (size_t j = 1; j < N; ++j) {
        Wide t = static_cast<Wide>(a[0]) * a[j] + carry;
        r[j] = static_cast<Limb>(t);
        carry = static_cast<Limb>(t >> 64);
    }
    r[N] = carry;
#pragma GCC unroll 16
    for (size_t i = 1; i + 1 < N; ++i) {
        carry = 0;
#pragma GCC unroll 16
        for (size_t j = i + 1; j < N; ++j) {
            Wide t = static_cast<Wide>(a[i]) * a[j] + r[i + j] + carry;
            r[i + j] = static_cast<Limb>(t);
            carry = static_cast<Limb>(t >> 64);
        }
        r[i + N] = carry;
    }
    Limb top = 0;
#pragma GCC unroll 32
    for (size_t i = 1; i < 2 * N; ++i) {
        Limb next = r[i] >> 63;
        r[i] = (r[i] << 1) | top;
        top = next;
    }
    carry = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < N; ++i) {
        Wide sq = static_cast<Wide>(a[i]) * a[i];
        Wide lo = static_cast<Wide>(r[2 * i]) + static_cast<Limb>(sq) + carry;
        r[2 * i] = static_cast<Limb>(lo);
        Wide hi = static_cast<Wide>(r[2 * i + 1]) + static_cast<Limb>(sq >> 64) +
                  static_cast<Limb>(lo >> 64);
        r[2 * i + 1] = static_cast<Limb>(hi);
        carry = static_cast<Limb>(hi >> 64);
    }
}

// r = t / R mod m for t below m * R (t has 2N limbs and is overwritten).
template <size_t N>
inline void ReduceFixed(Limb* r, Limb* t, const Limb* m, Limb m0inv) {
    Limb top = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < N; ++i) {
        // f is chosen so that adding f * m makes limb i zero modulo 2^64. After N rounds the low
        // half is zero, t has grown by a multiple of m, and the high half is t / R.
        const Limb f = t[i] * m0inv;
        Limb carry = 0;
#pragma GCC unroll 16
        for (size_t j = 0; j < N; ++j) {
            Wide p = static_cast<Wide>(f) * m[j] + t[i + j] + carry;
            t[i + j] = static_cast<Limb>(p);
            carry = static_cast<Limb>(p >> 64);
        }
        // The carry out of limb i + N belongs to limb i + N + 1, which is the one the next round
        // finishes, so it waits in `top` until then.
        Wide s = static_cast<Wide>(t[i + N]) + carry + top;
        t[i + N] = static_cast<Limb>(s);
        top = static_cast<Limb>(s >> 64);
    }
    Limb* high = t + N;
    // With t below m * R the quotient is below 2m, so one subtraction is enough. A set `top` means
    // the value has outgrown N limbs; the borrow of the subtraction then cancels it.
    if (top != 0 || CompareLimbs(high, m, N) >= 0) {
        SubtractLimbs(high, m, N);
    }
    std::copy(high, high + N, r);
}

// Montgomery arithmetic modulo an odd m of n limbs, R = 2^(64n).
struct Montgomery {
    size_t n = 0;
    Limb m[kMaxLimbs] = {};
    Limb m0inv = 0;           // -m^-1 mod 2^64
    Limb rr[kMaxLimbs] = {};  // R^2 mod m
    bool mulx = false;
    // Mutable because the const multiply and square methods use it as working storage when `mulx`
    // is set. One object must therefore not serve two threads at once in that mode.
    mutable detail::MulxOperands operands;

    void Init(const Limb* modulus, size_t count) {
        n = count;
        std::copy(modulus, modulus + n, m);
        // Newton's iteration doubles the correct low bits of the inverse: an
        // odd x is its own inverse modulo 8.
        Limb x = m[0];
        // Five rounds take the correct bits from 3 to 6, 12, 24, 48 and past 64. For m[0] = 3 the
        // first round gives 3 * (2 - 9) = -21, and 3 * -21 = -63 is 1 modulo 64, so six bits are
        // right.
        for (int i = 0; i < 5; ++i) {
            x *= 2 - m[0] * x;
        }
        m0inv = ~x + 1;
        Limb r2[kMaxProductLimbs] = {};
        // Limb 2n set to 1 is 2^(128n), that is R^2. Multiplying by its remainder and dividing by
        // R, as Multiply does, brings a number into Montgomery form.
        r2[2 * n] = 1;
        ModLimbs(r2, 2 * n + 1, m, n, rr);
        // The special kernels work on 512 bits, so they are chosen for moduli of exactly eight
        // limbs and when HasMulx agrees. The modulus and its inverse are put in place once and
        // reused by later calls.
        mulx = n == 8 && detail::HasMulx();
        if (mulx) {
            std::copy(m, m + 8, operands.m);
            operands.m0inv = m0inv;
        }
    }

    // An operand already in place (the accumulator of an exponentiation
    // lives in operands.x) is not copied again. Every call leaves its result
    // in operands.x, whatever r is.
    void MultiplyMulx(Limb* r, const Limb* x, const Limb* y) const {
        // y first: it may be the accumulator that x is about to replace.
        if (y != operands.y) {
            std::memcpy(operands.y, y, sizeof operands.y);
        }
        if (x != operands.x) {
            std::memcpy(operands.x, x, sizeof operands.x);
        }
        detail::MontgomeryMul512Mulx(&operands);
        TakeMulxOut(r);
    }

    void SquareMulx(Limb* r, const Limb* x) const {
        if (x != operands.x) {
            std::memcpy(operands.x, x, sizeof operands.x);
        }
        detail::MontgomerySquare512Mulx(&operands);
        TakeMulxOut(r);
    }

    // The kernels leave the result in operands.x.
    void TakeMulxOut(Limb* r) const {
        if (r != operands.x) {
            std::memcpy(r, operands.x, sizeof operands.x);
        }
    }

    // r = x * y / R mod m, for x, y below m. r may be x or y.
    void Multiply(Limb* r, const Limb* x, const Limb* y) const {
        Limb t[2 * kMaxLimbs];
        if (mulx) {
            MultiplyMulx(r, x, y);
        } else if (n == 8) {
            MultiplyFixed<8>(t, x, y);
            ReduceFixed<8>(r, t, m, m0inv);
        } else if (n == 16) {
            MultiplyFixed<16>(t, x, y);
            ReduceFixed<16>(r, t, m, m0inv);
        } else {
            MultiplyAny(r, x, y);
        }
    }

    void Square(Limb* r, const Limb* x) const {
        Limb t[2 * kMaxLimbs];
        if (mulx) {
            SquareMulx(r, x);
        } else if (n == 8) {
            SquareFixed<8>(t, x);
            ReduceFixed<8>(r, t, m, m0inv);
        } else if (n == 16) {
            SquareFixed<16>(t, x);
            ReduceFixed<16>(r, t, m, m0inv);
        } else {
            MultiplyAny(r, x, x);
        }
    }

    // Interleaved form for any size.
    void MultiplyAny(Limb* r, const Limb* x, const Limb* y) const {
        // The result is built in t and copied out last, which lets r be the same array as x or y.
        // Two extra limbs take the carries of a row before the reduction removes one limb again.
        Limb t[kMaxLimbs + 2] = {};
        for (size_t i = 0; i < n; ++i) {
            Limb carry = 0;
            const Limb xi = x[i];
            for (size_t j = 0; j < n; ++j) {
                Wide p = static_cast<Wide>(xi) * y[j] + t[j] + carry;
                t[j] = static_cast<Limb>(p);
                carry = static_cast<Limb>(p >> 64);
            }
            Wide s = static_cast<Wide>(t[n]) + carry;
            t[n] = static_cast<Limb>(s);
            t[n + 1] = static_cast<Limb>(s >> 64);

            // Choosing f this way makes the lowest limb of t + f * m zero. The loop below can then
            // store each limb one place lower, which divides by 2^64 in the same pass, and n such
            // rows divide by R.
            const Limb f = t[0] * m0inv;
            Wide p = static_cast<Wide>(f) * m[0] + t[0];
            carry = static_cast<Limb>(p >> 64);
            for (size_t j = 1; j < n; ++j) {
                p = static_cast<Wide>(f) * m[j] + t[j] + carry;
                t[j - 1] = static_cast<Limb>(p);
                carry = static_cast<Limb>(p >> 64);
            }
            s = static_cast<Wide>(t[n]) + carry;
            t[n - 1] = static_cast<Limb>(s);
            t[n] = t[n + 1] + static_cast<Limb>(s >> 64);
        }
        if (t[n] != 0 || CompareLimbs(t, m, n) >= 0) {
            SubtractLimbs(t, m, n);
        }
        std::copy(t, t + n, r);
    }
};

// Jacobi symbol of two single- or double-limb values, n odd.
int JacobiSmall(Wide a, Wide n, int sign) {
    // Removes twos from a, swaps so that a is the larger, and subtracts; n ends as the greatest
    // common divisor. For a = 2, n = 3 the one factor of two flips the sign because 3 is 3 mod 8.
    // Then 1 and 3 swap without a flip, a runs down to 0 with n = 1, and the result is -1.
    while (a != 0) {
        int zeros = static_cast<Limb>(a) ? __builtin_ctzll(static_cast<Limb>(a))
                                         : 64 + __builtin_ctzll(static_cast<Limb>(a >> 64));
        a >>= zeros;
        Limb n8 = static_cast<Limb>(n) & 7;
        if ((zeros & 1) && (n8 == 3 || n8 == 5)) {
            sign = -sign;
        }
        if (a < n) {
            // After the swap both are odd, as reciprocity requires, and a >= n holds, so the
            // subtraction below cannot go negative.
            std::swap(a, n);
            if ((static_cast<Limb>(a) & 3) == 3 && (static_cast<Limb>(n) & 3) == 3) {
                sign = -sign;
            }
        }
        a -= n;
    }
    return n == 1 ? sign : 0;
}

void ShiftRightLimbs(Limb* a, size_t count, unsigned bits) {
    size_t whole = bits / 64;
    unsigned part = bits % 64;
    // Going upwards is what allows shifting in place: each step reads limbs at or above the one it
    // writes. A part of 0 is handled apart because a shift by 64 is undefined.
    for (size_t i = 0; i < count; ++i) {
        Limb lo = i + whole < count ? a[i + whole] : 0;
        Limb hi = i + whole + 1 < count ? a[i + whole + 1] : 0;
        a[i] = part ? (lo >> part) | (hi << (64 - part)) : lo;
    }
}

}  // namespace

// The width is capped at kMaxBits and rounded down to whole words, so a request for 100 bits gives
// 96.
CBigNumber::CBigNumber(uint32_t widthBits) : width_(std::min(widthBits, kMaxBits) / 32 * 32) {
    ClearAll();
}

void CBigNumber::ClearAll() {
    std::memset(words_, 0, sizeof(words_));
}

CBigNumber& CBigNumber::operator=(const CBigNumber& other) {
    if (this != &other) {
        uint32_t copy[kMaxWords];
        std::memcpy(copy, other.words_, other.WordCount() * sizeof(uint32_t));
        ClearAll();
        std::memcpy(words_, copy, other.WordCount() * sizeof(uint32_t));
    }
    return *this;
}

// In bits, with 0 for the value zero. If word 1 holds 1 and higher words are zero, the result is
// 32 + 32 - 31 = 33.
uint32_t CBigNumber::BitLength() const {
    for (uint32_t i = WordCount(); i-- > 0;) {
        if (words_[i] != 0) {
            return i * 32 + 32 - static_cast<uint32_t>(__builtin_clz(words_[i]));
        }
    }
    return 0;
}

// The buffer has one byte more than the number needs, and that byte stays zero. The result is null
// when the allocation fails, so callers have to check it.
std::unique_ptr<uint8_t[]> CBigNumber::ToBytes() const {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[width_ / 8 + 1]());
    if (bytes) {
        WriteBytes(bytes.get());
    }
    return bytes;
}

// Words go out from the least significant one, but the bytes inside a word go out highest first: a
// word 0 of 0x01020304 starts the buffer with 1, 2, 3, 4. `out` needs width / 8 bytes. FromBytes
// reads the same layout.
void CBigNumber::WriteBytes(uint8_t* out) const {
    for (uint32_t i = 0; i < WordCount(); ++i) {
        uint32_t w = words_[i];
        out[4 * i] = static_cast<uint8_t>(w >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(w >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(w >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(w);
    }
}

Result CBigNumber::FromBytes(const uint8_t* bytes) {
    if (bytes == nullptr) {
        return E_KEY_READ;
    }
    for (uint32_t i = 0; i < WordCount(); ++i) {
        words_[i] = (uint32_t{bytes[4 * i]} << 24) | (uint32_t{bytes[4 * i + 1]} << 16) |
                    (uint32_t{bytes[4 * i + 2]} << 8) | uint32_t{bytes[4 * i + 3]};
    }
    return S_OK;
}

// Here the bytes are little-endian from end to end, unlike the layout of FromBytes, so the two are
// not interchangeable. Width / 8 bytes are read and there is no null check. StoreWords is the
// inverse.
Result CBigNumber::LoadWords(const void* littleEndian) {
    const auto* bytes = static_cast<const uint8_t*>(littleEndian);
    for (uint32_t i = 0; i < WordCount(); ++i) {
        words_[i] = uint32_t{bytes[4 * i]} | (uint32_t{bytes[4 * i + 1]} << 8) |
                    (uint32_t{bytes[4 * i + 2]} << 16) | (uint32_t{bytes[4 * i + 3]} << 24);
    }
    return S_OK;
}

void CBigNumber::StoreWords(void* littleEndian) const {
    auto* bytes = static_cast<uint8_t*>(littleEndian);
    for (uint32_t i = 0; i < WordCount(); ++i) {
        uint32_t w = words_[i];
        bytes[4 * i] = static_cast<uint8_t>(w);
        bytes[4 * i + 1] = static_cast<uint8_t>(w >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(w >> 16);
        bytes[4 * i + 3] = static_cast<uint8_t>(w >> 24);
    }
}

// Cuts the copy to the narrower of the two widths and returns S_OK even if nonzero high words were
// left out. The width of this object does not change.
Result CBigNumber::Assign(const CBigNumber& other) {
    if (this != &other) {
        uint32_t count = std::min(WordCount(), other.WordCount());
        uint32_t copy[kMaxWords];
        std::memcpy(copy, other.words_, count * sizeof(uint32_t));
        ClearAll();
        std::memcpy(words_, copy, count * sizeof(uint32_t));
    }
    return S_OK;
}

void CBigNumber::SetUint32(uint32_t value) {
    ClearAll();
    words_[0] = value;
}

Result CBigNumber::SetZero() {
    std::memset(words_, 0, WordCount() * sizeof(uint32_t));
    return S_OK;
}

bool CBigNumber::IsZero() const {
    for (uint32_t i = 0; i < WordCount(); ++i) {
        if (words_[i] != 0) {
            return false;
        }
    }
    return true;
}

int CBigNumber::Compare(const CBigNumber& other) const {
    uint32_t count = std::max(WordCount(), other.WordCount());
    for (uint32_t i = count; i-- > 0;) {
        uint32_t a = Word(i);
        uint32_t b = other.Word(i);
        if (a != b) {
            return a > b ? 1 : -1;
        }
    }
    return 0;
}

// Both widths must be equal. On a mismatch nothing is changed.
Result CBigNumber::Xor(const CBigNumber& other) {
    if (width_ != other.width_) {
        return E_SIG_VERIFY_FAILED;
    }
    for (uint32_t i = 0; i < WordCount(); ++i) {
        words_[i] ^= other.words_[i];
    }
    return S_OK;
}

Result CBigNumber::Add(const CBigNumber& other) {
    // The widths are compared, not the values, so a wider operand is refused even when its value
    // is small.
    if (other.width_ > width_) {
        return E_SIG_VERIFY_FAILED;
    }
    uint64_t carry = 0;
    for (uint32_t i = 0; i < WordCount(); ++i) {
        uint64_t s = uint64_t{words_[i]} + other.Word(i) + carry;
        words_[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    // A carry out of the top word is reported after the fact: the object then already holds the
    // sum modulo 2^width.
    return carry ? E_SIG_VERIFY_FAILED : S_OK;
}

// Adds the 64-bit value high:low, shifted up by `index` words, and lets the carry run on. With low
// = 1, high = 0 and a word of 0xFFFFFFFF at `index`, that word becomes 0 and the next one grows by
// 1.
Result CBigNumber::AddAtWord(uint32_t low, uint32_t high, int index) {
    if (index < 0) {
        return E_SIG_VERIFY_FAILED;
    }
    uint64_t carry = low;
    uint64_t next = high;
    for (uint32_t i = static_cast<uint32_t>(index); i < WordCount(); ++i) {
        if (carry == 0 && next == 0) {
            return S_OK;
        }
        uint64_t s = uint64_t{words_[i]} + carry;
        words_[i] = static_cast<uint32_t>(s);
        // `next` joins the carry one word later, as it belongs to index + 1. The sum is at most
        // 2^32, so 64 bits hold it easily.
        carry = (s >> 32) + next;
        next = 0;
    }
    // Something left over here means the sum ran past the top word, or `index` was beyond it.
    // Words already updated stay changed.
    return (carry == 0 && next == 0) ? S_OK : E_SIG_VERIFY_FAILED;
}

Result CBigNumber::Subtract(const CBigNumber& other) {
    if (other.WordCount() > WordCount()) {
        return E_SIG_VERIFY_FAILED;
    }
    uint32_t borrow = 0;
    for (uint32_t i = 0; i < WordCount(); ++i) {
        uint64_t d = uint64_t{words_[i]} - other.Word(i) - borrow;
        words_[i] = static_cast<uint32_t>(d);
        // A difference of two words that goes negative wraps in 64 bits and sets the top bit;
        // otherwise it stays below 2^32. Bit 63 is thus exactly the borrow. If one is left at the
        // end, the object holds the difference modulo 2^width.
        borrow = static_cast<uint32_t>(d >> 63);
    }
    return borrow ? E_SIG_VERIFY_FAILED : S_OK;
}

// Two's complement within the width: inverts the words and adds one, giving 2^width - value. Zero
// stays zero because the carry runs out of the top.
void CBigNumber::Negate() {
    uint64_t carry = 1;
    for (uint32_t i = 0; i < WordCount(); ++i) {
        uint64_t s = uint64_t{~words_[i]} + carry;
        words_[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
}

void CBigNumber::Halve() {
    ShiftRight(1);
}

void CBigNumber::Double() {
    ShiftLeft(1);
}

void CBigNumber::ShiftLeft(uint32_t bits) {
    const uint32_t count = WordCount();
    const uint32_t whole = bits / 32;
    const uint32_t part = bits % 32;
    // Runs from the top word down because it reads words below the one it writes. For 40 bits,
    // whole is 1 and part is 8, so word 2 takes its bits from words 1 and 0. Bits pushed past the
    // width are lost.
    for (uint32_t i = count; i-- > 0;) {
        uint32_t hi = i >= whole ? words_[i - whole] : 0;
        uint32_t lo = i >= whole + 1 ? words_[i - whole - 1] : 0;
        words_[i] = part ? (hi << part) | (lo >> (32 - part)) : hi;
    }
}

void CBigNumber::ShiftRight(uint32_t bits) {
    const uint32_t count = WordCount();
    const uint32_t whole = bits / 32;
    const uint32_t part = bits % 32;
    for (uint32_t i = 0; i < count; ++i) {
        // Comparing with count - i instead of adding to i keeps the index test right for large
        // shifts, where i + whole could wrap.
        uint32_t lo = whole < count - i ? words_[i + whole] : 0;
        uint32_t hi = whole + 1 < count - i ? words_[i + whole + 1] : 0;
        words_[i] = part ? (lo >> part) | (hi << (32 - part)) : lo;
    }
}

Result CBigNumber::Multiply(const CBigNumber& a, const CBigNumber& b) {
    // A product can have as many bits as both factors together, and the check assumes that worst
    // case. It therefore refuses some products that would fit, such as a full-width number times
    // 1.
    if (a.BitLength() + b.BitLength() > width_) {
        return E_SIG_VERIFY_FAILED;
    }
    Limb la[kMaxLimbs], lb[kMaxLimbs], product[2 * kMaxLimbs];
    // The inner ToLimbs call fills the buffer before Significant looks at it. Both operands are
    // copied before ClearAll, so this object may be one of them.
    size_t na = Significant(la, ToLimbs(a.words_, a.WordCount(), la));
    size_t nb = Significant(lb, ToLimbs(b.words_, b.WordCount(), lb));
    MultiplyLimbs(product, la, na, lb, nb);
    ClearAll();
    FromLimbs(product, na + nb, words_, WordCount());
    return S_OK;
}

Result CBigNumber::Mod(const CBigNumber& m) {
    Limb lm[kMaxLimbs], lt[kMaxLimbs];
    size_t nm = Significant(lm, ToLimbs(m.words_, m.WordCount(), lm));
    // A zero modulus leaves the number as it is and still counts as success.
    if (nm == 0) {
        return S_OK;
    }
    size_t nt = ToLimbs(words_, WordCount(), lt);
    Limb r[kMaxLimbs];
    ModLimbs(lt, nt, lm, nm, r);
    ClearAll();
    // The remainder is no larger than the old value, so it fits this width even if m is wider.
    FromLimbs(r, nm, words_, WordCount());
    return S_OK;
}

// Sets this to a * b mod m, with the full product formed first, so the factors may have up to
// twice this width in bits together. With a zero modulus the product itself is stored, cut to the
// width. A remainder wider than this object is cut as well.
Result CBigNumber::ModMul(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b) {
    if (a.BitLength() + b.BitLength() > 2 * width_) {
        return E_SIG_VERIFY_FAILED;
    }
    Limb la[kMaxLimbs], lb[kMaxLimbs], lm[kMaxLimbs], product[kMaxProductLimbs];
    size_t na = Significant(la, ToLimbs(a.words_, a.WordCount(), la));
    size_t nb = Significant(lb, ToLimbs(b.words_, b.WordCount(), lb));
    size_t nm = Significant(lm, ToLimbs(m.words_, m.WordCount(), lm));
    // Equal values, not just the same object, take the squaring path, which forms each cross
    // product once instead of twice.
    if (na == nb && std::equal(la, la + na, lb)) {
        SquareLimbs(product, la, na);
    } else {
        MultiplyLimbs(product, la, na, lb, nb);
    }
    size_t np = na + nb;
    if (nm != 0) {
        ModLimbs(product, np, lm, nm, product);
        np = nm;
    }
    ClearAll();
    FromLimbs(product, np, words_, WordCount());
    return S_OK;
}

// Returns 0 on success and 1 when the sum exceeds sumBits, with the object unchanged in that case.
// The extra word lets a sum that overflows the width still be reduced correctly. If m is zero, the
// sum is stored cut to the width.
int CBigNumber::AddMod(const CBigNumber& m, const CBigNumber& b) {
    // The sum is formed one word wider than this.
    const uint32_t sumBits = std::min(width_ + 32, kMaxBits + 32);
    Limb sum[kMaxLimbs + 1] = {}, lb[kMaxLimbs + 1] = {}, lm[kMaxLimbs];
    ToLimbs(words_, WordCount(), sum);
    ToLimbs(b.words_, b.WordCount(), lb);
    if (b.BitLength() > sumBits || AddLimbs(sum, lb, kMaxLimbs + 1) != 0 ||
        BitLengthLimbs(sum, kMaxLimbs + 1) > sumBits) {
        return 1;
    }
    size_t nm = Significant(lm, ToLimbs(m.words_, m.WordCount(), lm));
    size_t nr = kMaxLimbs + 1;
    if (nm != 0) {
        ModLimbs(sum, kMaxLimbs + 1, lm, nm, sum);
        nr = nm;
    }
    ClearAll();
    FromLimbs(sum, nr, words_, WordCount());
    return 0;
}

int CBigNumber::SetSumMod(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b) {
    // b is copied because it may be this object, which Assign overwrites. m gets no copy, so it
    // must be a different object.
    CBigNumber addend(b);
    Assign(a);
    return AddMod(m, addend);
}

Result CBigNumber::SetDifferenceMod(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b) {
    CBigNumber subtrahend(b);
    Assign(a);
    // When a is not below b, the plain difference is the result and m is not applied to it, so it
    // can be m or more if a was not reduced.
    if (Compare(subtrahend) >= 0) {
        return Subtract(subtrahend);
    }
    // With no modulus to add, the subtraction borrows and so reports failure.
    if (m.IsZero()) {
        return Subtract(subtrahend);
    }
    // this < b: adding m until this >= b, then subtracting b, gives
    // k*m - (b - this) for the least such k, that is m - ((b - this) mod m),
    // or 0 when m divides b - this.
    Limb lt[kMaxLimbs] = {}, lb[kMaxLimbs] = {}, lm[kMaxLimbs] = {};
    size_t count = std::max({ToLimbs(words_, WordCount(), lt),
                             ToLimbs(subtrahend.words_, subtrahend.WordCount(), lb),
                             ToLimbs(m.words_, m.WordCount(), lm)});
    // The buffers start zeroed, so the shorter numbers are padded up to the common count. For a =
    // 3, b = 5, m = 7 the difference is 2, its remainder is 2, and the result becomes 7 - 2 = 5.
    SubtractLimbs(lb, lt, count);  // b - this
    size_t nm = Significant(lm, count);
    Limb r[kMaxLimbs] = {};
    ModLimbs(lb, count, lm, nm, r);
    if (Significant(r, nm) != 0) {
        SubtractLimbs(lm, r, nm);
        std::copy(lm, lm + nm, r);
    }
    // The result is below m; it fits this width whenever m does.
    const bool fits = BitLengthLimbs(r, nm) <= width_;
    ClearAll();
    FromLimbs(r, nm, words_, WordCount());
    return fits ? S_OK : E_SIG_VERIFY_FAILED;
}

namespace {

// One exponentiation base^exponent mod m in Montgomery form, over fixed
// windows of kWindow bits and a table of base^0 .. base^(2^w - 1). Stepped
// from outside so that two of them can run interleaved (ModExpPair).
class Exponentiation {
public:
    // Five bits per window mean 32 table entries and at most one multiplication for five
    // squarings.
    static constexpr unsigned kWindow = 5;
    static constexpr size_t kTable = size_t{1} << kWindow;

    Exponentiation() = default;
    // The accumulator may point into the object itself.
    Exponentiation(const Exponentiation&) = delete;
    Exponentiation& operator=(const Exponentiation&) = delete;

    // 0; ERROR_INVALID_PARAMETER for a zero m, E_SIG_VERIFY_FAILED for an
    // even one.
    Result Init(const CBigNumber& m, const CBigNumber& base, const CBigNumber& exponent) {
        Limb lm[kMaxLimbs];
        nm_ = Significant(lm, ToLimbs(m.Words(), m.WordCount(), lm));
        if (nm_ == 0) {
            return ERROR_INVALID_PARAMETER;
        }
        // Montgomery reduction needs the inverse of m modulo 2^64, which exists for odd m alone.
        if ((lm[0] & 1) == 0) {
            return E_SIG_VERIFY_FAILED;
        }
        ToLimbs(exponent.Words(), exponent.WordCount(), le_);
        bits_ = exponent.BitLength();
        // Everything is 0 modulo 1, so the table and the accumulator are left unset and the later
        // steps have to test this flag first.
        trivial_ = nm_ == 1 && lm[0] == 1;
        if (trivial_) {
            return S_OK;
        }
        mont_.Init(lm, nm_);
        Limb lb[kMaxLimbs];
        const size_t nb = ToLimbs(base.Words(), base.WordCount(), lb);
        Limb b[kMaxLimbs];
        // Multiply expects operands below m, so the base is reduced before it enters the table.
        ModLimbs(lb, nb, lm, nm_, b);

        mont_.Multiply(table_[0], one_, mont_.rr);  // R mod m
        mont_.Multiply(table_[1], b, mont_.rr);
        for (size_t i = 2; i < kTable; ++i) {
            mont_.Multiply(table_[i], table_[i - 1], table_[1]);
        }
        // With the mulx kernel the accumulator stays in its operand slot.
        acc_ = mont_.mulx ? mont_.operands.x : accBuffer_;
        // Starting from entry 0, which is one in Montgomery form, makes an exponent of zero end as
        // 1 in Finish.
        std::copy(table_[0], table_[0] + nm_, acc_);
        return S_OK;
    }

    // The windows below the top one, which Start takes.
    uint32_t Windows() const {
        // An exponent of 12 bits has three windows, two of them below the top one. The top window
        // then starts at bit 10 and holds the remaining 2 bits.
        return trivial_ || bits_ == 0 ? 0 : (bits_ + kWindow - 1) / kWindow - 1;
    }

    void Start() {
        if (trivial_ || bits_ == 0) {
            return;
        }
        // The top window is loaded straight from the table, which saves squaring a one. For
        // exponent 100 (7 bits) Windows is 1 and the top bits give 3: base^3 is loaded, five
        // squarings make base^96, and the low window multiplies by base^4.
        const uint32_t pos = Windows() * kWindow;
        const Limb* first = table_[Window(pos, bits_ - pos)];
        std::copy(first, first + nm_, acc_);
    }

    // Each window below the top one takes kWindow squarings, then the
    // multiply by its table entry (window 0 is the lowest).
    // With the mulx kernels the accumulator is the kernels' x: they are
    // called straight.
    void Square() {
        if (mont_.mulx) {
            detail::MontgomerySquare512Mulx(&mont_.operands);
        } else {
            mont_.Square(acc_, acc_);
        }
    }
    void MultiplyWindow(uint32_t index) {
        const size_t w = Window(index * kWindow, kWindow);
        // Entry 0 stands for one, so multiplying by it would not change the accumulator.
        if (w == 0) {
            return;
        }
        if (mont_.mulx) {
            std::memcpy(mont_.operands.y, table_[w], sizeof mont_.operands.y);
            detail::MontgomeryMul512Mulx(&mont_.operands);
        } else {
            mont_.Multiply(acc_, acc_, table_[w]);
        }
    }

    void Finish(CBigNumber& out) {
        // Inputs were copied during Init, so `out` may be the modulus, base or exponent. All its
        // words are cleared, including those above its width.
        std::memset(out.Words(), 0, CBigNumber::kMaxWords * sizeof(uint32_t));
        if (trivial_) {
            return;
        }
        // Multiplying by a plain 1 divides by R once more and so leaves Montgomery form.
        mont_.Multiply(acc_, acc_, one_);
        FromLimbs(acc_, nm_, out.Words(), out.WordCount());
    }

    ~Exponentiation() {
        // The table of powers is cleared through a volatile pointer, since a compiler may drop
        // ordinary stores to an object that is about to end.
        volatile Limb* wipe = &table_[0][0];
        for (size_t i = 0; i < kTable * kMaxLimbs; ++i) {
            wipe[i] = 0;
        }
    }

private:
    size_t Window(uint32_t lowBit, unsigned bits) const {
        Limb value = 0;
        // Collects the bits one at a time, highest first, so a window may span two limbs without a
        // special case.
        for (unsigned k = bits; k-- > 0;) {
            const uint32_t bit = lowBit + k;
            value = (value << 1) | ((le_[bit / 64] >> (bit % 64)) & 1);
        }
        return static_cast<size_t>(value);
    }

    Montgomery mont_;
    size_t nm_ = 0;
    Limb le_[kMaxLimbs] = {};
    uint32_t bits_ = 0;
    bool trivial_ = false;
    // The number 1 itself, not its Montgomery form: multiplied by rr it gives table entry 0, and
    // in Finish it converts the result back.
    Limb one_[kMaxLimbs] = {1};
    Limb table_[kTable][kMaxLimbs];
    Limb accBuffer_[kMaxLimbs];
    // Points to accBuffer_ or, with the mulx kernels, to their x operand.
    Limb* acc_ = accBuffer_;
};

}  // namespace

// On an error from Init this object keeps its old value. The windows run from high to low, and
// each is squared in before its table entry is multiplied in.
Result CBigNumber::ModExp(const CBigNumber& m, const CBigNumber& base, const CBigNumber& exponent) {
    Exponentiation e;
    const Result rc = e.Init(m, base, exponent);
    if (rc != S_OK) {
        return rc;
    }
    e.Start();
    for (uint32_t window = e.Windows(); window-- > 0;) {
        for (unsigned k = 0; k < Exponentiation::kWindow; ++k) {
            e.Square();
        }
        e.MultiplyWindow(window);
    }
    e.Finish(*this);
    return S_OK;
}

Result ModExpPair(CBigNumber& r0, const CBigNumber& m0, const CBigNumber& b0, const CBigNumber& e0,
                  CBigNumber& r1, const CBigNumber& m1, const CBigNumber& b1,
                  const CBigNumber& e1) {
    Exponentiation first, second;
    Result rc = first.Init(m0, b0, e0);
    if (rc == S_OK) {
        rc = second.Init(m1, b1, e1);
    }
    // Both set-ups must succeed before anything is written, so r0 and r1 stay untouched on
    // failure.
    if (rc != S_OK) {
        return rc;
    }
    first.Start();
    second.Start();
    // Both step through the windows of the longer exponent: the shorter one
    // joins when its own top window comes.
    const uint32_t windows = std::max(first.Windows(), second.Windows());
    for (uint32_t window = windows; window-- > 0;) {
        // Windows are numbered from the low end, so the longer exponent runs alone at first and
        // both finish together at window 0. With 4 and 2 lower windows, the second joins at window
        // 1.
        const bool a = window < first.Windows();
        const bool b = window < second.Windows();
        for (unsigned k = 0; k < Exponentiation::kWindow; ++k) {
            if (a) {
                first.Square();
            }
            if (b) {
                second.Square();
            }
        }
        if (a) {
            first.MultiplyWindow(window);
        }
        if (b) {
            second.MultiplyWindow(window);
        }
    }
    first.Finish(r0);
    second.Finish(r1);
    return S_OK;
}

int JacobiSymbol(const CBigNumber& a, const CBigNumber& n) {
    if (a.IsZero()) {
        return 0;
    }
    if (a.BitLength() == 1) {
        return 1;
    }
    Limb bufA[kMaxLimbs] = {}, bufN[kMaxLimbs] = {};
    size_t nn = Significant(bufN, ToLimbs(n.Words(), n.WordCount(), bufN));
    if (nn == 0 || (bufN[0] & 1) == 0) {
        return 0;
    }
    if (nn == 1 && bufN[0] == 1) {
        return 1;
    }
    Limb la[kMaxLimbs];
    size_t na = ToLimbs(a.Words(), a.WordCount(), la);
    // Reducing a modulo n does not change the symbol and leaves x with no more limbs than y.
    ModLimbs(la, na, bufN, nn, bufA);

    // Binary form: strip twos from a (with the second supplement), keep a
    // above n by swapping (with reciprocity), subtract. The buffers stay zero
    // above their significant limbs.
    Limb* x = bufA;
    Limb* y = bufN;
    size_t nx = Significant(x, nn);
    size_t ny = nn;
    int sign = 1;
    auto stripTwos = [&] {
        unsigned zeros = 0;
        size_t i = 0;
        // x must not be zero here, or this search would run past the buffer; the callers test for
        // that first. An even number of removed twos leaves the sign alone.
        while (x[i] == 0) {
            zeros += 64;
            ++i;
        }
        zeros += static_cast<unsigned>(__builtin_ctzll(x[i]));
        ShiftRightLimbs(x, nx, zeros);
        nx = Significant(x, nx);
        Limb y8 = y[0] & 7;
        if ((zeros & 1) && (y8 == 3 || y8 == 5)) {
            sign = -sign;
        }
    };
    if (nx == 0) {
        return 0;
    }
    if ((x[0] & 1) == 0) {
        stripTwos();
    }
    for (;;) {
        // Both odd here.
        if (nx <= 2 && ny <= 2) {
            // Reading limb 1 is fine even for a one-limb value, since the buffer holds zero there.
            // x may be the smaller one at this point, because JacobiSmall does its own swapping.
            Wide wx = (static_cast<Wide>(x[1]) << 64) | x[0];
            Wide wy = (static_cast<Wide>(y[1]) << 64) | y[0];
            return JacobiSmall(wx, wy, sign);
        }
        // The swap and the sign changes go without branches: they follow
        // the data and would mostly be mispredicted.
        const bool below = nx < ny || (nx == ny && CompareLimbs(x, y, nx) < 0);
        {
            Limb* const low = below ? x : y;
            Limb* const high = below ? y : x;
            const size_t nlow = below ? nx : ny;
            const size_t nhigh = below ? ny : nx;
            x = high;
            y = low;
            nx = nhigh;
            ny = nlow;
            // Reciprocity: both 3 mod 4 changes the sign.
            const int flip = static_cast<int>(below & ((x[0] & y[0] & 2) != 0));
            sign *= 1 - 2 * flip;
        }
        const Limb d0 = x[0] - y[0];
        if (d0 == 0) {
            // The low limbs cancel (rare): subtract and strip in full.
            if (SubtractLimbs(x, y, ny)) {
                // y has run out of limbs, so the borrow moves on through x: a zero limb turns into
                // all ones and passes it further. As x >= y, a nonzero limb is reached before the
                // end.
                for (size_t k = ny; x[k]-- == 0; ++k) {
                }
            }
            nx = Significant(x, nx);
            if (nx == 0) {
                return 0;  // x == y > 1: a common factor
            }
            stripTwos();
            continue;
        }
        // x = (x - y) >> zeros in one pass; the difference is even and nonzero
        // in its low limb, so 1 <= zeros <= 63.
        const unsigned zeros = static_cast<unsigned>(__builtin_ctzll(d0));
        Limb borrow = x[0] < y[0] ? 1 : 0;
        Limb previous = d0;
        // The shift needs the low bits of the next difference limb, so the write trails the read
        // by one limb. Above ny the limbs of y are zero, so reading up to nx is right.
        for (size_t i = 1; i < nx; ++i) {
            Limb yi = y[i];
            Limb d = x[i] - yi - borrow;
            borrow = (x[i] < yi || (x[i] == yi && borrow)) ? 1 : 0;
            x[i - 1] = (previous >> zeros) | (d << (64 - zeros));
            previous = d;
        }
        x[nx - 1] = previous >> zeros;
        nx = Significant(x, nx);
        // (2/y) is -1 for y = 3 or 5 mod 8: bit 2 of y + 2.
        const int flip = static_cast<int>(zeros & 1 & ((y[0] + 2) >> 2));
        sign *= 1 - 2 * flip;
    }
}

}  // namespace vantrel
