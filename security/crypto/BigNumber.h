// Fixed-width unsigned integers.
//
// Every key, digest, identifier and signature travels as a CBigNumber: room
// for 65 words of 32 bits, least significant first, of which the first
// width/32 belong to the value. Operations look only at those in-width words;
// the words beyond the width may hold leftovers of a copy from a wider number
// and are never read.
//
// Two byte forms are part of every file and message format:
//  - the byte form (ToBytes / FromBytes): word 0 first, each word's four bytes
//    most significant first. This is NOT a big-endian integer.
//  - the little-endian form (LoadWords): a plain little-endian integer, byte 0
//    least significant.
//
// Results are 0 for success or a result code; E_SIG_VERIFY_FAILED stands for
// an overflow or width error, which leaves the wrapped or partial value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/ResultCodes.h"

namespace vantrel {

class CBigNumber {
public:
    // Room of every number: 65 words, 2,080 bits.
    static constexpr uint32_t kMaxWords = 65;
    static constexpr uint32_t kMaxBits = kMaxWords * 32;

    // A zero of `widthBits` bits (rounded down to whole words, at most
    // kMaxBits).
    explicit CBigNumber(uint32_t widthBits);
    CBigNumber(const CBigNumber&) = default;
    virtual ~CBigNumber() = default;

    // Clears this and copies the other's width/32 words; the width stays, so
    // only the low in-width words of the other make the value.
    CBigNumber& operator=(const CBigNumber& other);

    uint32_t Width() const { return width_; }
    uint32_t WordCount() const { return width_ / 32; }
    const uint32_t* Words() const { return words_; }
    uint32_t* Words() { return words_; }
    uint32_t Word(uint32_t index) const { return index < WordCount() ? words_[index] : 0; }
    // Position of the highest set bit plus one; 0 for zero.
    uint32_t BitLength() const;

    // New array of width/8 + 1 bytes: the byte form, then one zero byte. Null
    // when out of memory.
    std::unique_ptr<uint8_t[]> ToBytes() const;
    // The byte form into `out` (width/8 bytes).
    void WriteBytes(uint8_t* out) const;
    // Reads width/8 bytes of the byte form. E_KEY_READ for a null pointer.
    Result FromBytes(const uint8_t* bytes);
    // Copies width/8 bytes of the little-endian form.
    Result LoadWords(const void* littleEndian);
    // The little-endian form into `out` (width/8 bytes).
    void StoreWords(void* littleEndian) const;

    // Clears this and copies min(this, other) words.
    Result Assign(const CBigNumber& other);
    void SetUint32(uint32_t value);
    Result SetZero();
    bool IsZero() const;
    // 1 when this is larger, 0 when equal, -1 when smaller; missing words of
    // the narrower number count as 0.
    int Compare(const CBigNumber& other) const;
    // Equal when Compare finds them equal: the one equality of big numbers
    // (key ids, address hashes, digests), whatever their widths.
    friend bool operator==(const CBigNumber& a, const CBigNumber& b) { return a.Compare(b) == 0; }

    // Word-wise exclusive or; E_SIG_VERIFY_FAILED when the widths differ.
    Result Xor(const CBigNumber& other);
    // this += other. E_SIG_VERIFY_FAILED when other is wider (nothing done),
    // or when a carry leaves the width (the sum is kept modulo 2^width).
    Result Add(const CBigNumber& other);
    // Adds low + high * 2^32 at word `index`, carrying upward.
    // E_SIG_VERIFY_FAILED when any of it leaves the width.
    Result AddAtWord(uint32_t low, uint32_t high, int index);
    // this -= other. E_SIG_VERIFY_FAILED when other has more words (nothing
    // done), or on a borrow out of the top word (the result is then
    // this - other modulo 2^width).
    Result Subtract(const CBigNumber& other);
    // Two's complement within the width.
    void Negate();
    void Halve();
    // The top bit is lost.
    void Double();
    // Bits leaving the width are lost, zeros come in.
    void ShiftLeft(uint32_t bits);
    void ShiftRight(uint32_t bits);

    // this = a * b. E_SIG_VERIFY_FAILED (this unchanged) when
    // BitLength(a) + BitLength(b) exceeds this width. a and b may be this.
    Result Multiply(const CBigNumber& a, const CBigNumber& b);
    // this = this mod m, in [0, m). A zero m leaves this unchanged.
    Result Mod(const CBigNumber& m);
    // this = a * b mod m (the low width/32 words of it). E_SIG_VERIFY_FAILED
    // (this unchanged) when the product does not fit twice this width.
    Result ModMul(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b);
    // this = (this + b) mod m. Returns 1 (this unchanged) when the sum does not
    // fit one word more than this width, else 0.
    int AddMod(const CBigNumber& m, const CBigNumber& b);
    // this = (a + b) mod m, through AddMod.
    int SetSumMod(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b);
    // this = a - b when a >= b, else a - b + k*m for the least k that makes it
    // nonnegative (so (a - b) mod m for a, b below m). With a zero m and
    // a < b the wrapped difference and E_SIG_VERIFY_FAILED.
    Result SetDifferenceMod(const CBigNumber& m, const CBigNumber& a, const CBigNumber& b);
    // this = base^exponent mod m, in Montgomery form. ERROR_INVALID_PARAMETER
    // when m is 0, E_SIG_VERIFY_FAILED when m is even; this unchanged then.
    Result ModExp(const CBigNumber& m, const CBigNumber& base, const CBigNumber& exponent);

    // Fills each in-width word, least significant first, with the random
    // pool's next word (defined with the pool, RandomPool.cpp).
    void Randomize();

private:
    void ClearAll();

    uint32_t width_;
    uint32_t words_[kMaxWords];
};

class CBigNumber128 : public CBigNumber {
public:
    CBigNumber128() : CBigNumber(128) {}
    // Width 128, the other's words copied.
    CBigNumber128(const CBigNumber& other) : CBigNumber(128) { *this = other; }
    CBigNumber128(const CBigNumber128&) = default;
    CBigNumber128& operator=(const CBigNumber128&) = default;
    using CBigNumber::operator=;
};

class CBigNumber192 : public CBigNumber {
public:
    CBigNumber192() : CBigNumber(192) {}
    CBigNumber192(const CBigNumber192&) = default;
    CBigNumber192& operator=(const CBigNumber192&) = default;
    using CBigNumber::operator=;
};

class CBigNumber512 : public CBigNumber {
public:
    CBigNumber512() : CBigNumber(512) {}
    CBigNumber512(const CBigNumber512&) = default;
    CBigNumber512& operator=(const CBigNumber512&) = default;
    using CBigNumber::operator=;
};

class CBigNumber1024 : public CBigNumber {
public:
    CBigNumber1024() : CBigNumber(1024) {}
    // Width 1024, the other's words copied.
    CBigNumber1024(const CBigNumber& other) : CBigNumber(1024) { *this = other; }
    CBigNumber1024(const CBigNumber1024&) = default;
    CBigNumber1024& operator=(const CBigNumber1024&) = default;
    using CBigNumber::operator=;
};

// The Jacobi symbol (a/n) for odd n: 1, -1 or 0. 0 for an even n (the symbol
// is not defined there); (0/n) is 0 and (1/n) is 1.
int JacobiSymbol(const CBigNumber& a, const CBigNumber& n);

// r0 = b0^e0 mod m0 and r1 = b1^e1 mod m1, as two ModExp calls give them,
// stepped side by side so that the processor overlaps the two (the halves
// of a private-key operation). The first failure's code, the results then
// unchanged.
Result ModExpPair(CBigNumber& r0, const CBigNumber& m0, const CBigNumber& b0, const CBigNumber& e0,
                  CBigNumber& r1, const CBigNumber& m1, const CBigNumber& b1, const CBigNumber& e1);

}  // namespace vantrel
