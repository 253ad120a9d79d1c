// Fresh configuration, data and temporary folders for a benchmark program,
// set up as the program's library start would (the revocation list's place
// included), so that a run never touches the user's own.
#pragma once

#include <stdlib.h>

#include <string>

#include "security/crypto/CryptoLibrary.h"

namespace vantrel::bench {

inline void UseFreshFolders() {
    std::string pattern = "/tmp/vantrel-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("TMPDIR", pattern.c_str(), 1);
    SetRevocationListPath(pattern + "/Revocation.lis");
}

}  // namespace vantrel::bench
