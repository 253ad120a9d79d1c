// The DES block cipher (FIPS 46).
//
// A key schedule holds the sixteen 48-bit round keys, two u32 words per
// round: each round key is cut into its eight 6-bit groups, the groups for
// S-boxes 1, 3, 5, 7 in the first word and those for 2, 4, 6, 8 in the second,
// one group in the low six bits of each byte, so the block function indexes
// its combined S-box/permutation tables with them directly. A schedule is made
// for one direction; the same block function serves both.
#pragma once

#include <cstdint>

namespace vantrel {

inline constexpr int kDesScheduleWords = 32;

enum DesMode : short {
    kDesEncrypt = 0,  // round keys in round order
    kDesDecrypt = 1,  // the same round keys, last round first
};

// Fills `schedule` from the 8 key bytes; the parity bits are ignored. The
// result has no meaning (it is always 0).
int DesKeySchedule(uint32_t schedule[kDesScheduleWords], const uint8_t key[8], short mode);

void CopyDesSchedule(const uint32_t from[kDesScheduleWords], uint32_t to[kDesScheduleWords]);

// Enciphers (or deciphers, with a decryption schedule) one block in place.
// block[0] and block[1] are the left and right halves, each loaded from four
// bytes most significant first.
void DesBlock(uint32_t block[2], const uint32_t schedule[kDesScheduleWords]);

}  // namespace vantrel
