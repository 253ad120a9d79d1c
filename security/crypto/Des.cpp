#include "security/crypto/Des.h"

#include <array>
#include <bit>
#include <cstring>

namespace vantrel {
namespace {

// Tables of FIPS 46; bit numbers count from 1 at the most significant bit.
constexpr uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                              23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                              41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                              44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7, 2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4, 3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9, 3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2, 7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Inside the rounds both halves are kept rotated left by one bit, so that the
// expansion's groups for S-boxes 2, 4, 6, 8 lie in the low six bits of each
// byte of the half, and those for 1, 3, 5, 7 in the same places after a
// rotation right by four.
using SpTables = std::array<std::array<uint32_t, 64>, 8>;

constexpr SpTables MakeSpTables() {
    SpTables tables {};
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

// The exchanges above, checked bit by bit against the table of FIPS 46.
constexpr uint64_t PermuteByTable(uint64_t in) {
    uint64_t out = 0;
    for (int i = 0; i < 64; ++i) {
        if (in & (uint64_t {1} << (64 - kIp[i]))) {
            out |= uint64_t {1} << (63 - i);
        }
    }
    return out;
}

constexpr bool ExchangesMatchTable() {
    for (int bit = 0; bit < 64; ++bit) {
        const uint64_t in = uint64_t {1} << bit;
        uint32_t left = static_cast<uint32_t>(in >> 32);
        uint32_t right = static_cast<uint32_t>(in);
        InitialPermutation(left, right);
        if (((uint64_t {left} << 32) | right) != PermuteByTable(in)) {
            return false;
        }
        FinalPermutation(left, right);
        if (((uint64_t {left} << 32) | right) != in) {
            return false;
        }
    }
    return true;
}

static_assert(ExchangesMatchTable());

inline uint32_t RoundFunction(uint32_t half, const uint32_t* key) {
    uint32_t work = std::rotr(half, 4) ^ key[0];
    uint32_t value = kSp[6][work & 0x3F] | kSp[4][(work >> 8) & 0x3F] |
                     kSp[2][(work >> 16) & 0x3F] | kSp[0][(work >> 24) & 0x3F];
    work = half ^ key[1];
    value |= kSp[7][work & 0x3F] | kSp[5][(work >> 8) & 0x3F] | kSp[3][(work >> 16) & 0x3F] |
             kSp[1][(work >> 24) & 0x3F];
    return value;
}

}  // namespace

int DesKeySchedule(uint32_t schedule[kDesScheduleWords], const uint8_t key[8], short mode) {
    auto keyBit = [key](int n) { return (key[(n - 1) / 8] >> (7 - (n - 1) % 8)) & 1; };
    // C and D as 28-bit values, bit 1 of each at bit 27.
    uint32_t c = 0;
    uint32_t d = 0;
    for (int i = 0; i < 28; ++i) {
        c = (c << 1) | keyBit(kPc1[i]);
        d = (d << 1) | keyBit(kPc1[i + 28]);
    }
    for (int round = 0; round < 16; ++round) {
        for (int r = 0; r < kRotations[round]; ++r) {
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        const uint64_t cd = (static_cast<uint64_t>(c) << 28) | d;  // bit 1 at bit 55
        uint32_t groups[8] = {};
        for (int i = 0; i < 48; ++i) {
            const uint32_t bit = (cd >> (56 - kPc2[i])) & 1;
            groups[i / 6] = (groups[i / 6] << 1) | bit;
        }
        const int slot = mode == kDesDecrypt ? 15 - round : round;
        schedule[2 * slot] = (groups[0] << 24) | (groups[2] << 16) | (groups[4] << 8) | groups[6];
        schedule[2 * slot + 1] =
            (groups[1] << 24) | (groups[3] << 16) | (groups[5] << 8) | groups[7];
    }
    return 0;
}

void CopyDesSchedule(const uint32_t from[kDesScheduleWords], uint32_t to[kDesScheduleWords]) {
    std::memmove(to, from, kDesScheduleWords * sizeof(uint32_t));
}

void DesBlock(uint32_t block[2], const uint32_t schedule[kDesScheduleWords]) {
    uint32_t left = block[0];
    uint32_t right = block[1];
    InitialPermutation(left, right);
    left = std::rotl(left, 1);
    right = std::rotl(right, 1);
    for (int round = 0; round < 16; round += 2) {
        left ^= RoundFunction(right, schedule + 2 * round);
        right ^= RoundFunction(left, schedule + 2 * round + 2);
    }
    left = std::rotr(left, 1);
    right = std::rotr(right, 1);
    FinalPermutation(right, left);
    block[0] = right;
    block[1] = left;
}

}  // namespace vantrel
