// The DES rounds shared by the single cipher and the triple cipher: the
// combined S-box and permutation tables, the initial and final permutations
// and sixteen rounds over a key schedule of Des.h. Internal to the library.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vantrel::des_detail {

// Tables of FIPS 46; bit numbers count from 1 at the most significant bit.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Inside the rounds both halves are kept rotated left by one bit, so that the
// expansion's groups for S-boxes 2, 4, 6, 8 lie in the low six bits of each
// byte of the half, and those for 1, 3, 5, 7 in the same places after a
// rotation right by four.
using SpTables = std::array<std::array<uint32_t, 64>, 8>;

constexpr SpTables MakeSpTables() {
    SpTables tables{};
    for (int box = 0; box < 8; ++box) {
        for (int v = 0; v < 64; ++v) {
            const int row = ((v >> 4) & 2) | (v & 1);
            const int column = (v >> 1) & 0xF;
            const uint32_t s = kSBoxes[box][row * 16 + column];
            const uint32_t before = s << (28 - 4 * box);
            uint32_t after = 0;
            for (int i = 0; i < 32; ++i) {
                if (before & (0x80000000u >> (kP[i] - 1))) {
                    after |= 0x80000000u >> i;
                }
            }
            tables[box][v] = std::rotl(after, 1);
        }
    }
    return tables;
}

constexpr SpTables kSp = MakeSpTables();

// The same tables indexed by a whole byte of the half (the two bits above the
// group ignored), so the round function takes each index with one byte move
// and no mask. 8 KiB, well inside the first-level cache.
using SpByteTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SpByteTables MakeSpByteTables() {
    SpByteTables tables{};
    for (int box = 0; box < 8; ++box) {
        for (int v = 0; v < 256; ++v) {
            tables[box][v] = kSp[box][v & 0x3F];
        }
    }
    return tables;
}

inline constexpr SpByteTables kSpByte = MakeSpByteTables();

constexpr void Swap(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
    const uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// The initial permutation as five exchanges of bit groups between the halves.
constexpr void InitialPermutation(uint32_t& left, uint32_t& right) {
    Swap(left, right, 4, 0x0F0F0F0Fu);
    Swap(left, right, 16, 0x0000FFFFu);
    Swap(right, left, 2, 0x33333333u);
    Swap(right, left, 8, 0x00FF00FFu);
    Swap(left, right, 1, 0x55555555u);
}

// Its inverse: the same exchanges in reverse order.
constexpr void FinalPermutation(uint32_t& left, uint32_t& right) {
    Swap(left, right, 1, 0x55555555u);
    Swap(right, left, 8, 0x00FF00FFu);
    Swap(right, left, 2, 0x33333333u);
    Swap(left, right, 16, 0x0000FFFFu);
    Swap(left, right, 4, 0x0F0F0F0Fu);
}

inline uint32_t RoundFunction(uint32_t half, const uint32_t* key) {
    uint32_t work = std::rotr(half, 4) ^ key[0];
    uint32_t value = kSpByte[6][work & 0xFF] | kSpByte[4][(work >> 8) & 0xFF] |
                     kSpByte[2][(work >> 16) & 0xFF] | kSpByte[0][work >> 24];
    work = half ^ key[1];
    value |= kSpByte[7][work & 0xFF] | kSpByte[5][(work >> 8) & 0xFF] |
             kSpByte[3][(work >> 16) & 0xFF] | kSpByte[1][work >> 24];
    return value;
}

// Sixteen rounds on halves kept rotated left by one bit; the halves come out
// exchanged, as a following pass (or the final permutation) wants them.
inline void Rounds(uint32_t& left, uint32_t& right, const uint32_t* schedule) {
    for (int round = 0; round < 16; round += 2) {
        left ^= RoundFunction(right, schedule + 2 * round);
        right ^= RoundFunction(left, schedule + 2 * round + 2);
    }
    std::swap(left, right);
}

// Rounds over `N` independent blocks at once, round by round, so that the
// table look-ups of one block overlap the dependent steps of the others.
template <size_t N>
inline void RoundsN(uint32_t (&left)[N], uint32_t (&right)[N], const uint32_t* schedule) {
    for (int round = 0; round < 16; round += 2) {
#pragma GCC unroll 4
        for (size_t k = 0; k < N; ++k) {
            left[k] ^= RoundFunction(right[k], schedule + 2 * round);
        }
#pragma GCC unroll 4
        for (size_t k = 0; k < N; ++k) {
            right[k] ^= RoundFunction(left[k], schedule + 2 * round + 2);
        }
    }
#pragma GCC unroll 4
    for (size_t k = 0; k < N; ++k) {
        std::swap(left[k], right[k]);
    }
}

}  // namespace vantrel::des_detail
