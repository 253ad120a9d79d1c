// The certified file: a package encrypted with a message key that only the
// certified-mail service hands to the recipient. All integers u32
// little-endian:
//   version (3) | From length, From | subject length, Public Subject |
//   digest length (16), MD5 of the key's 24 bytes | payload length, payload
// The payload is the package sealed with the key by the file cipher.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

inline constexpr uint32_t kCertifiedFileVersion = 3;
inline constexpr uint32_t kCertifiedDigestLength = 16;

// Seals `package` with `key` into a new recorded temporary file, `out`. 0 or
// E_UNEXPECTED (nothing left behind).
Result WriteCertifiedFileFrom(const std::string& package, const CBigNumber192& key,
                              const std::string& from, const std::string& subject,
                              std::string& out);

// Fields 1 to 4. 0, or E_UNEXPECTED for a file that cannot be read, is not
// version 3, has a length passing the bytes left, or a digest length other
// than 16. The outputs are emptied on failure.
Result ReadCertifiedFileHeader(const std::string& path, std::string* from, std::string* subject,
                               CBigNumber128* digest);

// Where the payload's bytes start (after the payload length), from the file's
// own length fields. 0, or E_FAIL for a file that is not a whole certified
// file of version 3.
Result GetCertifiedPayloadOffset(int* offset, const char* path);

// The MD5 digest of a message key's 24 bytes, as the certified file holds it.
CBigNumber128 CertifiedKeyDigest(const CBigNumber192& key);

}  // namespace vantrel
