// The one change this program makes to a key file: recording the signature
// status the signature server reported, and installing a waiting replacement
// key file (".rep") when the old key is retired.
//
// The key file is never rewritten in place and never deleted: the new file is
// written beside it, synced, read back and checked, and only then renamed
// over the old one. An interruption at any point leaves the old file or the
// new one under the key file's name, both complete.
#pragma once

#include <functional>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/codec/SignatureStatus.h"
#include "security/crypto/BigNumber.h"

namespace vantrel {

// Where UpdateContactKeyStatus keeps the files it takes out of use (a
// replacement that is no longer wanted, the key file a replacement took over
// from, a backup left by an older rewrite), beside the key files.
inline constexpr std::string_view kSupersededKeyFolder = "superseded";

// Records newStatus for the key keyId of the key file of addressHash.
// 0 (also when the status is already stored); E_KEY_READ (no key file, or it
// does not read); E_FILE_DIGEST_BAD (the key file is damaged, or the
// replacement does not pass the checks of an imported key file or belongs
// to another owner: nothing is changed); E_KEY_ID_MISMATCH (another key is stored);
// E_KEY_WRITE (the new file could not be written, checked or renamed; the
// key file is as it was).
Result UpdateContactKeyStatus(const CBigNumber128& addressHash, const CBigNumber128& keyId,
                              const CSignatureStatus& newStatus);

// Test seam: the points of a rewrite, and what a hook makes of them.
enum class KeyFileRewriteStep {
    kTempCreated,
    kRecordsWritten,
    kBodyWritten,
    kTrailerWritten,
    kSynced,
    kVerified,
    kRenamed,
    kReplacementLinkedAside,
    kReplacementInstalled,
};
// The hook is asked before each step's action.
enum class RewriteHookAction {
    kContinue,
    kFail,  // the action fails, as the file system could make it
    kStop,  // the call ends right after the action, as a crash would: nothing is cleaned up
};
using KeyFileRewriteHook = std::function<RewriteHookAction(KeyFileRewriteStep)>;
// Installs the hook (an empty one removes it) and returns the previous one.
KeyFileRewriteHook SetKeyFileRewriteHook(KeyFileRewriteHook hook);

}  // namespace vantrel
