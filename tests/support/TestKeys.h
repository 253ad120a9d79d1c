// The committed test key pairs: one file per key in tests/support/keys/, in
// the key text format (tools/keygen/KeyText.h), made once by
// tests/support/tools/make_test_keys.cpp with the key generator and committed
// so runs are fast and repeatable. Every test that needs a fixed key pair
// takes it from here.
//
//   key_a, key_b            generator keys
//   key_low_modulus         a key whose modulus is below 2^1023
//   root1..root4, server, server2, sender, other
//                           the trust and service fixtures' keys
//   envelope_a, envelope_b  the envelope tests' keys
//   store_0..store_2        the key-store tests' keys
#pragma once

#include <string>

#include "security/crypto/KeyInfo.h"

namespace vantrel::test {

std::string TestKeyPath(const std::string& name);
// The key pair of that name, with its creation and expiry. Throws for a key
// that is not there or does not read.
CPrivateKeyInfo TestKey(const std::string& name);
// Its public half, with the key id computed.
CPublicKeyInfo TestPublicKey(const std::string& name);

}  // namespace vantrel::test
