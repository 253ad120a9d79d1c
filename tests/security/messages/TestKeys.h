// The committed test key pairs (data/test_keys.txt, made by make_keys.py).
#pragma once

#include <string>

#include "security/crypto/KeyInfo.h"

namespace vantrel::test {

// The key pair of that name: "root1".."root4", "server", "server2", "sender",
// "other". Throws for an unknown name.
CPrivateKeyInfo TestKey(const std::string& name);

}  // namespace vantrel::test
