// Identifiers of the key store and their text forms.
//
// Key ids, address hashes and address-bound key hashes are 16-byte MD5
// values held in a CBigNumber128 (byte form = the digest). File names and the
// screen show them as 26 base-32 characters.
#pragma once

#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

struct CPublicKeyInfo;

inline constexpr size_t kIdTextLength = 26;
inline constexpr size_t kFingerprintLength = 32;

// The address-bound key hash: MD5 of the modulus (byte form), the address as
// given with its NUL, creation and expiry (u32 big-endian). E_NO_KEY when the
// modulus is zero.
Result ComputeAddressKeyHash(const CPublicKeyInfo& key, std::string_view address,
                             CBigNumber128& out);
// The address-bound key hash of the address as a token (trimmed and
// lower-cased, as the address hash sees it): how the service exchanges bind
// a key to an address, so that "Ann@x.com" and "ann@x.com" name one key.
Result ComputeAddressTokenKeyHash(const CPublicKeyInfo& key, std::string_view address,
                                  CBigNumber128& out);

// MD5 of the text (without a NUL). 0.
Result ComputeTextDigest(std::string_view text, CBigNumber128& out);

// The 26-character base-32 text: bytes 0-7 and 8-15 of the byte form as two
// little-endian 64-bit values, each written from its lowest five bits up in
// the alphabet 0-9, A-Z without I, O, V and W. 0.
Result IdToText(const CBigNumber128& id, std::string& out);

// The key path of an address hash: the data folder, "/EM_" and the text of
// the hash; the folder alone for a zero hash (and an empty folder when it is
// not known). Callers append ".qky", ".qid", ".qsm". 0.
Result BuildKeyFilePath(const CBigNumber128& addressHash, std::string& out);

// True when the data folder of the key store is known. Writers check it
// first: without it a key path would name the root folder.
bool KeyStoreFolderKnown();

// The key path of an address: BuildKeyFilePath of ComputeAddressHash.
std::string KeyPathOfAddress(std::string_view address);

// The id text in seven dashed groups (4, 4, 4, 4, 4, 4, 2): 32 characters.
Result FormatKeyFingerprint(const CBigNumber128& id, std::string& out);

}  // namespace vantrel
