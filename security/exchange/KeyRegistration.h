// Registration of a public key with the signature server of the deployment
// (POST "/register"), as the signature manager does for every key it makes
// or renews. The form carries the address, the stored form of the key in
// hex, the new key's signature of the registration text (proof that the
// sender holds the key) and, when the address already holds a key, the
// signature of the same text by that key. The text carries the time of the
// registration, so that a captured form is refused once its time is past.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

// The text both signatures cover: the address token, the key and the time
// of the registration (seconds since 1970).
std::string RegistrationText(std::string_view address, std::string_view keyHex, uint32_t time);

// The form that registers `key` for `address` at `time`; `previous` is the
// key it replaces (null for a first key). 0, or the signing's failure.
Result BuildRegistrationForm(std::string_view address, const CPrivateKeyInfo& key,
                             const CPrivateKeyInfo* previous, uint32_t time, std::string& form);

// Bytes as lower-case hex, and back (false for an odd length or a
// character that is not a hex digit).
std::string HexText(std::span<const uint8_t> bytes);
bool ParseHexText(std::string_view text, std::vector<uint8_t>& out);

// The stored form of a public key (TrustAnchors.h) in lower-case hex.
std::string PublicKeyHex(const CPublicKeyInfo& key);

// Registers `key` for `address`; `previous` is the key it replaces (null for
// a first key). 0; E_HTTP_* when the service cannot be reached; E_FAIL when
// it refused, with its reason in *refusal.
Result RegisterPublicKey(std::string_view address, const CPrivateKeyInfo& key,
                         const CPrivateKeyInfo* previous, std::string* refusal);

}  // namespace vantrel
