/*
 * Draws random 512-bit numbers, searches upwards from them for primes of a wanted residue modulo
 * 8, and combines two such primes into a private key. GenerateKeyPair runs the whole path:
 * GeneratePrime draws a start, NextPrime steps from it, IsProbablePrime judges each step, and
 * BuildPrivateKey derives the modulus and the coefficients. The random source is handed down as a
 * parameter, so the same code runs on the kernel's generator or on one supplied by the caller.
 * Numbers have a fixed width, and the search relies on Add reporting when it leaves that width.
 */
#include "tools/keygen/KeyGenerator.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace vantrel {
namespace {

// The odd primes below 2,000, for trial division.
const std::array<uint32_t, 302>& SmallPrimes() {
    // Built on the first call and then shared. There are 303 primes below 2,000, so without 2 the
    // table is exactly full at 1,999, the bound that the shortcut in IsProbablePrime counts on.
    static const std::array<uint32_t, 302> primes = [] {
        std::array<uint32_t, 302> out{};
        size_t count = 0;
        for (uint32_t c = 3; count < out.size(); c += 2) {
            bool prime = true;
            for (uint32_t d = 3; d * d <= c; d += 2) {
                if (c % d == 0) {
                    prime = false;
                    break;
                }
            }
            if (prime) {
                out[count++] = c;
            }
        }
        return out;
    }();
    return primes;
}

// Long division from the top word down. The remainder stays below the 32-bit divisor, so shifted
// up by 32 it still fits 64 bits. For words {5, 1} and divisor 7, r is first 1, then (2^32 + 5) %
// 7 = 2.
uint32_t ModSmall(const CBigNumber& n, uint32_t divisor) {
    uint64_t r = 0;
    for (uint32_t i = n.WordCount(); i-- > 0;) {
        r = ((r << 32) | n.Words()[i]) % divisor;
    }
    return static_cast<uint32_t>(r);
}

// False when a small prime divides the candidate (other than being it).
bool PassesTrialDivision(const CBigNumber& n) {
    for (uint32_t p : SmallPrimes()) {
        if (ModSmall(n, p) == 0) {
            // The length test comes first because a long multiple of p could also have p as its
            // lowest word; 1,999 itself has 11 bits.
            return n.BitLength() <= 11 && n.Words()[0] == p;
        }
    }
    return true;
}

// A random base in [2, n - 2] for n > 4.
bool RandomBase(const CBigNumber& n, const RandomBytes& random, CBigNumber* base) {
    CBigNumber two(n.Width());
    two.SetUint32(2);
    CBigNumber range(n);  // n - 3: bases 2 + [0, n - 3)
    CBigNumber three(n.Width());
    three.SetUint32(3);
    range.Subtract(three);
    // Up to 64 bits more than n are drawn, which makes the remainders below almost evenly spread.
    // The buffer covers the widest value that the next lines can load.
    std::vector<uint8_t> bytes(n.WordCount() * 4 + 8);
    if (!random(bytes.data(), bytes.size())) {
        return false;
    }
    CBigNumber wide(std::min(n.Width() + 64, CBigNumber::kMaxBits));
    wide.LoadWords(bytes.data());
    wide.Mod(range);
    // The remainder lies in [0, n - 4], so adding 2 gives [2, n - 2]: for n = 101 that is 0 to 97,
    // then 2 to 99.
    base->Assign(wide);
    base->Add(two);
    return true;
}

}  // namespace

bool SystemRandomBytes(uint8_t* out, size_t count) {
    while (count > 0) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, hence the
        // loop. A return of 0 counts as failure, so the loop cannot spin without progress.
        ssize_t n = ::getrandom(out, count, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool IsProbablePrime(const CBigNumber& candidate, int rounds, const RandomBytes& random) {
    const uint32_t bits = candidate.BitLength();
    if (bits <= 2) {
        return bits == 2;  // 2 and 3
    }
    if ((candidate.Words()[0] & 1) == 0) {
        return false;
    }
    if (!PassesTrialDivision(candidate)) {
        return false;
    }
    if (bits <= 21) {
        return true;  // no factor up to 1,999 and below 2^21 < 1,999^2
    }
    // n - 1 = d * 2^s
    CBigNumber one(candidate.Width());
    one.SetUint32(1);
    CBigNumber minusOne(candidate);
    minusOne.Subtract(one);
    CBigNumber d(minusOne);
    uint32_t s = 0;
    // The candidate is odd and above 3, so n - 1 is even and not zero: the scan ends, with s at
    // least 1. For 13, n - 1 = 12 gives s = 2 and d = 3.
    while ((d.Words()[s / 32] & (1u << (s % 32))) == 0) {
        ++s;
    }
    d.ShiftRight(s);

    CBigNumber base(candidate.Width()), x(candidate.Width());
    for (int round = 0; round < rounds; ++round) {
        if (!RandomBase(candidate, random, &base)) {
            return false;
        }
        if (x.ModExp(candidate, base, d) != S_OK) {
            return false;
        }
        if (x == one || x == minusOne) {
            continue;
        }
        // Modulo a prime, 1 has no square roots but 1 and n - 1, so repeated squaring must meet n
        // - 1; a base that never does proves the number composite. For candidates that are 3 or 7
        // modulo 8, s is 1 and the loop does not run.
        bool witness = true;
        for (uint32_t i = 1; i < s; ++i) {
            x.ModMul(candidate, x, x);
            if (x == minusOne) {
                witness = false;
                break;
            }
        }
        if (witness) {
            return false;
        }
    }
    return true;
}

Result NextPrime(CBigNumber512* candidate, uint32_t residueMod8, const RandomBytes& random) {
    if ((residueMod8 & 1) == 0 || residueMod8 > 7) {
        return E_INVALIDARG;
    }
    uint32_t low = candidate->Words()[0];
    // The distance up to the wanted residue, 0 when already there. From low bits 6 to residue 3 it
    // is (3 - 6) & 7 = 5, and 6 + 5 = 11 is 3 modulo 8.
    uint32_t step = (residueMod8 - (low & 7)) & 7;
    CBigNumber512 add;
    add.SetUint32(step);
    if (candidate->Add(add) != S_OK) {
        return E_FAIL;
    }
    CBigNumber512 eight;
    eight.SetUint32(8);
    // Steps of 8 keep the residue just set.
    while (!IsProbablePrime(*candidate, kMillerRabinRounds, random)) {
        if (candidate->Add(eight) != S_OK) {
            return E_FAIL;
        }
    }
    return S_OK;
}

Result GeneratePrime(uint32_t residueMod8, CBigNumber512* prime, const RandomBytes& random) {
    for (;;) {
        uint8_t bytes[64];
        if (!random(bytes, sizeof(bytes))) {
            return E_FAIL;
        }
        prime->LoadWords(bytes);
        // Both primes are then at least 0.75 * 2^512, so their product is at least 0.5625 * 2^1024
        // and fills all 1024 bits. The upward search cannot clear these bits without an overflow.
        prime->Words()[15] |= 0xC0000000u;
        Result rc = NextPrime(prime, residueMod8, random);
        if (rc == S_OK) {
            return S_OK;
        }
        // A bad residue would fail again with any draw, so it is returned at once.
        if (rc != E_FAIL) {
            return rc;
        }
        // Ran past 2^512: draw again.
    }
}

Result BuildPrivateKey(const CBigNumber512& p, const CBigNumber512& q, uint32_t creation,
                       uint32_t expiry, CPrivateKeyInfo* key) {
    // The two residues differ, so this also rules out p equal to q.
    if ((p.Words()[0] & 7) != 3 || (q.Words()[0] & 7) != 7) {
        return E_INVALIDARG;
    }
    CPrivateKeyInfo k;
    k.p = p;
    k.q = q;
    k.creation = creation;
    k.expiry = expiry;
    if (k.n.Multiply(p, q) != S_OK) {
        return E_INVALIDARG;
    }
    // Inverses by Fermat: a^-1 = a^(prime - 2) mod prime.
    CBigNumber512 two;
    two.SetUint32(2);
    // The first pass makes c1, the second c2. With p = 3 and q = 7: 7^1 mod 3 = 1 gives c1 = 7,
    // 3^5 mod 7 = 5 gives c2 = 15, and 7 + 15 = 22 is 1 modulo 21.
    for (int half = 0; half < 2; ++half) {
        const CBigNumber512& prime = half == 0 ? p : q;
        const CBigNumber512& other = half == 0 ? q : p;
        CBigNumber512 exponent(prime), residue(other), inverse;
        exponent.Subtract(two);
        residue.Mod(prime);
        if (inverse.ModExp(prime, residue, exponent) != S_OK) {
            return E_INVALIDARG;
        }
        CBigNumber1024& c = half == 0 ? k.c1 : k.c2;
        if (c.Multiply(other, inverse) != S_OK) {
            return E_FAIL;
        }
    }
    CBigNumber1024 sum, one;
    one.SetUint32(1);
    // Modulo each prime the sum is the other prime times its inverse, so a wrong inverse, as
    // Fermat's formula can give for a composite input, shows up here.
    if (sum.SetSumMod(k.n, k.c1, k.c2) != 0 || sum != one) {
        return E_FAIL;
    }
    *key = k;
    return S_OK;
}

Result GenerateKeyPair(uint32_t creation, uint32_t expiry, CPrivateKeyInfo* key,
                       const RandomBytes& random) {
    CBigNumber512 p, q;
    Result rc = GeneratePrime(3, &p, random);
    if (rc == S_OK) {
        rc = GeneratePrime(7, &q, random);
    }
    if (rc == S_OK) {
        rc = BuildPrivateKey(p, q, creation, expiry, key);
    }
    // Cleared on success and failure alike; a finished key holds its own copies.
    p.SetZero();
    q.SetZero();
    return rc;
}

}  // namespace vantrel
