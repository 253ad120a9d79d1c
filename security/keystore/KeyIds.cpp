/*
 * Derives the identifiers that name keys and key files. Addresses and public keys are hashed with
 * MD5 to 128-bit ids, IdToText turns an id into text, and BuildKeyFilePath puts that text into a
 * path without an extension, which callers append. The hash input and the alphabet decide file
 * names, so changing either would make existing files unreachable.
 */
#include "security/keystore/KeyIds.h"

#include <array>
#include <cstring>
#include <vector>

#include "foundation/settings/SettingsStore.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/KeyInfo.h"
#include "security/crypto/Md5.h"
#include "security/keystore/KeyFileFormat.h"

namespace vantrel {
namespace {

// Digits and capitals without I, O, V and W: 32 symbols, one for each 5-bit value, and the
// terminating zero.
constexpr char kBase32Alphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUXYZ";
static_assert(sizeof kBase32Alphabet == 33);

uint64_t LoadUint64LE(const uint8_t* in) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

}  // namespace

// Hashes modulus, address, a zero byte and both dates in big-endian form. The address is taken
// byte for byte; ComputeAddressTokenKeyHash normalizes it first.
Result ComputeAddressKeyHash(const CPublicKeyInfo& key, std::string_view address,
                             CBigNumber128& out) {
    if (key.modulus.IsZero()) {
        return E_NO_KEY;
    }
    uint8_t modulus[kModulusSize];
    key.modulus.WriteBytes(modulus);
    uint8_t dates[8];
    StoreUint32BE(key.creation, dates);
    StoreUint32BE(key.expiry, dates + 4);
    const uint8_t nul = 0;

    Md5Context context;
    Md5Init(context);
    Md5Update(context, modulus, sizeof modulus);
    Md5Update(context, reinterpret_cast<const uint8_t*>(address.data()),
              static_cast<uint32_t>(address.size()));
    Md5Update(context, &nul, 1);
    Md5Update(context, dates, sizeof dates);
    uint8_t digest[kMd5DigestSize];
    Md5Final(digest, context);
    return out.FromBytes(digest);
}

Result ComputeAddressTokenKeyHash(const CPublicKeyInfo& key, std::string_view address,
                                  CBigNumber128& out) {
    return ComputeAddressKeyHash(key, NormalizeAddressForHash(address), out);
}

Result ComputeTextDigest(std::string_view text, CBigNumber128& out) {
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(text.data(), static_cast<uint32_t>(text.size()), digest);
    return out.FromBytes(digest);
}

Result IdToText(const CBigNumber128& id, std::string& out) {
    uint8_t bytes[kKeyIdSize];
    id.WriteBytes(bytes);
    out.clear();
    out.reserve(kIdTextLength);
    for (int half = 0; half < 2; ++half) {
        uint64_t value = LoadUint64LE(bytes + 8 * half);
        // Thirteen characters of 5 bits hold 65 bits, enough for a 64-bit half, lowest bits first.
        // The value 33 gives "11" and eleven zeros.
        for (int i = 0; i < 13; ++i) {
            out += kBase32Alphabet[value & 31];
            value >>= 5;
        }
    }
    return 0;
}

// Returns 0 even without a data folder; KeyStoreFolderKnown tells that case. A zero hash yields
// the folder alone.
Result BuildKeyFilePath(const CBigNumber128& addressHash, std::string& out) {
    std::string folder;
    if (GetDataFolder(folder) != 0) {
        folder.clear();
    }
    if (addressHash.IsZero()) {
        out = folder;
        return 0;
    }
    std::string text;
    IdToText(addressHash, text);
    out = folder + "/" + kKeyFilePrefix + text;
    return 0;
}

bool KeyStoreFolderKnown() {
    std::string folder;
    return GetDataFolder(folder) == 0 && !folder.empty();
}

std::string KeyPathOfAddress(std::string_view address) {
    CBigNumber128 hash;
    ComputeAddressHash(address, &hash);
    std::string path;
    BuildKeyFilePath(hash, path);
    return path;
}

Result FormatKeyFingerprint(const CBigNumber128& id, std::string& out) {
    std::string text;
    Result result = IdToText(id, text);
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        // The 26 characters become six groups of four and one of two, 32 characters with the
        // hyphens.
        if (i > 0 && i % 4 == 0) {
            out += '-';
        }
        out += text[i];
    }
    return result;
}

}  // namespace vantrel
