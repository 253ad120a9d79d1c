/*
 * Makes session keys and carries them in a Rabin block. Sealing masks the key and a short check
 * value with a hash of a random seed, then squares the result modulo the recipient's modulus.
 * Opening takes the square roots and uses the check value to tell which of them was sealed. The
 * encoder and decoder share the mask and check helpers and must agree on the layout byte for byte.
 */
#include "security/envelope/SessionKeyBlock.h"

#include <cstring>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/crypto/RandomPool.h"

namespace vantrel {
namespace {

constexpr size_t kWords = kRabinBlockSize / 4;
// x < 2^1008: the top word holds at most 16 bits.
constexpr uint32_t kTopWordLimit = 1u << 16;

void RandomBytes(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(GetRandomWord());
    }
}

// G = MD5(0x47 || 0 || R) || MD5(0x47 || 1 || R).
void MaskOf(const uint8_t* seed, uint8_t mask[2 * kMd5DigestSize]) {
    // The half number makes the two digests differ, so one seed yields 32 mask bytes: 24 for the
    // key and 8 for the check value.
    for (uint8_t half = 0; half < 2; ++half) {
        Md5Context context;
        Md5Init(context);
        const uint8_t prefix[2] = {kKeyBlockMaskTag, half};
        Md5Update(context, prefix, sizeof prefix);
        Md5Update(context, seed, kKeyBlockSeedSize);
        Md5Final(mask + half * kMd5DigestSize, context);
    }
}

// H = MD5(0x48 || K || R), first 8 bytes.
void CheckOf(const uint8_t* key, const uint8_t* seed, uint8_t check[kKeyBlockCheckSize]) {
    Md5Context context;
    Md5Init(context);
    const uint8_t prefix = kKeyBlockCheckTag;
    Md5Update(context, &prefix, 1);
    Md5Update(context, key, kTripleDesKeySize);
    Md5Update(context, seed, kKeyBlockSeedSize);
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    std::memcpy(check, digest, kKeyBlockCheckSize);
    explicit_bzero(digest, sizeof digest);
}

// The number as a 128-byte big-endian integer, and back.
void ToBigEndian(const CBigNumber1024& x, uint8_t out[kRabinBlockSize]) {
    // Word 0 is the least significant and goes last: i = 0 writes at offset 124, i = 31 at offset
    // 0.
    for (size_t i = 0; i < kWords; ++i) {
        StoreUint32BE(x.Word(static_cast<uint32_t>(i)), out + kRabinBlockSize - 4 * (i + 1));
    }
}

void FromBigEndian(const uint8_t in[kRabinBlockSize], CBigNumber1024& x) {
    x.SetZero();
    for (size_t i = 0; i < kWords; ++i) {
        x.Words()[i] = LoadUint32BE(in + kRabinBlockSize - 4 * (i + 1));
    }
}

}  // namespace

void MakeSessionKey(uint8_t key[kTripleDesKeySize]) {
    RandomBytes(key, kTripleDesKeySize);
}

bool IsUsableEnvelopeModulus(const CBigNumber& modulus) {
    // More than 1008 bits means the modulus exceeds every x the encoder can produce, so x is never
    // reduced before it is squared. A zero modulus fails the odd test.
    return (modulus.Word(0) & 1) != 0 && modulus.BitLength() > 8 * kKeyBlockSize;
}

// The block is laid out as bytes 0-1 zero, 2-25 key, 26-33 check value and 34-127 seed. Only bytes
// 2-33 are masked.
void EncodeSessionKeyBlock(const uint8_t key[kTripleDesKeySize],
                           const uint8_t seed[kKeyBlockSeedSize], CBigNumber1024& x) {
    uint8_t block[kRabinBlockSize] = {};
    uint8_t* masked = block + kRabinBlockSize - kKeyBlockSize;  // two leading zero bytes
    std::memcpy(masked, key, kTripleDesKeySize);
    CheckOf(key, seed, masked + kTripleDesKeySize);
    uint8_t mask[2 * kMd5DigestSize];
    MaskOf(seed, mask);
    for (size_t i = 0; i < sizeof mask; ++i) {
        masked[i] ^= mask[i];
    }
    // The seed goes in unmasked because the decoder needs it to rebuild the mask.
    std::memcpy(masked + sizeof mask, seed, kKeyBlockSeedSize);
    FromBigEndian(block, x);
    explicit_bzero(block, sizeof block);
    explicit_bzero(mask, sizeof mask);
}

bool DecodeSessionKeyBlock(const CBigNumber1024& root, uint8_t key[kTripleDesKeySize]) {
    // The encoder leaves the top two bytes zero, so a larger root cannot be the sealed one and is
    // dropped without hashing.
    if (root.Word(kWords - 1) >= kTopWordLimit) {
        return false;
    }
    uint8_t block[kRabinBlockSize];
    ToBigEndian(root, block);
    const uint8_t* masked = block + kRabinBlockSize - kKeyBlockSize;
    const uint8_t* seed = masked + 2 * kMd5DigestSize;
    uint8_t plain[2 * kMd5DigestSize];
    // plain first receives the mask; the XOR with the masked bytes then leaves the key followed by
    // its check value.
    MaskOf(seed, plain);
    for (size_t i = 0; i < sizeof plain; ++i) {
        plain[i] ^= masked[i];
    }
    uint8_t check[kKeyBlockCheckSize];
    CheckOf(plain, seed, check);
    // Differences are gathered over all 8 bytes instead of stopping at the first, so the loop's
    // work does not depend on where a mismatch lies.
    uint8_t difference = 0;
    for (size_t i = 0; i < kKeyBlockCheckSize; ++i) {
        difference |= check[i] ^ plain[kTripleDesKeySize + i];
    }
    const bool ok = difference == 0;
    // The caller's key is written only on a match, which lets OpenSessionKey try one root after
    // another on the same buffer.
    if (ok) {
        std::memcpy(key, plain, kTripleDesKeySize);
    }
    explicit_bzero(block, sizeof block);
    explicit_bzero(plain, sizeof plain);
    return ok;
}

Result SealSessionKey(const CBigNumber1024& modulus, const uint8_t key[kTripleDesKeySize],
                      uint8_t rabinBlock[kRabinBlockSize]) {
    if (!IsUsableEnvelopeModulus(modulus)) {
        return E_SIG_VERIFY_FAILED;
    }
    // A new seed for each call makes two seals of the same key come out as different blocks.
    uint8_t seed[kKeyBlockSeedSize];
    RandomBytes(seed, sizeof seed);
    CBigNumber1024 x;
    EncodeSessionKeyBlock(key, seed, x);
    explicit_bzero(seed, sizeof seed);
    uint32_t cipher[kWords];
    const Result result = RabinEncrypt(modulus, x, cipher);
    // x holds the seed in the clear beside the masked key, enough to recover the key, so it is
    // cleared before the result is looked at.
    x.SetZero();
    if (result != 0) {
        return result;
    }
    // Unlike ToBigEndian, this puts word 0 first; OpenSessionKey loads the words in the same
    // order.
    for (size_t i = 0; i < kWords; ++i) {
        StoreUint32BE(cipher[i], rabinBlock + 4 * i);
    }
    return 0;
}

bool OpenSessionKey(const CPrivateKeyInfo& privateKey, const uint8_t rabinBlock[kRabinBlockSize],
                    bool randomised, uint8_t key[kTripleDesKeySize]) {
    uint32_t cipher[kWords];
    for (size_t i = 0; i < kWords; ++i) {
        cipher[i] = LoadUint32BE(rabinBlock + 4 * i);
    }
    bool found = false;
    if (randomised) {
        CBigNumber1024 c;
        std::memcpy(c.Words(), cipher, sizeof cipher);
        CBigNumber1024 roots[4];
        // A value not below n cannot be a remainder modulo n, so it is refused before any roots
        // are computed.
        if (c.Compare(privateKey.n) < 0 &&
            RabinSquareRoots(privateKey.p, privateKey.q, privateKey.c1, privateKey.c2, privateKey.n,
                             c, roots) == 0) {
            for (auto& root : roots) {
                // After a match the short circuit skips further decoding, so the found key stays
                // put while the loop goes on to clear the remaining roots.
                found = found || DecodeSessionKeyBlock(root, key);
                root.SetZero();
            }
        }
    } else {
        uint8_t plain[kRabinBlockSize];
        found = RabinDecrypt(privateKey.p, privateKey.q, privateKey.c1, privateKey.c2, privateKey.n,
                             cipher, plain) == 0;
        if (found) {
            // In the doubled form the key is the first 24 bytes of the decrypted plaintext.
            std::memcpy(key, plain, kTripleDesKeySize);
        }
        explicit_bzero(plain, sizeof plain);
    }
    if (!found) {
        explicit_bzero(key, kTripleDesKeySize);
    }
    return found;
}

}  // namespace vantrel
