// The keys derived from pass phrases and from the sealing-key text.
#pragma once

#include <cstdint>
#include <string_view>

#include "security/keystore/KeyFileFormat.h"

namespace vantrel {

// key[0..15] = MD5(P); key[16..23] = MD5(P || key[0..15] || P)[0..8]; then
// 10,000 rounds of key[0..15] = MD5(key), key[16..23] = MD5(key)[0..8]. The
// working copies are wiped.
void DeriveKeyFromPassPhrase(std::string_view passPhrase, uint8_t key[kPassPhraseKeySize]);

// The same over `text`, with the mix table added into the key after round
// kMixRound. Used only for the sealing keys of the symmetric-key objects.
void DeriveKeyWithMixTable(std::string_view text, uint8_t key[kPassPhraseKeySize]);

// The pass phrase as the prompt hands it on: at most kMaxPassPhraseChars
// characters (UTF-8 sequences are kept whole).
std::string_view LimitPassPhrase(std::string_view passPhrase);

// Overwrites memory in a way the compiler keeps.
void WipeMemory(void* data, size_t size);

}  // namespace vantrel
