// The committed key fixtures of the crypto tests (data/key_*.txt, made by
// tools/make_test_keys.cpp with the key generator).
#pragma once

#include <string>

#include "security/crypto/KeyInfo.h"

namespace vantrel::test {

// "key_a", "key_b" (generator keys) or "key_low_modulus" (n below 2^1023).
// Fails the current test when the fixture does not load.
CPrivateKeyInfo LoadKeyFixture(const std::string& name);
std::string KeyFixturePath(const std::string& name);

}  // namespace vantrel::test
