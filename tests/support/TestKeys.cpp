/*
 * Turns a key's name into a file path below the source tree and reads the key from it;
 * TestPublicKey goes through TestKey, so a failed read throws from both.
 */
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
    return TestKey(name).PublicKey();
}

}  // namespace vantrel::test
