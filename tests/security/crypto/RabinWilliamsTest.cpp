#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Iso9796.h"
#include "security/crypto/RabinWilliams.h"
#include "tests/security/crypto/KeyFixtures.h"

namespace vantrel {
namespace {

using test::LoadKeyFixture;

const std::vector<uint8_t> kData = [] {
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return data;
}();

uint32_t SquareMod8(const CBigNumber1024& n, const CBigNumber1024& s) {
    CBigNumber1024 v;
    EXPECT_EQ(v.ModMul(n, s, s), 0);
    return v.Words()[0] & 7;
}

TEST(RabinWilliamsKeys, FixturesHaveTheShapeSigningNeeds) {
    for (const char* name : {"key_a", "key_b", "key_low_modulus"}) {
        SCOPED_TRACE(name);
        CPrivateKeyInfo key = LoadKeyFixture(name);
        EXPECT_EQ(key.p.Words()[0] & 7, 3u);
        EXPECT_EQ(key.q.Words()[0] & 7, 7u);
        EXPECT_EQ(key.n.Words()[0] & 7, 5u);
        CBigNumber1024 product, sum, one;
        ASSERT_EQ(product.Multiply(key.p, key.q), 0);
        EXPECT_EQ(product.Compare(key.n), 0);
        one.SetUint32(1);
        ASSERT_EQ(sum.SetSumMod(key.n, key.c1, key.c2), 0);
        EXPECT_EQ(sum.Compare(one), 0);
    }
    EXPECT_EQ(LoadKeyFixture("key_a").n.BitLength(), 1024u);
    EXPECT_EQ(LoadKeyFixture("key_low_modulus").n.BitLength(), 1023u);
}

// Each of the four forms of v = s^2 mod n (6: x a residue, 7: a non-residue
// modulo both primes, 3 and 2: the same after halving) signs and verifies.
// Signing chooses between x and x / 2 by the Jacobi symbol modulo each
// prime: for a prime it is Euler's criterion, a^((p-1)/2) mod p, which the
// exponentiation gives independently. Residues of 1024-bit numbers and of
// numbers below the prime, with small and large factors of two.
TEST(RabinWilliamsKeys, JacobiSymbolModuloEachPrimeIsEulersCriterion) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state ^ (state >> 15);
    };
    for (const char* name : {"key_a", "key_b"}) {
        const CPrivateKeyInfo key = test::LoadKeyFixture(name);
        for (const CBigNumber512* prime : {&key.p, &key.q}) {
            CBigNumber1024 one, exponent(*prime);
            one.SetUint32(1);
            exponent.Subtract(one);
            exponent.ShiftRight(1);
            CBigNumber1024 minusOne(*prime);
            minusOne.Subtract(one);
            for (int round = 0; round < 200; ++round) {
                CBigNumber1024 a;
                const uint32_t words = round % 2 == 0 ? 32 : 1 + next() % 16;
                for (uint32_t i = 0; i < words; ++i) {
                    a.Words()[i] = next();
                }
                a.ShiftLeft(next() % 40);
                CBigNumber512 euler;
                ASSERT_EQ(euler.ModExp(*prime, a, exponent), S_OK);
                int expected = euler.IsZero() ? 0 : euler.BitLength() == 1 ? 1 : -1;
                if (expected == -1) {
                    ASSERT_EQ(euler.Compare(minusOne), 0);
                }
                EXPECT_EQ(JacobiSymbol(a, *prime), expected) << name << " round " << round;
            }
        }
    }
}

TEST(RabinWilliams, SignaturesOfAllFourSquareFormsVerify) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_a");
    const uint32_t dates[2] = {key.creation, key.expiry};
    std::set<uint32_t> forms;
    for (uint32_t time = 1000; time < 1100 && forms.size() < 4; ++time) {
        CBigNumber1024 signature;
        ASSERT_EQ(
            SignBlock(&key, static_cast<uint32_t>(kData.size()), kData.data(), time, &signature),
            0);
        forms.insert(SquareMod8(key.n, signature));
        uint32_t signingTime = 0;
        EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, static_cast<uint32_t>(kData.size()),
                                       kData.data(), &signingTime),
                  0);
        EXPECT_EQ(signingTime, time);
    }
    EXPECT_EQ(forms, (std::set<uint32_t>{2, 3, 6, 7}));
}

TEST(RabinWilliams, VerificationFailuresHaveTheirCodes) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_a");
    const uint32_t length = static_cast<uint32_t>(kData.size());
    CBigNumber1024 signature;
    ASSERT_EQ(SignBlock(&key, length, kData.data(), 5000, &signature), 0);

    std::vector<uint8_t> changed = kData;
    changed[150] ^= 0x01;
    const uint32_t dates[2] = {key.creation, key.expiry};
    const uint32_t swapped[2] = {key.expiry, key.creation};
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, length, changed.data(), &signingTime),
              kVerifyDigestDiffers);
    EXPECT_EQ(VerifyBlockSignature(key.n, swapped, signature, length, kData.data(), &signingTime),
              kVerifyKeyDatesDiffer);
    // Another key's modulus recovers nothing.
    EXPECT_EQ(VerifyBlockSignature(LoadKeyFixture("key_b").n, dates, signature, length,
                                   kData.data(), &signingTime),
              kVerifyRecoveryFailed);

    // A good signature of a message that is not a 32-byte signed block.
    uint8_t shortBlock[20] = {1, 2, 3};
    CBigNumber1024 other;
    ASSERT_EQ(RwSign(&key, sizeof(shortBlock), shortBlock, &other), 0);
    EXPECT_EQ(VerifyBlockSignature(key.n, dates, other, length, kData.data(), &signingTime),
              kVerifyNotSignedBlock);

    // An expired key: the signature is good, the result says the key expired.
    CPrivateKeyInfo expired = key;
    expired.creation = 1000;
    expired.expiry = 2000;
    ASSERT_EQ(SignBlock(&expired, length, kData.data(), 1500, &other), 0);
    const uint32_t expiredDates[2] = {1000, 2000};
    signingTime = 0;
    EXPECT_EQ(VerifyBlockSignature(key.n, expiredDates, other, length, kData.data(), &signingTime),
              E_KEY_EXPIRED);
    EXPECT_EQ(signingTime, 1500u);
}

TEST(RabinWilliams, TamperedSignaturesNeverVerify) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_b");
    const uint32_t dates[2] = {key.creation, key.expiry};
    const uint32_t length = static_cast<uint32_t>(kData.size());
    CBigNumber1024 signature;
    ASSERT_EQ(SignBlock(&key, length, kData.data(), 77, &signature), 0);
    for (uint32_t bit = 0; bit < 1024; bit += 37) {
        CBigNumber1024 bad(signature);
        bad.Words()[bit / 32] ^= 1u << (bit % 32);
        uint32_t signingTime = 0;
        EXPECT_NE(VerifyBlockSignature(key.n, dates, bad, length, kData.data(), &signingTime), 0)
            << "bit " << bit;
    }
    // Squares of no valid form.
    int bits = 0;
    uint8_t message[kRwMaxMessageBytes];
    CBigNumber1024 small;
    for (uint32_t s : {0u, 1u, 3u}) {  // v = 0, 1, 9 = 1 (mod 8)
        small.SetUint32(s);
        EXPECT_EQ(RwRecover(key.n, small, &bits, message), kRwBadSquare) << s;
    }
}

TEST(RabinWilliams, VerifyBufferSignatureFoldsEveryFailure) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_a");
    CPublicKeyInfo pub = key.PublicKey();
    const uint32_t length = static_cast<uint32_t>(kData.size());
    CBigNumber1024 signature;
    ASSERT_EQ(SignBufferWithKey(&key, kData.data(), length, &signature), 0);
    EXPECT_EQ(VerifyBufferSignature(kData.data(), length, &signature, &pub), 0);
    EXPECT_EQ(VerifyBufferSignature(kData.data(), length - 1, &signature, &pub),
              E_SIG_VERIFY_FAILED);
    CPublicKeyInfo empty;
    EXPECT_EQ(VerifyBufferSignature(kData.data(), length, &signature, &empty), E_SIG_VERIFY_FAILED);
    EXPECT_EQ(VerifyBufferSignature(kData.data(), length, &signature, nullptr),
              E_SIG_VERIFY_FAILED);
    CPrivateKeyInfo expired = key;
    expired.creation = 10;
    expired.expiry = 20;
    ASSERT_EQ(SignBufferWithKey(&expired, kData.data(), length, &signature), 0);
    CPublicKeyInfo expiredPub = expired.PublicKey();
    EXPECT_EQ(VerifyBufferSignature(kData.data(), length, &signature, &expiredPub),
              E_SIG_VERIFY_FAILED);
}

// A fault in the CRT step (here a wrong coefficient) gives a root whose
// difference from a true root shares a factor with n; it must never leave.
TEST(RabinWilliams, FaultySignatureIsNotReleased) {
    CPrivateKeyInfo key = LoadKeyFixture("key_a");
    CBigNumber1024 one;
    one.SetUint32(1);
    ASSERT_EQ(key.c1.Add(one), 0);
    CBigNumber1024 signature;
    signature.SetUint32(99);
    EXPECT_EQ(SignBlock(&key, static_cast<uint32_t>(kData.size()), kData.data(), 1, &signature),
              E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(signature.IsZero());
}

// With n below 2^1023 a representative (bit 1022 set) can reach n; signing
// such an x would give a signature that never verifies, so it is refused.
TEST(RabinWilliams, RepresentativeNotBelowTheModulusIsRefused) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_low_modulus");
    const uint32_t dates[2] = {key.creation, key.expiry};
    int signedCount = 0, refused = 0;
    for (uint32_t time = 0; time < 40; ++time) {
        CBigNumber1024 signature;
        Result rc =
            SignBlock(&key, static_cast<uint32_t>(kData.size()), kData.data(), time, &signature);
        if (rc == kRwSignUnfit) {
            ++refused;
            EXPECT_TRUE(signature.IsZero());
            continue;
        }
        ASSERT_EQ(rc, 0);
        ++signedCount;
        uint32_t signingTime = 0;
        EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, static_cast<uint32_t>(kData.size()),
                                       kData.data(), &signingTime),
                  0);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(signedCount, 0);
}

TEST(Rabin, DecryptFindsTheRootWithEqualHalves) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_b");
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        CBigNumber1024 m;
        for (uint32_t i = 0; i < 16; ++i) {
            m.Words()[i] = m.Words()[i + 16] = (seed * 0x9E3779B9u) ^ (i * 0x01000193u);
        }
        m.Words()[15] &= 0x0000FFFF;  // keeps m below n
        m.Words()[31] = m.Words()[15];
        uint32_t cipher[32];
        ASSERT_EQ(RabinEncrypt(key.n, m, cipher), 0);
        uint8_t plain[128];
        ASSERT_EQ(RabinDecrypt(key.p, key.q, key.c1, key.c2, key.n, cipher, plain), 0);
        uint8_t expected[128];
        m.WriteBytes(expected);
        EXPECT_EQ(std::memcmp(plain, expected, 128), 0) << seed;
    }
}

TEST(Rabin, DecryptWithoutEqualHalvesLeavesNoRoot) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_b");
    CBigNumber1024 m;
    for (uint32_t i = 0; i < 31; ++i) {
        m.Words()[i] = i * 0x01010101u + 5;
    }
    uint32_t cipher[32];
    ASSERT_EQ(RabinEncrypt(key.n, m, cipher), 0);
    uint8_t plain[128];
    std::memset(plain, 0xAA, sizeof(plain));
    EXPECT_EQ(RabinDecrypt(key.p, key.q, key.c1, key.c2, key.n, cipher, plain), -1);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 128), std::vector<uint8_t>(128, 0));

    // The four roots are distinct and each squares back to the block.
    CBigNumber1024 c;
    std::memcpy(c.Words(), cipher, sizeof(cipher));
    CBigNumber1024 roots[4];
    ASSERT_EQ(RabinSquareRoots(key.p, key.q, key.c1, key.c2, key.n, c, roots), 0);
    bool foundM = false;
    for (int i = 0; i < 4; ++i) {
        CBigNumber1024 square;
        ASSERT_EQ(square.ModMul(key.n, roots[i], roots[i]), 0);
        EXPECT_EQ(square.Compare(c), 0) << i;
        foundM = foundM || roots[i].Compare(m) == 0;
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(roots[i].Compare(roots[j]), 0);
        }
    }
    EXPECT_TRUE(foundM);
}

TEST(RabinWilliams, KeyIdSlot) {
    const CPrivateKeyInfo key = LoadKeyFixture("key_a");
    CPublicKeyInfo pub = key.PublicKey();
    CBigNumber1024 signature;

    std::vector<uint8_t> tooShort(15, 0);
    EXPECT_EQ(SignBufferWithKeyId(tooShort.data(), 15, &signature, &key, &pub.keyId),
              E_KEY_ID_SLOT_USED);
    EXPECT_EQ(tooShort, std::vector<uint8_t>(15, 0));

    std::vector<uint8_t> used(40, 0);
    used[40 - 16] = 1;
    const std::vector<uint8_t> before = used;
    EXPECT_EQ(SignBufferWithKeyId(used.data(), 40, &signature, &key, &pub.keyId),
              E_KEY_ID_SLOT_USED);
    EXPECT_EQ(used, before);

    std::vector<uint8_t> buffer(40, 0);
    buffer[0] = 'x';
    ASSERT_EQ(SignBufferWithKeyId(buffer.data(), 40, &signature, &key, &pub.keyId), 0);
    uint8_t id[16];
    pub.keyId.WriteBytes(id);
    EXPECT_EQ(std::memcmp(buffer.data() + 24, id, 16), 0);
    EXPECT_EQ(VerifyBufferSignature(buffer.data(), 40, &signature, &pub), 0);

    // A buffer of exactly 16 bytes is all slot.
    std::vector<uint8_t> slotOnly(16, 0);
    ASSERT_EQ(SignBufferWithKeyId(slotOnly.data(), 16, &signature, &key, &pub.keyId), 0);
    EXPECT_EQ(std::memcmp(slotOnly.data(), id, 16), 0);
}

TEST(RabinWilliams, KeyIdCoversModulusAndBothDates) {
    CPublicKeyInfo key = LoadKeyFixture("key_a").PublicKey();
    CBigNumber128 id;
    ASSERT_EQ(GetKeyId(&key, &id), 0);
    EXPECT_EQ(id.Compare(key.keyId), 0);
    EXPECT_FALSE(id.IsZero());
    CPublicKeyInfo other = key;
    other.expiry += 1;
    ASSERT_EQ(ComputeKeyId(&other), 0);
    EXPECT_NE(other.keyId.Compare(id), 0);
    other = key;
    other.creation -= 1;
    ASSERT_EQ(ComputeKeyId(&other), 0);
    EXPECT_NE(other.keyId.Compare(id), 0);
    EXPECT_EQ(ComputeKeyId(nullptr), E_NO_KEY);
}

TEST(RabinWilliams, AddressHashTrimsAndLowerCases) {
    struct Case {
        const char* address;
        const char* normalized;
    };
    const Case cases[] = {
        {"  Ann.Example@Example.COM \t\r\n", "ann.example@example.com"},
        {"ann@example.com", "ann@example.com"},
        {"\xC3\x84nne@B\xC3\x9C"
         "RO.de",
         "\xC3\xA4nne@b\xC3\xBCro.de"},  // Änne@BÜRO.de
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91@x.gr",
         "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1@x.gr"},
        {"A\xFF"
         "B@x",
         "a\xFF"
         "b@x"},  // a byte that is not UTF-8 stays
        {"   ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeAddressForHash(c.address), c.normalized) << c.address;
        CBigNumber128 a, b;
        ASSERT_EQ(ComputeAddressHash(c.address, &a), 0);
        ASSERT_EQ(ComputeAddressHash(c.normalized, &b), 0);
        EXPECT_EQ(a.Compare(b), 0);
    }
}

}  // namespace
}  // namespace vantrel
