// What the fuzz targets find around the input they are given: private
// folders (home, settings, data, temp), the trust roots of a test deployment,
// the revocation list's path, and one identity of our own with its key file,
// so that envelopes addressed to it are opened and identified.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "security/crypto/KeyInfo.h"

namespace vantrel::fuzz {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR at folders under
// `root` (which must exist) and writes the files above. False when something
// could not be made.
bool PrepareFixture(const std::filesystem::path& root);
// The root given last.
const std::filesystem::path& FixtureRoot();

// The identity of our own and its pass phrase.
inline constexpr const char* kOwnAddress = "fuzz@example.org";
inline constexpr const char* kOwnPassPhrase = "fuzzing pass phrase";

// The committed test key pairs: the own identity's key, a package signer,
// the server's key and the four roots.
const CPrivateKeyInfo& OwnKey();
const CPrivateKeyInfo& SignerKey();
const CPrivateKeyInfo& ServerKey();
const CPrivateKeyInfo& RootKey(int index);

// A fixed triple-DES key for the stream targets.
extern const uint8_t kStreamKey[24];

// Paths under the root for a target's input and output files.
std::string InputPath();
std::string OutputPath();

// Writes `data` as the whole file at `path`; false on failure.
bool WriteWholeFile(const std::string& path, std::span<const uint8_t> data);
bool PathExists(const std::string& path);
// Reads a whole file (empty when it cannot be read).
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// Removes the input and output files.
void RemoveWorkFiles();

}  // namespace vantrel::fuzz
