// Rabin-Williams key records and the identifiers made from them.
//
// Every public-key operation of the program works over a 1024-bit modulus
// n = p * q with p = 3 (mod 8) and q = 7 (mod 8) (so n = 5 (mod 8)), both
// primes of 512 bits with the top bit set. Keys come from key files, from the
// signature server and from the deployment's root keys; this program never
// makes one.
//
// Identifiers are MD5 digests held in a CBigNumber128 whose byte form is the
// digest:
//  - key id: MD5 of the modulus (byte form, 128 bytes), creation and expiry
//    (u32 big-endian each);
//  - address hash: MD5 of the address with surrounding white space removed
//    and lower-cased.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

// A public key. A zero modulus stands for a missing key.
struct CPublicKeyInfo {
    CBigNumber1024 modulus;
    uint32_t creation = 0;  // seconds since 1970-01-01 UTC
    uint32_t expiry = 0;    // same unit
    CBigNumber128 keyId;    // ComputeKeyId of the three fields above
};

// What signing works out once for a key rather than for every block: the
// values (2^-1)^((p+1)/4) mod p and (2^-1)^((q+1)/4) mod q, with the primes
// they were made from (a key whose primes change makes them again). Making
// them costs about one signature, so they are made only for a key that signs
// more than once. As secret as the key and owned by it: wiped when the key is
// wiped or ends. A copy of a key starts without them. Safe to use from several
// threads at once.
class CSigningValues {
public:
    CSigningValues() = default;
    CSigningValues(const CSigningValues&) {}
    CSigningValues& operator=(const CSigningValues& other);
    ~CSigningValues() { Wipe(); }

    void Wipe();
    // Whether values are held (for any primes).
    bool Held() const;
    // Whether signing with p and q should use the values: they are held for
    // these primes, or these primes signed before. False (and noted) the first
    // time.
    bool Wanted(const CBigNumber512& p, const CBigNumber512& q);
    // The values for p and q into hp and hq, made first when none are held
    // for these primes. The ModExpPair result.
    Result Get(const CBigNumber512& p, const CBigNumber512& q, CBigNumber512* hp,
               CBigNumber512* hq);

private:
    bool For(const CBigNumber512& p, const CBigNumber512& q) const;

    mutable std::mutex mutex_;
    bool seen_ = false;  // p_ and q_ are the primes last asked for
    bool held_ = false;  // hp_ and hq_ belong to them
    CBigNumber512 p_, q_, hp_, hq_;
};

// A private key. Wiped when it ends; Wipe() clears it earlier.
struct CPrivateKeyInfo {
    CBigNumber512 p;    // p = 3 (mod 8)
    CBigNumber512 q;    // q = 7 (mod 8)
    CBigNumber1024 c1;  // q * (q^-1 mod p)
    CBigNumber1024 c2;  // p * (p^-1 mod q)
    CBigNumber1024 n;   // p * q
    uint32_t creation = 0;
    uint32_t expiry = 0;
    // Two further values of the key file's private block: kept, not used.
    uint32_t extra1 = 0;
    uint32_t extra2 = 0;
    // Made by signing; not part of the key's value.
    mutable CSigningValues signing;

    CPrivateKeyInfo() = default;
    CPrivateKeyInfo(const CPrivateKeyInfo&) = default;
    CPrivateKeyInfo& operator=(const CPrivateKeyInfo&) = default;
    ~CPrivateKeyInfo() { Wipe(); }

    void Wipe();
    // The public half: modulus, times and key id.
    CPublicKeyInfo PublicKey() const;
};

// Sets the key's id from its modulus and times. E_NO_KEY for a null key.
Result ComputeKeyId(CPublicKeyInfo* key);
// ComputeKeyId, then the id copied out.
Result GetKeyId(CPublicKeyInfo* key, CBigNumber128* out);

// The address as the address hash sees it: white space trimmed at both ends,
// lower-cased (UTF-8 aware; bytes that are not UTF-8 stay as they are).
std::string NormalizeAddressForHash(std::string_view address);
// MD5 of NormalizeAddressForHash(address). 0.
Result ComputeAddressHash(std::string_view address, CBigNumber128* out);

// Bytes hashed for a key id: modulus, creation, expiry.
inline constexpr int kKeyIdInputSize = 136;

}  // namespace vantrel
