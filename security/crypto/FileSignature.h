// Files with an appended signature, and the signed-file trailer.
//
// A file with an appended signature is the file's bytes followed by the
// 128-byte signature (byte form) over the signed block whose digest is the MD5
// of every byte before it.
//
// The signed-file trailer, appended to whatever the file holds (the protected
// content), ends the file:
//   -(L + 276)  L    embedded data
//   -276      128    signer's modulus, byte form
//   -148        4    signer key creation, u32 big-endian
//   -144        4    signer key expiry, u32 big-endian
//   -140        4    L + 276, u32 big-endian
//   -136        8    magic B7 F7 0D 8B A2 A9 33 BB
//   -128      128    signature of everything before it
//
// The signed file is never changed by reading or verifying it; writers that
// fail leave the file at the length it had.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

// The trailer's magic as its pair of words {low, high}.
inline constexpr uint32_t kSignedFileMagicLow = 0xA2A933BB;
inline constexpr uint32_t kSignedFileMagicHigh = 0xB7F70D8B;
// Trailer bytes after the embedded data, signature included.
inline constexpr uint32_t kSignedFileTrailerSize = 276;

// Appends the signature of the whole file with the key's dates and `time`.
// 0; E_KEY_READ when the file cannot be read or opened for appending;
// E_KEY_WRITE when the signature was not appended whole; the RwSign result.
Result SignFile(const CPrivateKeyInfo* key, const std::string& path, uint32_t time);

// Verifies a file that ends in the trailer, in place: 0 with the signing
// time; E_FILE_SEEK (the file does not open, or its trailer length runs past
// its start); E_KEY_READ (no signature, or a read failed);
// E_FILE_SIGNATURE_BAD; E_KEY_EXPIRED (good signature, key expired, signing
// time set). A file with only an appended signature may fail the trailer
// length check.
Result VerifyFileSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                           const std::string& path, uint32_t* signingTime);
// The same on a file already open for reading (read at offsets, its position
// untouched).
Result VerifyFileSignature(const CBigNumber1024& n, const uint32_t keyDates[2], int fd,
                           uint32_t* signingTime);

// Appends the embedded data, the trailer and the signature (current time).
// 0; E_KEY_READ (not opened); E_KEY_WRITE; the SignFile result;
// ERROR_INVALID_PARAMETER when the data is too long for the trailer's length.
Result WriteSignedFileWithKey(const CPrivateKeyInfo* key, const std::string& path, const void* data,
                              uint32_t length);

// The embedded data. 0; E_SIG_VERIFY_FAILED (magic missing, or no memory);
// E_KEY_READ (not opened, read failed, or a length the file cannot hold).
Result ReadSignedFilePayload(const std::string& path, std::vector<uint8_t>* data);
// The same on a file already open for reading; E_KEY_READ, before anything is
// allocated, for embedded data longer than `maxLength`.
Result ReadSignedFilePayload(int fd, std::vector<uint8_t>* data, size_t maxLength);

// The signer's modulus and times, with the key id computed. 0;
// E_SIG_VERIFY_FAILED (magic missing); E_KEY_READ. *out is reset first.
Result ReadSignerPublicKey(const std::string& path, CPublicKeyInfo* out);

// The ReadSignerPublicKey result; the key id (zero when unread) is copied out
// in every case.
Result GetSignerKeyId(const std::string& path, CBigNumber128* out);

}  // namespace vantrel
