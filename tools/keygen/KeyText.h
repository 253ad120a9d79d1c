// A private key as text, for test fixtures and the signature-manager
// stand-in's diagnostics: one "name value" line per field, numbers as
// hexadecimal integers (most significant digit first), times in decimal.
// Lines starting with '#' are comments.
//
//   p 0xC3...   q ...   c1 ...   c2 ...   n ...
//   creation 1700000000
//   expiry 4294967295
#pragma once

#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

std::string FormatPrivateKeyText(const CPrivateKeyInfo& key);

// 0, or E_KEY_READ for a missing, repeated or malformed field, or a number
// wider than its field.
Result ParsePrivateKeyText(std::string_view text, CPrivateKeyInfo* key);

// Reads a key text file. E_KEY_READ when it cannot be read or parsed.
Result ReadPrivateKeyTextFile(const std::string& path, CPrivateKeyInfo* key);

// A number as a hexadecimal integer without prefix ("0" for zero), and back
// (an optional "0x" prefix is accepted). ParseHexNumber: false for an empty or
// malformed text or a value wider than the number.
std::string FormatHexNumber(const CBigNumber& number);
bool ParseHexNumber(std::string_view text, CBigNumber* number);

}  // namespace vantrel
