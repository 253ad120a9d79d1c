// Rabin-Williams key generation for the signature-manager stand-in and the
// tests. The program itself never makes keys.
//
// A key pair: two 512-bit primes with their two top bits set, p = 3 (mod 8)
// and q = 7 (mod 8), each passing 64 Miller-Rabin rounds; n = p * q (so
// n = 5 (mod 8) and n >= 2^1023); c1 = q * (q^-1 mod p), c2 = p * (p^-1 mod q),
// checked c1 + c2 = 1 (mod n). Random numbers come from the kernel
// (getrandom), never from the library's random pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

inline constexpr int kMillerRabinRounds = 64;

// Fills `count` bytes; false when the source fails.
using RandomBytes = std::function<bool(uint8_t* out, size_t count)>;

// The kernel's generator (getrandom, blocking until it is seeded).
bool SystemRandomBytes(uint8_t* out, size_t count);

// Miller-Rabin with `rounds` random bases (after trial division by the small
// primes). False for even numbers and numbers below 2 except 2 itself.
bool IsProbablePrime(const CBigNumber& candidate, int rounds, const RandomBytes& random);

// Moves *candidate to the next probable prime at or above it that is
// `residueMod8` modulo 8 (an odd residue). E_FAIL when the search leaves
// 512 bits or the random source fails.
Result NextPrime(CBigNumber512* candidate, uint32_t residueMod8, const RandomBytes& random);

// A random 512-bit prime with its two top bits set, `residueMod8` modulo 8.
Result GeneratePrime(uint32_t residueMod8, CBigNumber512* prime, const RandomBytes& random);

// The private key of two primes p = 3 (mod 8), q = 7 (mod 8), of at most 512
// bits each: coefficients, modulus, times. E_INVALIDARG for primes of the wrong
// residue (or equal); E_FAIL when the coefficients do not add up to 1 mod n.
Result BuildPrivateKey(const CBigNumber512& p, const CBigNumber512& q, uint32_t creation,
                       uint32_t expiry, CPrivateKeyInfo* key);

// A new key pair. E_FAIL when the random source fails.
Result GenerateKeyPair(uint32_t creation, uint32_t expiry, CPrivateKeyInfo* key,
                       const RandomBytes& random = SystemRandomBytes);

}  // namespace vantrel
