/*
 * Moves the trusted keys between the deployment settings and a TrustAnchors value. Reading starts
 * from default anchors and fills in just the settings whose size fits, so a bad one leaves its
 * default and reports nothing. Writing goes through the same fixed key layout, which both
 * directions must keep in step.
 */
#include "security/messages/TrustAnchors.h"

#include "foundation/settings/Deployment.h"
#include "security/messages/ElementCursor.h"

namespace vantrel {
namespace {

constexpr std::string_view kRootPublicKeys = "RootPublicKeys";
constexpr std::string_view kServiceKey = "ServiceKey";
constexpr std::string_view kRefusedCertificateKeyId = "RefusedCertificateKeyId";

}  // namespace

// Bytes 0 to 127 hold the modulus, 128 to 131 the creation and 132 to 135 the expiry, 136 in all.
std::vector<uint8_t> StorePublicKey(const CPublicKeyInfo& key) {
    std::vector<uint8_t> bytes(kStoredPublicKeySize);
    key.modulus.WriteBytes(bytes.data());
    PutUint32BE(bytes.data() + 128, key.creation);
    PutUint32BE(bytes.data() + 132, key.expiry);
    return bytes;
}

bool LoadStoredPublicKey(const uint8_t* bytes, size_t size, CPublicKeyInfo& key) {
    // Cleared before the checks, so refused input leaves no earlier key in the caller's object.
    key = CPublicKeyInfo();
    if (bytes == nullptr || size != kStoredPublicKeySize) {
        return false;
    }
    key.modulus.FromBytes(bytes);
    key.creation = GetUint32BE(bytes + 128);
    key.expiry = GetUint32BE(bytes + 132);
    (void)ComputeKeyId(&key);
    return true;
}

TrustAnchors ReadTrustAnchors() {
    TrustAnchors anchors;
    // All four keys or none: the value must be 4 * 136 = 544 bytes, and key 2, for example, starts
    // at byte 272.
    if (auto roots = ReadDeploymentBinary(kRootPublicKeys);
        roots && roots->size() == 4 * kStoredPublicKeySize) {
        for (size_t k = 0; k < 4; ++k) {
            LoadStoredPublicKey(roots->data() + k * kStoredPublicKeySize, kStoredPublicKeySize,
                                anchors.rootPublicKeys[k]);
        }
    }
    if (auto service = ReadDeploymentBinary(kServiceKey)) {
        LoadStoredPublicKey(service->data(), service->size(), anchors.serviceKey);
    }
    if (auto refused = ReadDeploymentBinary(kRefusedCertificateKeyId);
        refused && refused->size() == 16) {
        CBigNumber128 id;
        id.FromBytes(refused->data());
        anchors.refusedCertificateKeyId = id;
    }
    return anchors;
}

bool WriteTrustAnchors(const TrustAnchors& anchors) {
    std::vector<uint8_t> roots;
    for (const auto& key : anchors.rootPublicKeys) {
        auto bytes = StorePublicKey(key);
        roots.insert(roots.end(), bytes.begin(), bytes.end());
    }
    bool ok = WriteDeploymentBinary(kRootPublicKeys, roots);
    // The write stands left of && so that it runs even after an earlier one failed.
    ok = WriteDeploymentBinary(kServiceKey, StorePublicKey(anchors.serviceKey)) && ok;
    if (anchors.refusedCertificateKeyId) {
        std::vector<uint8_t> id(16);
        anchors.refusedCertificateKeyId->WriteBytes(id.data());
        ok = WriteDeploymentBinary(kRefusedCertificateKeyId, id) && ok;
    }
    return ok;
}

}  // namespace vantrel
