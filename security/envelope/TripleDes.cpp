#include "security/envelope/TripleDes.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "security/crypto/ByteOrder.h"

namespace vantrel {
namespace {

// The three DES passes run back to back inside one initial and one final
// permutation (IP and FP cancel between passes), with the round function
// reading the key schedules exactly as DesBlock does: each half is kept
// rotated left by one bit, so the expansion groups of S-boxes 2, 4, 6, 8 are
// the low six bits of each byte and those of 1, 3, 5, 7 the same after a
// rotation right by four.

// FIPS 46 S-boxes, row by row, and the permutation P.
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

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S-box b looked up by its six expansion bits, already through P and rotated
// left by one.
using SpTables = std::array<std::array<uint32_t, 64>, 8>;

constexpr SpTables MakeSpTables() {
    SpTables tables{};
    for (int box = 0; box < 8; ++box) {
        for (int v = 0; v < 64; ++v) {
            const int row = ((v >> 4) & 2) | (v & 1);
            const int column = (v >> 1) & 0xF;
            const uint32_t before = static_cast<uint32_t>(kSBoxes[box][row * 16 + column])
                                    << (28 - 4 * box);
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

inline void Exchange(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
    const uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

inline void InitialPermutation(uint32_t& left, uint32_t& right) {
    Exchange(left, right, 4, 0x0F0F0F0Fu);
    Exchange(left, right, 16, 0x0000FFFFu);
    Exchange(right, left, 2, 0x33333333u);
    Exchange(right, left, 8, 0x00FF00FFu);
    Exchange(left, right, 1, 0x55555555u);
}

inline void FinalPermutation(uint32_t& left, uint32_t& right) {
    Exchange(left, right, 1, 0x55555555u);
    Exchange(right, left, 8, 0x00FF00FFu);
    Exchange(right, left, 2, 0x33333333u);
    Exchange(left, right, 16, 0x0000FFFFu);
    Exchange(left, right, 4, 0x0F0F0F0Fu);
}

inline uint32_t Feistel(uint32_t half, const uint32_t* key) {
    uint32_t work = std::rotr(half, 4) ^ key[0];
    uint32_t value = kSp[6][work & 0x3F] | kSp[4][(work >> 8) & 0x3F] |
                     kSp[2][(work >> 16) & 0x3F] | kSp[0][(work >> 24) & 0x3F];
    work = half ^ key[1];
    value |= kSp[7][work & 0x3F] | kSp[5][(work >> 8) & 0x3F] | kSp[3][(work >> 16) & 0x3F] |
             kSp[1][(work >> 24) & 0x3F];
    return value;
}

// Sixteen rounds; the halves come out exchanged, as the next pass wants them.
inline void Rounds(uint32_t& left, uint32_t& right, const uint32_t* schedule) {
    for (int round = 0; round < 16; round += 2) {
        left ^= Feistel(right, schedule + 2 * round);
        right ^= Feistel(left, schedule + 2 * round + 2);
    }
    std::swap(left, right);
}

inline void Ede(uint32_t block[2], const uint32_t (&schedules)[3][kDesScheduleWords]) {
    uint32_t left = block[0];
    uint32_t right = block[1];
    InitialPermutation(left, right);
    left = std::rotl(left, 1);
    right = std::rotl(right, 1);
    Rounds(left, right, schedules[0]);
    Rounds(left, right, schedules[1]);
    Rounds(left, right, schedules[2]);
    left = std::rotr(left, 1);
    right = std::rotr(right, 1);
    FinalPermutation(left, right);
    block[0] = left;
    block[1] = right;
}

}  // namespace

CTripleDes::CTripleDes(const uint8_t key[kTripleDesKeySize]) {
    DesKeySchedule(encrypt_[0], key, kDesEncrypt);
    DesKeySchedule(encrypt_[1], key + 8, kDesDecrypt);
    DesKeySchedule(encrypt_[2], key + 16, kDesEncrypt);
    DesKeySchedule(decrypt_[0], key + 16, kDesDecrypt);
    DesKeySchedule(decrypt_[1], key + 8, kDesEncrypt);
    DesKeySchedule(decrypt_[2], key, kDesDecrypt);
}

CTripleDes::~CTripleDes() {
    explicit_bzero(encrypt_, sizeof encrypt_);
    explicit_bzero(decrypt_, sizeof decrypt_);
}

void CTripleDes::EncryptBlock(uint32_t block[2]) const {
    Ede(block, encrypt_);
}

void CTripleDes::DecryptBlock(uint32_t block[2]) const {
    Ede(block, decrypt_);
}

void CTripleDes::EncryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const {
    uint32_t block[2] = {chain[0], chain[1]};
    for (size_t i = 0; i < blocks; ++i, data += kTripleDesBlockSize) {
        block[0] ^= LoadUint32BE(data);
        block[1] ^= LoadUint32BE(data + 4);
        EncryptBlock(block);
        StoreUint32BE(block[0], data);
        StoreUint32BE(block[1], data + 4);
    }
    chain[0] = block[0];
    chain[1] = block[1];
}

void CTripleDes::DecryptCbc(uint8_t* data, size_t blocks, uint32_t chain[2]) const {
    uint32_t previous[2] = {chain[0], chain[1]};
    for (size_t i = 0; i < blocks; ++i, data += kTripleDesBlockSize) {
        const uint32_t cipher[2] = {LoadUint32BE(data), LoadUint32BE(data + 4)};
        uint32_t block[2] = {cipher[0], cipher[1]};
        DecryptBlock(block);
        StoreUint32BE(block[0] ^ previous[0], data);
        StoreUint32BE(block[1] ^ previous[1], data + 4);
        previous[0] = cipher[0];
        previous[1] = cipher[1];
    }
    chain[0] = previous[0];
    chain[1] = previous[1];
}

}  // namespace vantrel
