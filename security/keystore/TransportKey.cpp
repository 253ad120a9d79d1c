/*
 * Seals and opens buffers with one key derived from the deployment text. Both directions check
 * sizes first, then fetch the key through BuiltInTransportKey, which keeps the last derived key in
 * a mutex-guarded cache, and wipe their local key bytes after use.
 */
#include "security/keystore/TransportKey.h"

#include <mutex>
#include <optional>

#include "foundation/settings/Deployment.h"
#include "security/envelope/StreamFormat.h"
#include "security/envelope/TripleDesStream.h"
#include "security/keystore/PassPhraseKey.h"

namespace vantrel {
namespace {

// Only for an installation whose deployment has not set its own text yet.
constexpr std::string_view kFreshInstallationTransportKeyText =
    "Vantrel transport key of a fresh installation";

struct TransportKeyCache {
    std::mutex lock;
    std::string text;
    std::optional<CSymmetricKey> key;
};

TransportKeyCache& Cache() {
    static TransportKeyCache cache;
    return cache;
}

}  // namespace

std::string ReadTransportKeyText() {
    return ReadDeploymentString(kTransportKeyTextSetting, kFreshInstallationTransportKeyText);
}

CSymmetricKey BuiltInTransportKey() {
    std::string text = ReadTransportKeyText();
    TransportKeyCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    // The text is read on every call, so a changed setting takes effect at the next one. The text
    // is stored after the key: if the derivation throws, the old text stays and the next call
    // derives again.
    if (!cache.key || cache.text != text) {
        cache.key = CSymmetricKey::FromText(text);
        cache.text = std::move(text);
    }
    return *cache.key;
}

Result EncryptWithTransportKey(const uint8_t* data, uint32_t length, uint8_t* out,
                               uint32_t& outLength) {
    const uint64_t needed = TripleDesStreamLength(length);
    if (needed > 0xFFFFFFFFull) {
        return E_BUFFER_TOO_SMALL;
    }
    // A null out asks for the size: 10 bytes need 34, rounded up to 40.
    if (out == nullptr || outLength < needed) {
        outLength = static_cast<uint32_t>(needed);
        return E_BUFFER_TOO_SMALL;
    }
    uint8_t key[kTripleDesKeySize];
    BuiltInTransportKey().KeyBytes(key);
    outLength = static_cast<uint32_t>(EncryptBuffer3Des(key, data, out, length));
    WipeMemory(key, sizeof key);
    return 0;
}

Result DecryptWithTransportKey(const uint8_t* data, uint32_t length, uint8_t* out,
                               uint32_t& outLength) {
    // Must come first, since length - kStreamOverhead below would wrap for a shorter stream.
    if (data == nullptr || length < kStreamOverhead) {
        return E_KEY_READ;
    }
    // The room asked for includes padding: a 40-byte stream needs 16 bytes even when 10 come back.
    if (out == nullptr || outLength < length - kStreamOverhead) {
        outLength = static_cast<uint32_t>(length - kStreamOverhead);
        return E_BUFFER_TOO_SMALL;
    }
    uint8_t key[kTripleDesKeySize];
    BuiltInTransportKey().KeyBytes(key);
    Result result = DecryptBuffer3Des(key, data, length, out, outLength, 0);
    WipeMemory(key, sizeof key);
    // Negative results are errors; others are the opened length.
    if (result < 0) {
        return result;
    }
    outLength = static_cast<uint32_t>(result);
    return 0;
}

}  // namespace vantrel
