// Start and stop of the security library.
#pragma once

#include <string>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Seeds the random pool (LoadRandomSeed). Called once at application start.
Result InitCryptoLibrary();
// Saves a fresh seed (SaveRandomSeed). Called at application exit.
Result TermCryptoLibrary();

// The path of "Revocation.lis" in the data folder, set at library start when
// that folder is known, else empty.
std::string RevocationListPath();
void SetRevocationListPath(std::string path);

}  // namespace vantrel
