// The two key pairs of test_keys.txt (made by make_test_keys.py).
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "security/crypto/KeyInfo.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::test {

// A big-endian hexadecimal integer into the number's words.
inline void LoadHex(const std::string& hex, CBigNumber& number) {
    number.SetZero();
    uint32_t word = 0;
    int bits = 0;
    uint32_t index = 0;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        const char c = *it;
        const uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        word |= digit << bits;
        bits += 4;
        if (bits == 32) {
            number.Words()[index++] = word;
            word = 0;
            bits = 0;
        }
    }
    if (bits > 0) {
        number.Words()[index] = word;
    }
}

// Key pair "A" or "B".
inline CPrivateKeyInfo TestPrivateKey(const std::string& name) {
    std::ifstream in(SourceDir() / "tests" / "security" / "envelope" / "test_keys.txt");
    std::map<std::string, std::string> values;
    std::string label, hex;
    while (in >> label >> hex) {
        values[label] = hex;
    }
    CPrivateKeyInfo key;
    LoadHex(values[name + ".p"], key.p);
    LoadHex(values[name + ".q"], key.q);
    LoadHex(values[name + ".c1"], key.c1);
    LoadHex(values[name + ".c2"], key.c2);
    LoadHex(values[name + ".n"], key.n);
    key.creation = 1700000000;
    key.expiry = 2000000000;
    return key;
}

inline CPublicKeyInfo TestPublicKey(const std::string& name) {
    CPublicKeyInfo key;
    key.modulus = TestPrivateKey(name).n;
    key.creation = 1700000000;
    key.expiry = 2000000000;
    ComputeKeyId(&key);
    return key;
}

inline std::string ModulusHex(const CPublicKeyInfo& key) {
    uint8_t bytes[128];
    key.modulus.WriteBytes(bytes);
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace vantrel::test
