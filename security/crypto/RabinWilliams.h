// Rabin encryption of one 1024-bit block and Rabin-Williams signatures with
// message recovery (ISO/IEC 9796-1 redundancy, ks = 1023).
//
// A signature covers a 32-byte signed block:
//   0  16  MD5 of the signed data
//  16   4  signer key creation, u32 big-endian
//  20   4  signer key expiry, u32 big-endian
//  24   4  signing time (seconds since 1970), u32 big-endian
//  28   4  zero
// and is a CBigNumber1024, written in files and records in its byte form.
//
// Signing checks the signature it made before releasing it: a fault in the
// CRT step would otherwise hand out a value that reveals a factor of n.
#pragma once

#include <cstdint>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

inline constexpr int kSignedBlockSize = 32;
inline constexpr int kSignatureBytes = 128;
// The ISO/IEC 9796-1 key size of every signature.
inline constexpr int kRwKeySize = 1023;
// Room RwRecover needs for the recovered message.
inline constexpr int kRwMaxMessageBytes = 64;

// RwRecover: v = s^2 mod n is not of any of the four forms.
inline constexpr Result kRwBadSquare = 10;

// VerifyBlockSignature failures besides E_KEY_EXPIRED.
inline constexpr Result kVerifyRecoveryFailed = -1;
inline constexpr Result kVerifyNotSignedBlock = -2;  // message not 256 bits
inline constexpr Result kVerifyDigestDiffers = -3;
inline constexpr Result kVerifyKeyDatesDiffer = -4;

// RwSign: the block cannot be signed with this key (the representative shares
// a factor with n, or is not below n).
inline constexpr Result kRwSignUnfit = -1;

// out = m^2 mod n as 32 words, least significant first. 0, or
// E_SIG_VERIFY_FAILED when m is wider than 1024 bits.
Result RabinEncrypt(const CBigNumber1024& n, const CBigNumber& m, uint32_t out[32]);

// The four square roots of c (c a square modulo n), in this order:
// x1 = (c1 r_p + c2 r_q) mod n, x2 = n - x1, x3 = (c1 r_p - c2 r_q) mod n,
// x4 = n - x3, with r_p = c^((p+1)/4) mod p and r_q likewise. 0, or the
// ModExp error (roots zero).
Result RabinSquareRoots(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                        const CBigNumber1024& c2, const CBigNumber1024& n, const CBigNumber& c,
                        CBigNumber1024 roots[4]);

// Decrypts one block (32 words, least significant first): the first square
// root whose low 512 bits equal its high 512 bits, in byte form. 0; -1 when
// no root has equal halves, or a ModExp error: plain is then all zero.
Result RabinDecrypt(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                    const CBigNumber1024& c2, const CBigNumber1024& n, const uint32_t cipher[32],
                    uint8_t plain[128]);

// x1 of RabinSquareRoots for x. 0 or the ModExp error.
Result RwSignRoot(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                  const CBigNumber1024& c2, const CBigNumber1024& n, const CBigNumber& x,
                  CBigNumber1024* root);

// Signs `byteLength` bytes (32 for a signed block). 0; kRwSignUnfit;
// E_NO_KEY without a key; the Iso9796Encode error; E_SIG_VERIFY_FAILED when
// the signature made does not verify. The signature is zero on failure.
Result RwSign(const CPrivateKeyInfo* key, const uint8_t* block, int byteLength,
              CBigNumber1024* signature);

namespace detail {
// RwSign with x or x / 2 chosen by two Jacobi symbols before the
// exponentiation, as RwSign did before it read them from the roots: the same
// results for every key and block (the tests compare the two).
Result RwSignBySymbols(const CPrivateKeyInfo* key, const uint8_t* block, int byteLength,
                       CBigNumber1024* signature);
}  // namespace detail

// Recovers the signed message: 0 with the message (room for
// kRwMaxMessageBytes) and its bit length; kRwBadSquare; or an
// Iso9796Recover code 21-26.
Result RwRecover(const CBigNumber1024& n, const CBigNumber1024& signature, int* messageBits,
                 uint8_t* message);

// The signed block of a digest for the key dates and time.
void BuildSignedBlock(const uint8_t digest[16], uint32_t creation, uint32_t expiry, uint32_t time,
                      uint8_t block[kSignedBlockSize]);

// Signs the signed block of `data`. The RwSign result.
Result SignBlock(const CPrivateKeyInfo* key, const void* data, uint32_t length, uint32_t time,
                 CBigNumber1024* signature);

// 0 with the signing time; kVerifyRecoveryFailed, kVerifyNotSignedBlock,
// kVerifyDigestDiffers, kVerifyKeyDatesDiffer; E_KEY_EXPIRED (signing time
// set) when the signature is good but the key's expiry lies before now.
Result VerifyBlockSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                            const CBigNumber1024& signature, const void* data, uint32_t length,
                            uint32_t* signingTime);

// VerifyBlockSignature for data whose MD5 digest is given.
Result VerifyDigestSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                             const CBigNumber1024& signature, const uint8_t digest[16],
                             uint32_t* signingTime);

// 0, or E_SIG_VERIFY_FAILED for a missing or empty key and for any failure
// of VerifyBlockSignature, expiry included.
Result VerifyBufferSignature(const void* data, uint32_t length, const CBigNumber1024* signature,
                             const CPublicKeyInfo* key);

// SignBlock with the current time.
Result SignBufferWithKey(const CPrivateKeyInfo* key, const void* data, uint32_t length,
                         CBigNumber1024* signature);

// Writes the key id (byte form) into the buffer's last 16 bytes and signs the
// whole buffer with the current time. E_KEY_ID_SLOT_USED (nothing written)
// when the buffer is shorter than 16 bytes or those bytes are not all zero;
// when signing fails the slot is zero again.
Result SignBufferWithKeyId(uint8_t* buffer, uint32_t length, CBigNumber1024* signature,
                           const CPrivateKeyInfo* key, const CBigNumber128* keyId);

// The current time as the signed block carries it.
uint32_t CurrentTime32();

}  // namespace vantrel
