// The pass-phrase prompt: the label with the identity's address and the
// password edit that every window asking for the user's pass phrase shows.
//
// The controls are made inside the caller's window and kept process-wide (one
// prompt at a time; a new one replaces the old), so the key store reads the
// typed pass phrase without the caller handing it over. User-interface thread
// only: workers use the key derived from the last pass phrase read, which
// stays cached until ForgetPassPhrase (security/keystore/PassPhraseSource.h).
#pragma once

#include <string>

#include "foundation/Rect.h"
#include "foundation/ResultCodes.h"

class QWidget;
class QLabel;
class QLineEdit;

namespace vantrel {

inline constexpr int kPassPhraseEditId = 1013;
inline constexpr int kPassPhraseLabelId = 0xFFFF;
inline constexpr int kPassPhraseMaxLength = 128;

struct PassPhrasePrompt {
    QWidget* owner = nullptr;  // parents both controls
    Rect labelRect;            // in the owner's client coordinates
    Rect editRect;
    std::string address;     // the identity; filled from the secure file when empty
    std::string secureFile;  // a received file to take the address from
    bool hideLabel = false;
};

// 0; E_SIG_VERIFY_FAILED when both the address and the secure file are empty.
// The address of a secure file whose addressee has no key file here stays
// empty.
Result CreatePassPhrasePrompt(PassPhrasePrompt* prompt);

// Unlocks the newest private key of the label's identity with the typed pass
// phrase, only to prove it (the key is discarded; the derived key is cached).
// The LoadOwnPrivateKey result; E_NO_PASSPHRASE_PROMPT without a prompt.
Result CheckPassPhrase();

// Focus to the edit with all its text selected.
void FocusPassPhrasePrompt();

// Puts the edit right after `previous` in the tab order; false without an
// edit or a window.
bool PlacePassPhraseEditAfter(const QWidget* previous);

// 0; destroys both controls. The cached key outlives the prompt.
Result DestroyPassPhrasePrompt();

// The prompt's controls, or null (for the windows that place them).
QLabel* PassPhraseLabel();
QLineEdit* PassPhraseEdit();

}  // namespace vantrel
