// The address-bound key hash that sender and recipient entries carry.
#pragma once

#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

// MD5 of the modulus (byte form), the address as given with its NUL, creation
// and expiry (u32 big-endian). E_NO_KEY when the modulus is zero.
Result ComputeEntryKeyHash(const CPublicKeyInfo& key, std::string_view address,
                           CBigNumber128& out);

}  // namespace vantrel
