// The envelope tests' key pairs (tests/support/keys: envelope_a, envelope_b)
// and the modulus as the tests print it.
#pragma once

#include <string>

#include "security/crypto/KeyInfo.h"
#include "tests/support/TestKeys.h"

namespace vantrel::test {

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
