/*
 * Maps a fixture name to its text file in the source tree and reads the private key from it.
 */
#include "tests/security/crypto/KeyFixtures.h"

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyText.h"

namespace vantrel::test {

std::string KeyFixturePath(const std::string& name) {
    return (SourceDir() / "tests/security/crypto/data" / (name + ".txt")).string();
}

CPrivateKeyInfo LoadKeyFixture(const std::string& name) {
    CPrivateKeyInfo key;
    // EXPECT, since ASSERT cannot be used where a value is returned.
    EXPECT_EQ(ReadPrivateKeyTextFile(KeyFixturePath(name), &key), 0) << name;
    return key;
}

}  // namespace vantrel::test
