// The check of a received package against the send authorisation embedded in
// its signed-file trailer.
#pragma once

#include <cstdint>

#include "foundation/ResultCodes.h"

namespace vantrel {

// Copies the signed file to `payloadPath`, cuts the copy to the protected
// content, verifies the file's signature with the signer key of its trailer
// (the signing time goes to *signingTime), then reads the embedded send
// authorisation and its server signature and checks them: the authorisation
// verifies, its time lies strictly within the signer key's validity, the
// protected content's MD5 is its content hash and the signer is its sender.
// 0, or the first failing step's code: E_KEY_NOT_ON_MACHINE (not opened),
// E_KEY_WRITE, E_KEY_READ (trailer missing or its length does not fit the
// file), E_FILE_SEEK, the file signature's codes, E_SIG_VERIFY_FAILED (any
// check of the authorisation). The package is opened once and every step
// reads that one descriptor. The copy is written beside payloadPath and takes
// its name only when every check passed; on failure it is wiped and removed,
// and a file already at payloadPath is left as it was. A payloadPath that is
// the package itself is refused with E_KEY_WRITE. Embedded data longer
// than an authorisation and its signature can be is refused (E_KEY_READ)
// before anything is allocated for it.
Result VerifyAuthorizedFile(const char* signedPath, const char* payloadPath, uint32_t* signingTime);

// VerifyAuthorizedFile without the signing time.
Result VerifySignedFile(const char* signedPath, const char* payloadPath);

// The protected content of a signed file copied to `payloadPath` with no
// check of its signature or authorisation: how a plain message whose check
// failed is still shown, marked as tampered. 0, or E_KEY_NOT_ON_MACHINE,
// E_KEY_WRITE, E_KEY_READ (no trailer that fits the file), E_FILE_SEEK; on
// failure nothing is left at payloadPath.
Result CopySignedContent(const char* signedPath, const char* payloadPath);

}  // namespace vantrel
