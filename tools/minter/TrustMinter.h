// Makes the trust material of a test deployment with real signatures: the
// four root keys installed as deployment settings, a server certificate
// signed by the roots, send authorisations signed by the server's key, and
// signed packages that embed them. Used by the tests and by the services
// stand-in; never by the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel::minter {

struct CertificateTerms {
    std::vector<CPublicKeyInfo> serverKeys;  // the first signs authorisations; at most 4
    uint32_t validFrom = 0;
    uint32_t validTo = 0;
    uint16_t storedValue = 0;
    std::optional<std::vector<uint8_t>> revocations;  // N x 20 bytes
    uint16_t tag = 10000;                             // the tag the element starts with
};

struct RecipientTerms {
    std::string address;
    CPublicKeyInfo key;  // may be empty
    int status = 1;
    // Used instead of the hash of `address` when set (a service that knows
    // only the hash it was asked for).
    std::optional<CBigNumber128> addressHash = std::nullopt;
};

// A sender entry given as its three values.
struct SenderEntryValues {
    CBigNumber128 addressHash;
    CBigNumber128 keyId;
    CBigNumber128 addressKeyHash;
};

struct AuthorizationTerms {
    uint32_t time = 0;
    uint16_t milliseconds = 0;
    CBigNumber128 contentHash;
    std::string senderAddress;
    CPublicKeyInfo senderKey;
    // Used instead of the entry made from senderAddress and senderKey when set.
    std::optional<SenderEntryValues> senderEntry;
    int senderStatus = 1;
    uint32_t secondTime = 0;
    std::vector<RecipientTerms> recipients;
    std::vector<uint8_t> certificate;  // a whole 10000 element
};

struct MintedAuthorization {
    std::vector<uint8_t> element;  // the whole 10020 element
    CBigNumber1024 signature;      // the server's, over element + first key id
    // The embedded data of a package: the element, then the signature in byte form.
    std::vector<uint8_t> EmbeddedData() const;
};

// Four fresh root key pairs (the same validity for all).
Result MintRootKeys(uint32_t creation, uint32_t expiry, std::array<CPrivateKeyInfo, 4>& roots);

// Writes the public halves of the roots and of the service key as the
// deployment settings, with the refused certificate key id when given.
bool InstallTrustRoots(const std::array<CPrivateKeyInfo, 4>& roots,
                       const CPublicKeyInfo& serviceKey,
                       const std::optional<CBigNumber128>& refusedKeyId = std::nullopt);

// A certificate element signed by the four roots over its signed bytes.
Result MintCertificate(const std::array<CPrivateKeyInfo, 4>& roots, const CertificateTerms& terms,
                       std::vector<uint8_t>& element);

// A send authorisation element and the server's signature over it.
Result MintSendAuthorization(const CPrivateKeyInfo& serverKey, const AuthorizationTerms& terms,
                             MintedAuthorization& out);

// A package at `path`: `content`, then the signed-file trailer with
// `embedded` data, signed by `signer`.
Result MintSignedPackage(const std::string& path, const std::vector<uint8_t>& content,
                         const std::vector<uint8_t>& embedded, const CPrivateKeyInfo& signer);

}  // namespace vantrel::minter
