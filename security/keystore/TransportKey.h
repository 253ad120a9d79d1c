// The transport key: the one triple-DES key that seals the service exchanges,
// the stored proxy credentials and the SafeHandoff defaults. It is derived
// from the deployment setting "TransportKeyText" (HKLM
// "SOFTWARE\Orvek\Vantrel\1.0\Deployment"); the services must hold the same
// text. Everything sealed with one text opens only with the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/keystore/SymmetricKey.h"

namespace vantrel {

inline constexpr std::string_view kTransportKeyTextSetting = "TransportKeyText";

// The transport-key text of this installation. The only reader of the
// setting; a fresh installation without it gets the installation default.
std::string ReadTransportKeyText();

// The sealing key of the current text (derived again only when the text
// changed).
CSymmetricKey BuiltInTransportKey();

// Seals L bytes into a triple-DES stream of L + 24 bytes rounded up to whole
// blocks. 0 with outLength = the stream length; E_BUFFER_TOO_SMALL with
// outLength = the length needed when it is smaller.
Result EncryptWithTransportKey(const uint8_t* data, uint32_t length, uint8_t* out,
                               uint32_t& outLength);

// Opens such a stream. 0 with outLength = L; E_KEY_READ when length < 24 or
// the stream is wrong (another key included); E_BUFFER_TOO_SMALL with
// outLength = length - 24 when it is smaller; E_DECRYPT_BUFFER.
Result DecryptWithTransportKey(const uint8_t* data, uint32_t length, uint8_t* out,
                               uint32_t& outLength);

}  // namespace vantrel
