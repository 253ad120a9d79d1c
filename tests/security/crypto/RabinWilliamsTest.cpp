#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Iso9796.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "tests/support/TestKeys.h"

namespace vantrel {
namespace {

using test::TestKey;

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
        CPrivateKeyInfo key = TestKey(name);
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
    EXPECT_EQ(TestKey("key_a").n.BitLength(), 1024u);
    EXPECT_EQ(TestKey("key_low_modulus").n.BitLength(), 1023u);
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
        const CPrivateKeyInfo key = test::TestKey(name);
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
    const CPrivateKeyInfo key = TestKey("key_a");
    const uint32_t dates[2] = {key.creation, key.expiry};
    std::set<uint32_t> forms;
    for (uint32_t time = 1000; time < 1100 && forms.size() < 4; ++time) {
        CBigNumber1024 signature;
        ASSERT_EQ(
            SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), time, &signature),
            0);
        forms.insert(SquareMod8(key.n, signature));
        uint32_t signingTime = 0;
        EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, kData.data(),
                                       static_cast<uint32_t>(kData.size()), &signingTime),
                  0);
        EXPECT_EQ(signingTime, time);
    }
    EXPECT_EQ(forms, (std::set<uint32_t>{2, 3, 6, 7}));
}

TEST(RabinWilliams, VerificationFailuresHaveTheirCodes) {
    const CPrivateKeyInfo key = TestKey("key_a");
    const uint32_t length = static_cast<uint32_t>(kData.size());
    CBigNumber1024 signature;
    ASSERT_EQ(SignBlock(&key, kData.data(), length, 5000, &signature), 0);

    std::vector<uint8_t> changed = kData;
    changed[150] ^= 0x01;
    const uint32_t dates[2] = {key.creation, key.expiry};
    const uint32_t swapped[2] = {key.expiry, key.creation};
    uint32_t signingTime = 0;
    EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, changed.data(), length, &signingTime),
              kVerifyDigestDiffers);
    EXPECT_EQ(VerifyBlockSignature(key.n, swapped, signature, kData.data(), length, &signingTime),
              kVerifyKeyDatesDiffer);
    // Another key's modulus recovers nothing.
    EXPECT_EQ(VerifyBlockSignature(TestKey("key_b").n, dates, signature, kData.data(), length,
                                   &signingTime),
              kVerifyRecoveryFailed);

    // A good signature of a message that is not a 32-byte signed block.
    uint8_t shortBlock[20] = {1, 2, 3};
    CBigNumber1024 other;
    ASSERT_EQ(RwSign(&key, shortBlock, sizeof(shortBlock), &other), 0);
    EXPECT_EQ(VerifyBlockSignature(key.n, dates, other, kData.data(), length, &signingTime),
              kVerifyNotSignedBlock);

    // An expired key: the signature is good, the result says the key expired.
    CPrivateKeyInfo expired = key;
    expired.creation = 1000;
    expired.expiry = 2000;
    ASSERT_EQ(SignBlock(&expired, kData.data(), length, 1500, &other), 0);
    const uint32_t expiredDates[2] = {1000, 2000};
    signingTime = 0;
    EXPECT_EQ(VerifyBlockSignature(key.n, expiredDates, other, kData.data(), length, &signingTime),
              E_KEY_EXPIRED);
    EXPECT_EQ(signingTime, 1500u);
}

TEST(RabinWilliams, TamperedSignaturesNeverVerify) {
    const CPrivateKeyInfo key = TestKey("key_b");
    const uint32_t dates[2] = {key.creation, key.expiry};
    const uint32_t length = static_cast<uint32_t>(kData.size());
    CBigNumber1024 signature;
    ASSERT_EQ(SignBlock(&key, kData.data(), length, 77, &signature), 0);
    for (uint32_t bit = 0; bit < 1024; bit += 37) {
        CBigNumber1024 bad(signature);
        bad.Words()[bit / 32] ^= 1u << (bit % 32);
        uint32_t signingTime = 0;
        EXPECT_NE(VerifyBlockSignature(key.n, dates, bad, kData.data(), length, &signingTime), 0)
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
    const CPrivateKeyInfo key = TestKey("key_a");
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
    CPrivateKeyInfo key = TestKey("key_a");
    CBigNumber1024 one;
    one.SetUint32(1);
    ASSERT_EQ(key.c1.Add(one), 0);
    CBigNumber1024 signature;
    signature.SetUint32(99);
    EXPECT_EQ(SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), 1, &signature),
              E_SIG_VERIFY_FAILED);
    EXPECT_TRUE(signature.IsZero());
}

// With n below 2^1023 a representative (bit 1022 set) can reach n; signing
// such an x would give a signature that never verifies, so it is refused.
TEST(RabinWilliams, RepresentativeNotBelowTheModulusIsRefused) {
    const CPrivateKeyInfo key = TestKey("key_low_modulus");
    const uint32_t dates[2] = {key.creation, key.expiry};
    int signedCount = 0, refused = 0;
    for (uint32_t time = 0; time < 40; ++time) {
        CBigNumber1024 signature;
        Result rc =
            SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), time, &signature);
        if (rc == kRwSignUnfit) {
            ++refused;
            EXPECT_TRUE(signature.IsZero());
            continue;
        }
        ASSERT_EQ(rc, 0);
        ++signedCount;
        uint32_t signingTime = 0;
        EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, kData.data(),
                                       static_cast<uint32_t>(kData.size()), &signingTime),
                  0);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(signedCount, 0);
}

TEST(Rabin, DecryptFindsTheRootWithEqualHalves) {
    const CPrivateKeyInfo key = TestKey("key_b");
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
    const CPrivateKeyInfo key = TestKey("key_b");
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
    const CPrivateKeyInfo key = TestKey("key_a");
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
    CPublicKeyInfo key = TestKey("key_a").PublicKey();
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

// Signatures are part of every signed file: a key and a signed block always
// give the same bytes. The digest covers each block's result code and
// signature over a table of 400 digests for each fixture key (both square
// forms, and the refusals of the low-modulus key).
TEST(RabinWilliams, SignaturesStayByteForByteWhatTheyWere) {
    const struct {
        const char* key;
        const char* digest;
    } kCases[] = {
        {"key_a", "fdd880f4a664ef18a0d60de55caa407d"},
        {"key_b", "7aa92f336aa71471a972289f558a0c1b"},
        {"key_low_modulus", "615c67c3022ef00f448a92b249dc3c07"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const CPrivateKeyInfo key = TestKey(c.key);
        std::vector<uint8_t> made;
        int halved = 0, unfit = 0;
        for (uint32_t i = 0; i < 400; ++i) {
            uint8_t digest[kMd5DigestSize];
            const uint32_t seed[2] = {i, i * 2654435761u};
            DigestBuffer(seed, sizeof seed, digest);
            uint8_t block[kSignedBlockSize];
            BuildSignedBlock(digest, key.creation, key.expiry, 1700000000u + i, block);
            CBigNumber1024 signature;
            const Result rc = RwSign(&key, block, kSignedBlockSize, &signature);
            unfit += rc == kRwSignUnfit;
            if (rc == S_OK) {
                const uint32_t form = SquareMod8(key.n, signature);
                halved += form == 2 || form == 3;
            }
            uint8_t bytes[4 + kSignatureBytes];
            StoreUint32BE(static_cast<uint32_t>(rc), bytes);
            signature.WriteBytes(bytes + 4);
            made.insert(made.end(), bytes, bytes + sizeof bytes);
        }
        EXPECT_GT(halved, 100);
        if (std::strcmp(c.key, "key_low_modulus") == 0) {
            EXPECT_GT(unfit, 0);
        }
        uint8_t digest[kMd5DigestSize];
        DigestBuffer(made.data(), static_cast<uint32_t>(made.size()), digest);
        char hex[2 * kMd5DigestSize + 1];
        for (int i = 0; i < kMd5DigestSize; ++i) {
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        }
        EXPECT_STREQ(hex, c.digest);
    }
}

// Signing reads the symbols from its roots and turns them into the roots of
// x / 2 with values the key keeps; the earlier form chose by two Jacobi
// symbols first. Both give the same result and signature for every block,
// with the fixture keys and with damaged ones whose primes are not of the
// form signing needs (there the roots cannot tell the symbols).
TEST(RabinWilliams, SigningMatchesTheChoiceByJacobiSymbols) {
    CBigNumber512 two;
    two.SetUint32(2);
    const struct {
        const char* name;
        const char* key;
        int damage;  // 0 none, 1 p + 2, 2 q + 4, 3 p = 1 (mod 4), 4 p even
    } kCases[] = {
        {"key a", "key_a", 0},  {"key b", "key_b", 0}, {"low modulus", "key_low_modulus", 0},
        {"p + 2", "key_a", 1},  {"q + 4", "key_b", 2}, {"p = 1 (mod 4)", "key_a", 3},
        {"p even", "key_a", 4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CPrivateKeyInfo key = TestKey(c.key);
        CBigNumber512 four;
        four.SetUint32(4);
        if (c.damage == 1) {
            key.p.Add(two);
        } else if (c.damage == 2) {
            key.q.Add(four);
        } else if (c.damage == 3) {
            key.p.Add(two);
            key.p.Add(two);
            key.p.Add(two);
        } else if (c.damage == 4) {
            key.p.Add(CBigNumber512(two));
            key.p.Words()[0] ^= 1;
        }
        int signedCount = 0, failed = 0;
        for (uint32_t i = 0; i < 60; ++i) {
            uint8_t digest[kMd5DigestSize];
            DigestBuffer(&i, sizeof i, digest);
            uint8_t block[kSignedBlockSize];
            BuildSignedBlock(digest, key.creation, key.expiry, i, block);
            CBigNumber1024 made, bySymbols;
            made.SetUint32(7);
            const Result rc = RwSign(&key, block, kSignedBlockSize, &made);
            EXPECT_EQ(rc, detail::RwSignBySymbols(&key, block, kSignedBlockSize, &bySymbols));
            EXPECT_EQ(made.Compare(bySymbols), 0) << i;
            signedCount += rc == S_OK;
            failed += rc != S_OK;
            if (rc != S_OK) {
                EXPECT_TRUE(made.IsZero());
            }
        }
        if (c.damage == 0) {
            EXPECT_GT(signedCount, 25);
        } else {
            EXPECT_EQ(signedCount, 0);
            EXPECT_GT(failed, 0);
        }
    }
}

// The key's signing values belong to its primes: a key whose primes change,
// by assignment or in place, signs as a fresh key with those primes; a copy
// starts without them, a key that signed once has not made them, and wiping
// the key clears them.
TEST(RabinWilliams, SigningValuesFollowTheKeysPrimes) {
    const CPrivateKeyInfo a = TestKey("key_a");
    const CPrivateKeyInfo b = TestKey("key_b");
    auto signatures = [](const CPrivateKeyInfo& key) {
        std::vector<uint8_t> out;
        for (uint32_t time = 0; time < 12; ++time) {
            CBigNumber1024 signature;
            EXPECT_EQ(SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), time,
                                &signature),
                      0);
            uint8_t bytes[kSignatureBytes];
            signature.WriteBytes(bytes);
            out.insert(out.end(), bytes, bytes + sizeof bytes);
        }
        return out;
    };
    const std::vector<uint8_t> ofA = signatures(a), ofB = signatures(b);
    EXPECT_TRUE(a.signing.Held());

    CPrivateKeyInfo key = a;
    EXPECT_FALSE(key.signing.Held());
    CBigNumber1024 once;
    ASSERT_EQ(SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), 0, &once), 0);
    EXPECT_FALSE(key.signing.Held());
    EXPECT_EQ(signatures(key), ofA);
    EXPECT_TRUE(key.signing.Held());
    // In place: every field of b, the values still made from a's primes.
    key.p = b.p;
    key.q = b.q;
    key.c1 = b.c1;
    key.c2 = b.c2;
    key.n = b.n;
    key.creation = b.creation;
    key.expiry = b.expiry;
    EXPECT_EQ(signatures(key), ofB);
    key = a;
    EXPECT_FALSE(key.signing.Held());
    EXPECT_EQ(signatures(key), ofA);
    key.Wipe();
    EXPECT_FALSE(key.signing.Held());
}

// One key signing from several threads at once: the first of them makes the
// key's values, and every signature is the one a key of its own gives.
TEST(RabinWilliams, OneKeySignsFromSeveralThreadsAtOnce) {
    const CPrivateKeyInfo alone = TestKey("key_b");
    auto sign = [](const CPrivateKeyInfo& key, uint32_t time) {
        CBigNumber1024 signature;
        EXPECT_EQ(
            SignBlock(&key, kData.data(), static_cast<uint32_t>(kData.size()), time, &signature),
            0);
        return signature;
    };
    const CPrivateKeyInfo shared = TestKey("key_b");
    sign(shared, 0);  // so that the threads make the values
    std::vector<CBigNumber1024> made(4 * 16);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < 16; ++i) {
                made[t * 16 + i] = sign(shared, t * 16 + i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(shared.signing.Held());
    for (uint32_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].Compare(sign(alone, i)), 0) << i;
    }
}

}  // namespace
}  // namespace vantrel
