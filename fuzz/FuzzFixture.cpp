/*
 * Builds the folders and key material the fuzz targets work with, and gives them small file
 * helpers. PrepareFixture has to run first: it stores the root and redirects the environment
 * before it asks for the profile folder and writes the trust roots and the key file. The path
 * helpers then work from the stored root, which a later call replaces.
 */
#include "fuzz/FuzzFixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyFileWriter.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/PassPhraseKey.h"
#include "tests/support/TestKeys.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel::fuzz {
namespace {

// Empty until PrepareFixture runs; InputPath would then give the relative path work/input.
std::filesystem::path g_root;

struct Keys {
    CPrivateKeyInfo own = test::TestKey("other");
    CPrivateKeyInfo signer = test::TestKey("sender");
    CPrivateKeyInfo server = test::TestKey("server");
    std::array<CPrivateKeyInfo, 4> roots = {test::TestKey("root1"), test::TestKey("root2"),
                                            test::TestKey("root3"), test::TestKey("root4")};
};

const Keys& TheKeys() {
    // Built on first use and kept until the process ends, so the references handed out by OwnKey,
    // RootKey and the others stay valid.
    static const Keys keys;
    return keys;
}

bool SetFolder(const char* variable, const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code decides, because create_directories also returns false for a folder that is
    // already there. The 1 makes setenv replace an inherited value.
    return !ec && setenv(variable, folder.c_str(), 1) == 0;
}

bool WriteOwnKeyFile() {
    uint8_t passKey[kPassPhraseKeySize];
    DeriveKeyFromPassPhrase(kOwnPassPhrase, passKey);
    KeyFileContent content;
    content.address = kOwnAddress;
    content.status = 1;
    content.statusTime = OwnKey().creation;
    content.record1305 = {0, 0, 0, 1};
    std::vector<uint8_t> entry;
    if (MakePrivateEntry(OwnKey(), passKey, entry) != 0) {
        return false;
    }
    content.entries.push_back(entry);
    content.publicKey = OwnKey().PublicKey();
    std::vector<uint8_t> bytes;
    // Nothing is written to disk unless the whole file could be built in memory.
    return BuildKeyFile(content, OwnKey(), bytes) == 0 &&
           WriteKeyFileBytes(KeyPathOfAddress(kOwnAddress) + kKeyFileExtension, bytes) == 0;
}

}  // namespace

const uint8_t kStreamKey[24] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93,
                                0x23, 0x84, 0x62, 0x64, 0x33, 0x83, 0x27, 0x95,
                                0x02, 0x88, 0x41, 0x97, 0x16, 0x93, 0x99, 0x37};

bool PrepareFixture(const std::filesystem::path& root) {
    g_root = root;
    if (!SetFolder("HOME", root / "home") || !SetFolder("XDG_CONFIG_HOME", root / "config") ||
        !SetFolder("XDG_DATA_HOME", root / "data") || !SetFolder("TMPDIR", root / "tmp")) {
        return false;
    }
    std::error_code ec;
    // A false return alone may just mean that the folder exists; together with an error code it is
    // a failure.
    if (!std::filesystem::create_directories(root / "work", ec) && ec) {
        return false;
    }
    const std::filesystem::path data = platform::ProfileFolder(1);
    if (data.empty()) {
        return false;
    }
    SetRevocationListPath((data / "Revocation.lis").string());
    return minter::InstallTrustRoots(TheKeys().roots, ServerKey().PublicKey()) && WriteOwnKeyFile();
}

const std::filesystem::path& FixtureRoot() {
    return g_root;
}

const CPrivateKeyInfo& OwnKey() {
    return TheKeys().own;
}
const CPrivateKeyInfo& SignerKey() {
    return TheKeys().signer;
}
const CPrivateKeyInfo& ServerKey() {
    return TheKeys().server;
}
const CPrivateKeyInfo& RootKey(int index) {
    // at() throws std::out_of_range for an index outside 0 to 3; a negative one becomes a huge
    // size_t and is caught the same way.
    return TheKeys().roots.at(static_cast<size_t>(index));
}

std::string InputPath() {
    return (g_root / "work" / "input").string();
}

std::string OutputPath() {
    return (g_root / "work" / "output").string();
}

bool WriteWholeFile(const std::string& path, std::span<const uint8_t> data) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The steps run left to right and stop at the first failure; the result of fd.reset() counts
    // towards success too.
    return fd && platform::WriteExact(fd.get(), data.data(), data.size()) && fd.reset();
}

bool PathExists(const std::string& path) {
    // access follows symbolic links, so a link whose target is gone counts as missing.
    return ::access(path.c_str(), F_OK) == 0;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // An empty result therefore means either an empty file or one that could not be opened.
        return bytes;
    }
    uint8_t chunk[65536];
    ssize_t got;
    while ((got = platform::ReadSome(fd.get(), chunk, sizeof chunk)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

// The results of unlink are ignored, so a run that wrote only one of the two files can call this
// as well.
void RemoveWorkFiles() {
    ::unlink(InputPath().c_str());
    ::unlink(OutputPath().c_str());
}

}  // namespace vantrel::fuzz
