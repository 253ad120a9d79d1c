#include "security/crypto/RabinWilliams.h"

#include <cstring>
#include <ctime>

#include "security/crypto/ByteOrder.h"
#include "security/crypto/Iso9796.h"
#include "security/crypto/Md5.h"

namespace vantrel {
namespace {

void Wipe(CBigNumber& number) {
    volatile uint32_t* words = number.Words();
    for (uint32_t i = 0; i < CBigNumber::kMaxWords; ++i) {
        words[i] = 0;
    }
}

// rootP = c^((p+1)/4) mod p and rootQ = c^((q+1)/4) mod q, side by side,
// with residueP = c mod p and residueQ = c mod q.
Result HalfRoots(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber& c,
                 CBigNumber1024* residueP, CBigNumber1024* residueQ, CBigNumber512* rootP,
                 CBigNumber512* rootQ) {
    CBigNumber1024 one;
    one.SetUint32(1);
    CBigNumber1024 exponentP(p), exponentQ(q);
    exponentP.Add(one);
    exponentP.ShiftRight(2);
    exponentQ.Add(one);
    exponentQ.ShiftRight(2);
    *residueP = c;
    *residueQ = c;
    residueP->Mod(p);
    residueQ->Mod(q);
    const Result rc = ModExpPair(*rootP, p, *residueP, exponentP, *rootQ, q, *residueQ, exponentQ);
    Wipe(exponentP);
    Wipe(exponentQ);
    return rc;
}

// a = c1 * rootP mod n and b = c2 * rootQ mod n.
Result Recombine(const CBigNumber1024& c1, const CBigNumber1024& c2, const CBigNumber1024& n,
                 const CBigNumber512& rootP, const CBigNumber512& rootQ, CBigNumber1024* a,
                 CBigNumber1024* b) {
    Result rc = a->ModMul(n, c1, rootP);
    if (rc == S_OK) {
        rc = b->ModMul(n, c2, rootQ);
    }
    return rc;
}

// a = c1 * (c^((p+1)/4) mod p) mod n and b = c2 * (c^((q+1)/4) mod q) mod n:
// the two CRT halves of a square root of c (or of -c when c is a non-residue
// modulo both primes).
Result CrtHalves(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                 const CBigNumber1024& c2, const CBigNumber1024& n, const CBigNumber& c,
                 CBigNumber1024* a, CBigNumber1024* b) {
    CBigNumber1024 residueP, residueQ;
    CBigNumber512 rootP, rootQ;
    Result rc = HalfRoots(p, q, c, &residueP, &residueQ, &rootP, &rootQ);
    if (rc == S_OK) {
        rc = Recombine(c1, c2, n, rootP, rootQ, a, b);
    }
    Wipe(residueP);
    Wipe(residueQ);
    Wipe(rootP);
    Wipe(rootQ);
    return rc;
}

// The symbol (c/p) read from root = c^((p+1)/4) mod p, for the residue
// c mod p: for a prime p = 3 (mod 4), root^2 = c * c^((p-1)/2) = (c/p) * c
// (Euler's criterion). 1 or -1; 0 when p divides c; 2 when root^2 is neither
// c nor -c, which no prime of that form gives.
int SymbolFromRoot(const CBigNumber512& p, const CBigNumber1024& residue,
                   const CBigNumber512& root) {
    if (residue.IsZero()) {
        return 0;
    }
    int symbol = 2;
    CBigNumber1024 square;
    if (square.ModMul(p, root, root) == S_OK) {
        if (square == residue) {
            symbol = 1;
        } else {
            CBigNumber1024 negated(p);
            negated.Subtract(residue);
            symbol = square == negated ? -1 : 2;
            Wipe(negated);
        }
    }
    Wipe(square);
    return symbol;
}

// Chooses x or x / 2 by the Jacobi symbol (x/n), as RwSign does, and makes
// its root: 0 with *s, kRwSignUnfit, or a failure of the arithmetic.
Result SignRootBySymbols(const CPrivateKeyInfo& key, CBigNumber1024& x, CBigNumber1024* s) {
    const int j = JacobiSymbol(x, key.q) * JacobiSymbol(x, key.p);
    if (j == 0) {
        return kRwSignUnfit;
    }
    if (j < 0) {
        x.Halve();
    }
    // A modulus below the representative would sign x mod n, which never
    // verifies.
    if (x.Compare(key.n) >= 0) {
        return kRwSignUnfit;
    }
    return RwSignRoot(key.p, key.q, key.c1, key.c2, key.n, x, s);
}

// The same root with the symbols read from the exponentiation itself: the
// roots of x are made first, and when x / 2 is the one to sign they are
// turned into its roots with the key's roots of 1/2 ((x/2)^e = x^e (2^-1)^e).
// The first signature of a key, which would pay for making those values, and
// whatever the roots do not tell the symbols of (primes of another form) go
// by the symbols, so every key signs as by the symbols.
Result SignRoot(const CPrivateKeyInfo& key, CBigNumber1024& x, CBigNumber1024* s) {
    if (key.p.IsZero() || key.q.IsZero() || (key.p.Words()[0] & 1) == 0 ||
        (key.q.Words()[0] & 1) == 0 || !key.signing.Wanted(key.p, key.q)) {
        return SignRootBySymbols(key, x, s);
    }
    CBigNumber1024 residueP, residueQ;
    CBigNumber512 rootP, rootQ;
    Result rc = HalfRoots(key.p, key.q, x, &residueP, &residueQ, &rootP, &rootQ);
    const int symbolP = rc == S_OK ? SymbolFromRoot(key.p, residueP, rootP) : 2;
    const int symbolQ = rc == S_OK ? SymbolFromRoot(key.q, residueQ, rootQ) : 2;
    Wipe(residueP);
    Wipe(residueQ);
    if (symbolP == 2 || symbolQ == 2) {
        Wipe(rootP);
        Wipe(rootQ);
        return SignRootBySymbols(key, x, s);
    }
    const int j = symbolP * symbolQ;
    if (j == 0) {
        rc = kRwSignUnfit;
    } else {
        if (j < 0) {
            x.Halve();
        }
        if (x.Compare(key.n) >= 0) {
            rc = kRwSignUnfit;
        } else if (j < 0) {
            CBigNumber512 halfP, halfQ;
            rc = key.signing.Get(key.p, key.q, &halfP, &halfQ);
            if (rc == S_OK) {
                rc = rootP.ModMul(key.p, rootP, halfP);
            }
            if (rc == S_OK) {
                rc = rootQ.ModMul(key.q, rootQ, halfQ);
            }
            Wipe(halfP);
            Wipe(halfQ);
        }
    }
    if (rc == S_OK) {
        CBigNumber1024 a, b;
        rc = Recombine(key.c1, key.c2, key.n, rootP, rootQ, &a, &b);
        if (rc == S_OK) {
            s->SetSumMod(key.n, a, b);
        }
        Wipe(a);
        Wipe(b);
    }
    Wipe(rootP);
    Wipe(rootQ);
    return rc;
}

// n - x, formed as the negation of the wrapped x - n.
CBigNumber1024 Complement(const CBigNumber1024& n, const CBigNumber1024& x) {
    CBigNumber1024 r(x);
    r.Subtract(n);
    r.Negate();
    return r;
}

}  // namespace

uint32_t CurrentTime32() {
    return static_cast<uint32_t>(std::time(nullptr));
}

Result RabinEncrypt(const CBigNumber1024& n, const CBigNumber& m, uint32_t out[32]) {
    CBigNumber1024 c;
    Result rc = c.ModMul(n, m, m);
    if (rc != S_OK) {
        return rc;
    }
    std::memcpy(out, c.Words(), 32 * sizeof(uint32_t));
    return S_OK;
}

Result RabinSquareRoots(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                        const CBigNumber1024& c2, const CBigNumber1024& n, const CBigNumber& c,
                        CBigNumber1024 roots[4]) {
    for (int i = 0; i < 4; ++i) {
        roots[i].SetZero();
    }
    CBigNumber1024 a, b;
    Result rc = CrtHalves(p, q, c1, c2, n, c, &a, &b);
    if (rc == S_OK) {
        roots[0].SetSumMod(n, a, b);
        roots[1] = Complement(n, roots[0]);
        roots[2].SetDifferenceMod(n, a, b);
        roots[3] = Complement(n, roots[2]);
    }
    Wipe(a);
    Wipe(b);
    return rc;
}

Result RabinDecrypt(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                    const CBigNumber1024& c2, const CBigNumber1024& n, const uint32_t cipher[32],
                    uint8_t plain[128]) {
    std::memset(plain, 0, 128);
    CBigNumber1024 c;
    std::memcpy(c.Words(), cipher, 32 * sizeof(uint32_t));
    CBigNumber1024 roots[4];
    Result rc = RabinSquareRoots(p, q, c1, c2, n, c, roots);
    if (rc == S_OK) {
        rc = -1;
        for (const CBigNumber1024& root : roots) {
            if (std::memcmp(root.Words(), root.Words() + 16, 16 * sizeof(uint32_t)) == 0) {
                root.WriteBytes(plain);
                rc = S_OK;
                break;
            }
        }
    }
    for (CBigNumber1024& root : roots) {
        Wipe(root);
    }
    return rc;
}

Result RwSignRoot(const CBigNumber512& p, const CBigNumber512& q, const CBigNumber1024& c1,
                  const CBigNumber1024& c2, const CBigNumber1024& n, const CBigNumber& x,
                  CBigNumber1024* root) {
    CBigNumber1024 a, b;
    Result rc = CrtHalves(p, q, c1, c2, n, x, &a, &b);
    if (rc == S_OK) {
        root->SetSumMod(n, a, b);
    }
    Wipe(a);
    Wipe(b);
    return rc;
}

namespace {

Result Sign(const CPrivateKeyInfo* key, const uint8_t* block, int byteLength,
            CBigNumber1024* signature, bool bySymbols) {
    if (key == nullptr || signature == nullptr) {
        return E_NO_KEY;
    }
    signature->SetZero();
    uint8_t representative[kSignatureBytes] = {};
    Result rc = Iso9796Encode(byteLength * 8, block, kRwKeySize, representative);
    if (rc != S_OK) {
        return rc;
    }
    CBigNumber1024 x;
    x.LoadWords(representative);
    CBigNumber1024 s;
    rc = bySymbols ? SignRootBySymbols(*key, x, &s) : SignRoot(*key, x, &s);
    Wipe(x);
    if (rc != S_OK) {
        Wipe(s);
        return rc;
    }
    // Nothing leaves that does not verify.
    int bits = 0;
    uint8_t recovered[kRwMaxMessageBytes] = {};
    if (RwRecover(key->n, s, &bits, recovered) != S_OK || bits != byteLength * 8 ||
        std::memcmp(recovered, block, static_cast<size_t>(byteLength)) != 0) {
        Wipe(s);
        return E_SIG_VERIFY_FAILED;
    }
    *signature = s;
    Wipe(s);
    return S_OK;
}

}  // namespace

Result RwSign(const CPrivateKeyInfo* key, const uint8_t* block, int byteLength,
              CBigNumber1024* signature) {
    return Sign(key, block, byteLength, signature, false);
}

namespace detail {

Result RwSignBySymbols(const CPrivateKeyInfo* key, const uint8_t* block, int byteLength,
                       CBigNumber1024* signature) {
    return Sign(key, block, byteLength, signature, true);
}

}  // namespace detail

Result RwRecover(const CBigNumber1024& n, const CBigNumber1024& signature, int* messageBits,
                 uint8_t* message) {
    CBigNumber1024 v;
    Result rc = v.ModMul(n, signature, signature);
    if (rc != S_OK) {
        return kRwBadSquare;
    }
    CBigNumber1024 f;
    switch (v.Words()[0] & 7) {
        case 6:
            f = v;
            break;
        case 3:
            f = v;
            f.Double();
            break;
        case 7:
            f = Complement(n, v);
            break;
        case 2:
            f = Complement(n, v);
            f.Double();
            break;
        default:
            return kRwBadSquare;
    }
    uint8_t representative[kSignatureBytes];
    f.StoreWords(representative);
    return Iso9796Recover(messageBits, message, kRwKeySize, representative);
}

void BuildSignedBlock(const uint8_t digest[16], uint32_t creation, uint32_t expiry, uint32_t time,
                      uint8_t block[kSignedBlockSize]) {
    std::memcpy(block, digest, kMd5DigestSize);
    StoreUint32BE(creation, block + 16);
    StoreUint32BE(expiry, block + 20);
    StoreUint32BE(time, block + 24);
    StoreUint32BE(0, block + 28);
}

Result SignBlock(const CPrivateKeyInfo* key, const void* data, uint32_t length, uint32_t time,
                 CBigNumber1024* signature) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(data, length, digest);
    uint8_t block[kSignedBlockSize];
    BuildSignedBlock(digest, key->creation, key->expiry, time, block);
    return RwSign(key, block, kSignedBlockSize, signature);
}

Result VerifyBlockSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                            const CBigNumber1024& signature, const void* data, uint32_t length,
                            uint32_t* signingTime) {
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(data, length, digest);
    return VerifyDigestSignature(n, keyDates, signature, digest, signingTime);
}

Result VerifyDigestSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                             const CBigNumber1024& signature, const uint8_t digest[16],
                             uint32_t* signingTime) {
    int bits = 0;
    uint8_t message[kRwMaxMessageBytes] = {};
    if (RwRecover(n, signature, &bits, message) != S_OK) {
        return kVerifyRecoveryFailed;
    }
    if (bits != kSignedBlockSize * 8) {
        return kVerifyNotSignedBlock;
    }
    if (std::memcmp(message, digest, kMd5DigestSize) != 0) {
        return kVerifyDigestDiffers;
    }
    if (LoadUint32BE(message + 16) != keyDates[0] || LoadUint32BE(message + 20) != keyDates[1]) {
        return kVerifyKeyDatesDiffer;
    }
    if (signingTime != nullptr) {
        *signingTime = LoadUint32BE(message + 24);
    }
    if (keyDates[1] < CurrentTime32()) {
        return E_KEY_EXPIRED;
    }
    return S_OK;
}

Result VerifyBufferSignature(const void* data, uint32_t length, const CBigNumber1024* signature,
                             const CPublicKeyInfo* key) {
    if (key == nullptr || signature == nullptr || key->modulus.IsZero()) {
        return E_SIG_VERIFY_FAILED;
    }
    const uint32_t dates[2] = {key->creation, key->expiry};
    uint32_t signingTime = 0;
    return VerifyBlockSignature(key->modulus, dates, *signature, data, length, &signingTime) == S_OK
               ? S_OK
               : E_SIG_VERIFY_FAILED;
}

Result SignBufferWithKey(const CPrivateKeyInfo* key, const void* data, uint32_t length,
                         CBigNumber1024* signature) {
    return SignBlock(key, data, length, CurrentTime32(), signature);
}

Result SignBufferWithKeyId(uint8_t* buffer, uint32_t length, CBigNumber1024* signature,
                           const CPrivateKeyInfo* key, const CBigNumber128* keyId) {
    if (buffer == nullptr || length < 16) {
        return E_KEY_ID_SLOT_USED;
    }
    uint8_t* slot = buffer + length - 16;
    for (int i = 0; i < 16; ++i) {
        if (slot[i] != 0) {
            return E_KEY_ID_SLOT_USED;
        }
    }
    if (keyId == nullptr) {
        return E_NO_KEY;
    }
    keyId->WriteBytes(slot);
    Result rc = SignBufferWithKey(key, buffer, length, signature);
    if (rc != S_OK) {
        std::memset(slot, 0, 16);
    }
    return rc;
}

}  // namespace vantrel
