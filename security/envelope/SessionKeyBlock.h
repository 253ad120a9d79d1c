// The session key of an envelope and the Rabin block that carries it.
//
// Envelopes we write carry the 24-byte session key K in a randomised block:
//   R = 94 random bytes
//   H = the first 8 bytes of MD5(0x48 || K || R)
//   G = MD5(0x47 || 0x00 || R) || MD5(0x47 || 0x01 || R)          (32 bytes)
//   X = ((K || H) ^ G) || R                                        (126 bytes)
// x = X read as a big-endian integer (so x < 2^1008 <= n), and the Rabin
// block is x^2 mod n in the byte form (32 words, least significant first,
// each most significant byte first). The reader takes, of the four square
// roots, the one below 2^1008 whose H checks.
//
// Older envelopes carry a 64-byte session-key block twice, so the Rabin
// plaintext is block * (2^512 + 1); anyone holding the public key can take
// that block back out with an integer square root. They are still opened
// (the root whose two halves agree), never written.
#pragma once

#include <cstdint>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"
#include "security/envelope/StreamFormat.h"

namespace vantrel {

// A fresh session key: each byte the low byte of a random-pool word.
void MakeSessionKey(uint8_t key[kTripleDesKeySize]);

// True for a modulus the randomised block fits below: odd and at least 2^1008.
bool IsUsableEnvelopeModulus(const CBigNumber& modulus);

// x of the randomised block for `key` and the 94 bytes `seed`.
void EncodeSessionKeyBlock(const uint8_t key[kTripleDesKeySize],
                           const uint8_t seed[kKeyBlockSeedSize], CBigNumber1024& x);
// The key of a candidate root: true when it is below 2^1008 and its H checks.
bool DecodeSessionKeyBlock(const CBigNumber1024& root, uint8_t key[kTripleDesKeySize]);

// The 128-byte Rabin block carrying `key` in a randomised block for
// `modulus`. E_SIG_VERIFY_FAILED for a modulus that cannot carry it (missing,
// even or below 2^1008); nothing is written then.
Result SealSessionKey(const CBigNumber1024& modulus, const uint8_t key[kTripleDesKeySize],
                      uint8_t rabinBlock[kRabinBlockSize]);

// Recovers the session key from a Rabin block: the randomised block when
// `randomised`, else the doubled block. False (key zeroed) when the private
// key does not open it.
bool OpenSessionKey(const CPrivateKeyInfo& privateKey, const uint8_t rabinBlock[kRabinBlockSize],
                    bool randomised, uint8_t key[kTripleDesKeySize]);

}  // namespace vantrel
