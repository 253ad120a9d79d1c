// Opening a file envelope with the key of the identity it is addressed to.
#include <cstdio>
#include <memory>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/FileEnvelope.h"
#include "security/envelope/StreamFormat.h"
#include "security/keystore/KeyFile.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result OpenSealedFileWithOwnKey(const std::string& sealed, const std::string& out) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(sealed.c_str(), "rbe"));
    if (!file) {
        return E_KEY_READ;
    }
    uint8_t header[kFileEnvelopeVersionOffset];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        return E_ENVELOPE_READ;
    }
    file.reset();
    const uint32_t high = LoadUint32BE(header);
    const uint32_t kind = LoadUint32BE(header + 4);
    if (high != kMagicHigh || kind < kEnvelopeKindFirst || kind > kEnvelopeKindLast) {
        return E_KEY_NOT_OURS;
    }
    CBigNumber128 keyId, addressHash;
    keyId.FromBytes(header + kFileEnvelopeIdsOffset);
    addressHash.FromBytes(header + kFileEnvelopeIdsOffset + kKeyIdSize);
    // A zero hash names no key file: its path would be the data folder's own.
    if (addressHash.IsZero()) {
        return E_KEY_NOT_ON_MACHINE;
    }
    std::string keyPath;
    BuildKeyFilePath(addressHash, keyPath);
    CPrivateKeyInfo key;
    Result result = LoadOwnPrivateKey(keyPath + kKeyFileExtension, key, keyId);
    if (result != 0) {
        return result;
    }
    return OpenSealedFile(&key, sealed, out);
}

}  // namespace vantrel
