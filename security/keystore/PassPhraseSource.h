// Where the key store gets the pass phrase from, and what it keeps of it.
//
// The pass-phrase prompt (a widget) registers itself here through
// IPassPhrasePrompt. The key store reads it only on the thread that
// registered it, the user-interface thread; every other thread (the send
// workers) gets the key derived from the last pass phrase read, which stays
// cached until ForgetPassPhrase. Tests register a prompt of their own.
#pragma once

#include <cstdint>
#include <string>

#include "security/crypto/BigNumber.h"
#include "security/keystore/KeyFileFormat.h"

namespace vantrel {

class IPassPhrasePrompt {
public:
    virtual ~IPassPhrasePrompt() = default;
    // The text of the prompt's pass-phrase field, as typed (UTF-8).
    virtual std::string PassPhraseText() const = 0;
};

// Registers the prompt (null: there is none). The calling thread becomes the
// one the prompt is read from.
void SetPassPhrasePrompt(IPassPhrasePrompt* prompt);

// True when a prompt is registered and the calling thread may read it.
bool CanReadPassPhrasePrompt();

// The prompt's text, limited to kMaxPassPhraseChars characters; false when
// CanReadPassPhrasePrompt is not true.
bool ReadPassPhrasePrompt(std::string& text);

// The process-wide key derived from the last pass phrase read.
void StoreCachedPassPhraseKey(const uint8_t key[kPassPhraseKeySize]);
bool LoadCachedPassPhraseKey(uint8_t key[kPassPhraseKeySize]);
// Zeroes the cached key and clears its valid flag.
void ForgetPassPhrase();

// The address hash of the identity whose prompt was made last; it names the
// key file of the own-key operations.
void SetOwnAddressHash(const CBigNumber128& addressHash);
CBigNumber128 OwnAddressHash();

}  // namespace vantrel
