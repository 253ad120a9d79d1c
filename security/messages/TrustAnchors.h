// The keys the program trusts the signature service through, taken from the
// deployment settings (HKLM "SOFTWARE\Orvek\Vantrel\1.0\Deployment"):
//   "RootPublicKeys"          REG_BINARY, 4 x 136 bytes
//   "ServiceKey"              REG_BINARY, 136 bytes
//   "RefusedCertificateKeyId" REG_BINARY, 16 bytes (key id, byte form)
// A key is stored as its modulus (128 bytes, byte form), then creation and
// expiry (u32 big-endian each). A value that is missing or of the wrong size
// gives empty keys (a zero modulus: no signature verifies with them) and no
// refused key id.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

inline constexpr size_t kStoredPublicKeySize = 136;

struct TrustAnchors {
    std::array<CPublicKeyInfo, 4> rootPublicKeys;
    CPublicKeyInfo serviceKey;
    std::optional<CBigNumber128> refusedCertificateKeyId;
};

// Reads the three settings; key ids are computed.
TrustAnchors ReadTrustAnchors();

// Writes them (for provisioning a deployment and for tests). True on success.
bool WriteTrustAnchors(const TrustAnchors& anchors);

// The stored form of one key, and back (false for a wrong size).
std::vector<uint8_t> StorePublicKey(const CPublicKeyInfo& key);
bool LoadStoredPublicKey(const uint8_t* bytes, size_t size, CPublicKeyInfo& key);

}  // namespace vantrel
