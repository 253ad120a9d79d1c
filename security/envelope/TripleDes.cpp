#include "security/envelope/TripleDes.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/DesRounds.h"

namespace vantrel {
namespace {

using namespace des_detail;

// The three DES passes run back to back inside one initial and one final
// permutation (IP and FP cancel between passes), with the round function
// reading the key schedules exactly as DesBlock does: each half is kept
// rotated left by one bit, so the expansion groups of S-boxes 2, 4, 6, 8 are
// the low six bits of each byte and those of 1, 3, 5, 7 the same after a
// rotation right by four.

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

// Ede on `N` independent blocks (each two words, as Ede takes them).
template <size_t N>
inline void EdeN(uint32_t (&left)[N], uint32_t (&right)[N],
                 const uint32_t (&schedules)[3][kDesScheduleWords]) {
#pragma GCC unroll 4
    for (size_t k = 0; k < N; ++k) {
        InitialPermutation(left[k], right[k]);
        left[k] = std::rotl(left[k], 1);
        right[k] = std::rotl(right[k], 1);
    }
    RoundsN(left, right, schedules[0]);
    RoundsN(left, right, schedules[1]);
    RoundsN(left, right, schedules[2]);
#pragma GCC unroll 4
    for (size_t k = 0; k < N; ++k) {
        left[k] = std::rotr(left[k], 1);
        right[k] = std::rotr(right[k], 1);
        FinalPermutation(left[k], right[k]);
    }
}

// CBC decryption of N consecutive blocks in place: every block's cipher step
// is independent of the others, only the final exclusive-or needs the
// ciphertext before it. `previous` is the ciphertext block before data and
// becomes the last one of the group.
template <size_t N>
inline void DecryptGroup(const uint32_t (&schedules)[3][kDesScheduleWords], uint8_t* data,
                         uint32_t previous[2]) {
    uint32_t left[N], right[N], cipherLeft[N], cipherRight[N];
#pragma GCC unroll 4
    for (size_t k = 0; k < N; ++k) {
        cipherLeft[k] = left[k] = LoadUint32BE(data + 8 * k);
        cipherRight[k] = right[k] = LoadUint32BE(data + 8 * k + 4);
    }
    EdeN(left, right, schedules);
    StoreUint32BE(left[0] ^ previous[0], data);
    StoreUint32BE(right[0] ^ previous[1], data + 4);
#pragma GCC unroll 4
    for (size_t k = 1; k < N; ++k) {
        StoreUint32BE(left[k] ^ cipherLeft[k - 1], data + 8 * k);
        StoreUint32BE(right[k] ^ cipherRight[k - 1], data + 8 * k + 4);
    }
    previous[0] = cipherLeft[N - 1];
    previous[1] = cipherRight[N - 1];
}

// Blocks deciphered side by side in CBC decryption.
constexpr size_t kDecryptLanes = 4;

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
    size_t i = 0;
    for (; i + kDecryptLanes <= blocks; i += kDecryptLanes) {
        DecryptGroup<kDecryptLanes>(decrypt_, data + i * kTripleDesBlockSize, previous);
    }
    for (; i < blocks; ++i) {
        DecryptGroup<1>(decrypt_, data + i * kTripleDesBlockSize, previous);
    }
    chain[0] = previous[0];
    chain[1] = previous[1];
}

}  // namespace vantrel
