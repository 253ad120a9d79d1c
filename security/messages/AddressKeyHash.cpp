/*
 * Packs the key's fields and the address into one buffer and digests it in a single call, so the
 * hash changes with either.
 */
#include "security/messages/AddressKeyHash.h"

#include <vector>

#include "security/crypto/Md5.h"
#include "security/messages/ElementCursor.h"

namespace vantrel {

Result ComputeEntryKeyHash(const CPublicKeyInfo& key, std::string_view address,
                           CBigNumber128& out) {
    if (key.modulus.IsZero()) {
        return E_NO_KEY;
    }
    // An 11-character address gives 148 bytes: modulus at 0, address at 128, NUL at 139, creation
    // at 140, expiry at 144.
    std::vector<uint8_t> input(128 + address.size() + 1 + 8);
    key.modulus.WriteBytes(input.data());
    std::copy(address.begin(), address.end(), input.begin() + 128);
    input[128 + address.size()] = 0;
    PutUint32BE(input.data() + 128 + address.size() + 1, key.creation);
    PutUint32BE(input.data() + 128 + address.size() + 5, key.expiry);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(static_cast<uint32_t>(input.size()), input.data(), digest);
    return out.FromBytes(digest);
}

}  // namespace vantrel
