// The memory envelope: a block in memory sealed for one recipient (service
// requests, the receipt request of certified mail). All integers big-endian.
//
//   0    magic {0x215D5772, 0x43C46FFF}
//   8    content type, u16 (the caller's value)
//   10   version, u16: 257 for the doubled session-key block, 258 and above
//        for the randomised one we write
//   12   record count, u16 (3)
//   14   record 1300: tag, length 16, the recipient key id (byte form)
//   34   record 1301: tag, length 128, the Rabin block
//   166  record 1302: tag, the plaintext length (low 16 bits), then the
//        triple-DES stream of the data
// Total: L + 194, plus 8 - L mod 8 when L is not a multiple of 8.
#pragma once

#include <cstdint>

#include "foundation/ResultCodes.h"
#include "security/crypto/KeyInfo.h"
#include "security/envelope/StreamFormat.h"

namespace vantrel {

// Seals `length` bytes for `key` into out. With a null out, or *outLength
// smaller than needed, answers E_BUFFER_TOO_SMALL with *outLength = the size
// needed and writes nothing (callers ask first, then allocate). 0 with
// *outLength = bytes written; E_SIG_VERIFY_FAILED for a missing key or one
// whose modulus cannot carry the session key; E_INVALIDARG for null data or
// a length whose envelope would not fit 32 bits. `flags` travelled in the
// doubled session-key block only and is not written any more; `version` is
// written as at least 258.
Result SealBufferToKey(const void* data, uint32_t length, uint16_t contentType, int flags,
                       uint8_t* out, uint32_t* outLength, const CPublicKeyInfo* key,
                       uint16_t version);

// Opens a memory envelope of `length` bytes into out, which holds `capacity`
// bytes (-1: as many as the envelope, always enough). The plaintext length
// L; E_NO_KEY for a null key; E_ENVELOPE_READ when length < 18;
// E_KEY_NOT_OURS when the magic is not the plain kind, record 1301 or 1302
// is missing or malformed, or the Rabin block does not open; E_KEY_READ
// when the stream is wrong; E_DECRYPT_BUFFER when out is too small.
Result OpenSealedBuffer(const CPrivateKeyInfo* key, const uint8_t* envelope, uint8_t* out,
                        int length, int capacity = -1);

}  // namespace vantrel
