/*
 * Checks key generation from the finished pair down to its parts: the shape of a generated key, a
 * signature made and verified with it, the primality test, the assembly of a key from given
 * primes, and the search for the next prime. The small cases use numbers that can be worked out by
 * hand, while the generated ones check properties, since their values differ from run to run.
 */
#include <gtest/gtest.h>

#include <string>

#include "security/crypto/RabinWilliams.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/keygen/KeyText.h"

namespace vantrel {
namespace {

CBigNumber Hex(uint32_t width, const std::string& hex) {
    CBigNumber n(width);
    EXPECT_TRUE(ParseHexNumber(hex, &n)) << hex;
    return n;
}

TEST(KeyGenerator, KeyPairHasTheShapeSigningNeeds) {
    CPrivateKeyInfo key;
    ASSERT_EQ(GenerateKeyPair(1000, 2000000000, &key), 0);
    EXPECT_EQ(key.creation, 1000u);
    EXPECT_EQ(key.expiry, 2000000000u);
    // With p = 3 and q = 7 (mod 8), n is 21 = 5 (mod 8), which is checked below.
    EXPECT_EQ(key.p.Words()[0] & 7, 3u);
    EXPECT_EQ(key.q.Words()[0] & 7, 7u);
    // Word 15 is the top word of a 512-bit number. With its two top bits set a prime is at least
    // 0.75 * 2^512, so n is at least 0.5625 * 2^1024 and has the full 1024 bits.
    EXPECT_EQ(key.p.Words()[15] >> 30, 3u);
    EXPECT_EQ(key.q.Words()[15] >> 30, 3u);
    EXPECT_EQ(key.n.BitLength(), 1024u);
    EXPECT_EQ(key.n.Words()[0] & 7, 5u);
    // c1 = 1 (mod p), 0 (mod q); c2 the other way round.
    CBigNumber1024 r;
    r = key.c1;
    r.Mod(key.p);
    EXPECT_EQ(FormatHexNumber(r), "1");
    r = key.c1;
    r.Mod(key.q);
    EXPECT_TRUE(r.IsZero());
    r = key.c2;
    r.Mod(key.q);
    EXPECT_EQ(FormatHexNumber(r), "1");

    CBigNumber1024 signature;
    ASSERT_EQ(SignBlock(&key, "abc", 3, 55, &signature), 0);
    const uint32_t dates[2] = {key.creation, key.expiry};
    uint32_t time = 0;
    EXPECT_EQ(VerifyBlockSignature(key.n, dates, signature, "abc", 3, &time), 0);

    CPrivateKeyInfo second;
    ASSERT_EQ(GenerateKeyPair(1000, 2000000000, &second), 0);
    EXPECT_NE(second.n.Compare(key.n), 0);
}

TEST(KeyGenerator, FailingRandomSourceFails) {
    CPrivateKeyInfo key;
    EXPECT_EQ(GenerateKeyPair(1, 2, &key, [](uint8_t*, size_t) { return false; }), E_FAIL);
    // A failed generation leaves the caller's modulus at zero.
    EXPECT_TRUE(key.n.IsZero());
}

TEST(KeyGenerator, PrimalityOfKnownNumbers) {
    struct Case {
        const char* hex;
        bool prime;
    };
    const Case cases[] = {
        {"2", true},
        {"3", true},
        {"4", false},
        {"7cf", true},                               // 1999, the largest trial divisor
        {"7d1", false},                              // 2001 = 3 * 23 * 29
        {"3d37e9", false},                           // 2003^2
        {"231", false},                              // 561, a Carmichael number
        {"c97b1", false},                            // 825265, a Carmichael number
        {"bfa17dc7", false},                         // 3215031751, strong pseudoprime to 2, 3, 5, 7
        {"1ffffffffffffffffffffff", true},           // 2^89 - 1
        {"7fffffffffffffffffffffffffffffff", true},  // 2^127 - 1
        {"7ffffffffffffffffffffffffffffffd", false},  // 2^127 - 3, a multiple of 5
        {"ffffffffffffffffffffffffffffff61", true},   // 2^128 - 159
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsProbablePrime(Hex(512, c.hex), kMillerRabinRounds, SystemRandomBytes), c.prime)
            << c.hex;
    }
    // A product of two 512-bit primes.
    CBigNumber1024 n =
        Hex(1024,
            "d79e7e661ed021eb93a4f03e8a35f8eeb2d46b8249bf8357dcaafe2fde6700cd5edd11267e9a439695947c"
            "703940a0f42de2f740fd76d97274f947bfb09f8f268a1456cb996ec7193b7cc6fb4dc1d76325e5a987c9e4"
            "5f662d0b99885c74b080074e30823e44f62a73d4d9d0c0b6a3d19f9b62c244bb6d8ee9642ac586f6dded");
    // Both factors are far above the trial divisors, so the Miller-Rabin rounds have to find this
    // one composite.
    EXPECT_FALSE(IsProbablePrime(n, 8, SystemRandomBytes));
}

TEST(KeyGenerator, BuildPrivateKeyChecksThePrimes) {
    CPrivateKeyInfo key;
    CBigNumber512 p, q;
    p.SetUint32(11);  // 3 (mod 8)
    q.SetUint32(23);  // 7 (mod 8)
    ASSERT_EQ(BuildPrivateKey(p, q, 5, 6, &key), 0);
    EXPECT_EQ(FormatHexNumber(key.n), "fd");   // 253
    EXPECT_EQ(FormatHexNumber(key.c1), "17");  // 23 * (23^-1 mod 11 = 1)
    EXPECT_EQ(FormatHexNumber(key.c2), "e7");  // 11 * (11^-1 mod 23 = 21) = 231
    // Swapped, 23 = 7 (mod 8) stands where 3 is needed; with p twice, 11 = 3 (mod 8) stands where
    // 7 is needed.
    EXPECT_EQ(BuildPrivateKey(q, p, 5, 6, &key), E_INVALIDARG);
    EXPECT_EQ(BuildPrivateKey(p, p, 5, 6, &key), E_INVALIDARG);
}

TEST(KeyGenerator, NextPrimeKeepsTheResidue) {
    CBigNumber512 candidate;
    candidate.SetUint32(1000);
    ASSERT_EQ(NextPrime(&candidate, 7, SystemRandomBytes), 0);
    // 1000 is 0 (mod 8), so the first number tried is 1007 = 19 * 53, and steps of 8 keep the
    // residue.
    EXPECT_EQ(FormatHexNumber(candidate), "407");  // 1031: 1007, 1015 and 1023 are not prime
    EXPECT_EQ(NextPrime(&candidate, 4, SystemRandomBytes), E_INVALIDARG);
    CBigNumber512 top;
    ParseHexNumber(std::string(128, 'f'), &top);  // no prime 3 (mod 8) above it
    // The start is 2^512 - 1, so the search runs out of width and has to fail instead of wrapping
    // round to small numbers.
    EXPECT_EQ(NextPrime(&top, 3, SystemRandomBytes), E_FAIL);
}

}  // namespace
}  // namespace vantrel
