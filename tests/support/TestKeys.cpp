#include "tests/support/TestKeys.h"

#include <stdexcept>

#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyText.h"

namespace vantrel::test {

std::string TestKeyPath(const std::string& name) {
    return (SourceDir() / "tests/support/keys" / (name + ".txt")).string();
}

CPrivateKeyInfo TestKey(const std::string& name) {
    CPrivateKeyInfo key;
    if (ReadPrivateKeyTextFile(TestKeyPath(name), &key) != 0) {
        throw std::runtime_error("no test key " + name);
    }
    return key;
}

CPublicKeyInfo TestPublicKey(const std::string& name) {
    const CPrivateKeyInfo pair = TestKey(name);
    CPublicKeyInfo key;
    key.modulus = pair.n;
    key.creation = pair.creation;
    key.expiry = pair.expiry;
    ComputeKeyId(&key);
    return key;
}

}  // namespace vantrel::test
