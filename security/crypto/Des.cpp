/*
 * Builds DES key schedules and runs single blocks through the rounds of DesRounds.h. A schedule
 * must be made first, and its slot order alone decides whether DesBlock enciphers or deciphers.
 * The permutation tables for the key are applied bit by bit, while the block permutations use the
 * faster exchanges, which are proved against the FIPS table at compile time.
 */
#include "security/crypto/Des.h"

#include <array>
#include <bit>
#include <cstring>

#include "security/crypto/DesRounds.h"

namespace vantrel {
namespace {

using namespace des_detail;

// Tables of FIPS 46; bit numbers count from 1 at the most significant bit.
constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The exchanges above, checked bit by bit against the table of FIPS 46.
constexpr uint64_t PermuteByTable(uint64_t in) {
    uint64_t out = 0;
    for (int i = 0; i < 64; ++i) {
        // Table bit n sits at shift 64 - n, output bit i at 63 - i: for i = 0, kIp gives 58, so
        // input shift 6 moves to shift 63.
        if (in & (uint64_t{1} << (64 - kIp[i]))) {
            out |= uint64_t{1} << (63 - i);
        }
    }
    return out;
}

// Sixty-four single-bit inputs are enough: shifts, masks and exclusive ors act on each bit
// independently, so every other block is a combination of these. The second half checks that
// FinalPermutation undoes the first.
constexpr bool ExchangesMatchTable() {
    for (int bit = 0; bit < 64; ++bit) {
        const uint64_t in = uint64_t{1} << bit;
        uint32_t left = static_cast<uint32_t>(in >> 32);
        uint32_t right = static_cast<uint32_t>(in);
        InitialPermutation(left, right);
        if (((uint64_t{left} << 32) | right) != PermuteByTable(in)) {
            return false;
        }
        FinalPermutation(left, right);
        if (((uint64_t{left} << 32) | right) != in) {
            return false;
        }
    }
    return true;
}

static_assert(ExchangesMatchTable());

}  // namespace

int DesKeySchedule(uint32_t schedule[kDesScheduleWords], const uint8_t key[8], short mode) {
    // Bit 57, the first of kPc1, is the top bit of key[7]. Multiples of 8 do not occur in kPc1,
    // which is how parity bits drop out.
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
            // The bit leaving position 27 re-enters at 0, and the mask keeps 28 bits. Rotations
            // accumulate from round to round, 28 places in all.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        const uint64_t cd = (static_cast<uint64_t>(c) << 28) | d;  // bit 1 at bit 55
        uint32_t groups[8] = {};
        for (int i = 0; i < 48; ++i) {
            const uint32_t bit = (cd >> (56 - kPc2[i])) & 1;
            groups[i / 6] = (groups[i / 6] << 1) | bit;
        }
        // Decryption stores round 0 in slot 15, words 30 and 31. Any mode other than kDesDecrypt
        // gives encryption order.
        const int slot = mode == kDesDecrypt ? 15 - round : round;
        schedule[2 * slot] = (groups[0] << 24) | (groups[2] << 16) | (groups[4] << 8) | groups[6];
        schedule[2 * slot + 1] =
            (groups[1] << 24) | (groups[3] << 16) | (groups[5] << 8) | groups[7];
    }
    return 0;
}

void CopyDesSchedule(const uint32_t from[kDesScheduleWords], uint32_t to[kDesScheduleWords]) {
    // memmove also allows overlapping or identical arrays.
    std::memmove(to, from, kDesScheduleWords * sizeof(uint32_t));
}

void DesBlock(uint32_t block[2], const uint32_t schedule[kDesScheduleWords]) {
    uint32_t left = block[0];
    uint32_t right = block[1];
    InitialPermutation(left, right);
    // Rounds expects both halves rotated left by one, matching its tables; the rotation must be
    // undone before FinalPermutation, which works on plain halves.
    left = std::rotl(left, 1);
    right = std::rotl(right, 1);
    Rounds(left, right, schedule);
    left = std::rotr(left, 1);
    right = std::rotr(right, 1);
    FinalPermutation(left, right);
    block[0] = left;
    block[1] = right;
}

}  // namespace vantrel
