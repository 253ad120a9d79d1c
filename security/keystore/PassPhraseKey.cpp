/*
 * Stretches a text into a 24-byte key with repeated MD5 and provides the helpers that cut pass
 * phrases to length and wipe secrets. Both public derivations run the same routine and differ only
 * in one mixing step, so a change to the rounds alters both kinds of key and makes data sealed
 * under the old ones unreadable.
 */
#include "security/keystore/PassPhraseKey.h"

#include <string.h>

#include <vector>

#include "security/crypto/Md5.h"

namespace vantrel {
namespace {

void Derive(std::string_view text, uint8_t key[kPassPhraseKeySize], bool mix) {
    std::vector<uint8_t> copy(text.begin(), text.end());
    uint8_t digest[kMd5DigestSize];
    Md5Context context;

    DigestBuffer(copy.data(), static_cast<uint32_t>(copy.size()), digest);
    memcpy(key, digest, 16);

    Md5Init(context);
    Md5Update(context, copy.data(), static_cast<uint32_t>(copy.size()));
    Md5Update(context, key, 16);
    Md5Update(context, copy.data(), static_cast<uint32_t>(copy.size()));
    Md5Final(digest, context);
    memcpy(key + 16, digest, 8);

    for (int round = 0; round < kPassPhraseRounds; ++round) {
        DigestBuffer(key, kPassPhraseKeySize, digest);
        memcpy(key, digest, 16);
        // Hashes the key with its first 16 bytes already replaced, so the order of the two digests
        // is part of the result.
        DigestBuffer(key, kPassPhraseKeySize, digest);
        memcpy(key + 16, digest, 8);
        if (mix && round == kMixRound) {
            for (size_t i = 0; i < kPassPhraseKeySize; ++i) {
                // The sum wraps at 256: 250 plus 10 gives 4.
                key[kMixOrder[i]] = static_cast<uint8_t>(key[kMixOrder[i]] + kMixTable[i]);
            }
        }
    }
    WipeMemory(digest, sizeof digest);
    WipeMemory(copy.data(), copy.size());
}

}  // namespace

void DeriveKeyFromPassPhrase(std::string_view passPhrase, uint8_t key[kPassPhraseKeySize]) {
    Derive(passPhrase, key, false);
}

void DeriveKeyWithMixTable(std::string_view text, uint8_t key[kPassPhraseKeySize]) {
    Derive(text, key, true);
}

std::string_view LimitPassPhrase(std::string_view passPhrase) {
    size_t chars = 0;
    // Cuts only where a character starts: "é" is C3 A9, of which C3 counts and A9, a continuation
    // byte, does not.
    for (size_t i = 0; i < passPhrase.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<uint8_t>(passPhrase[i]) & 0xC0) != 0x80) {
            if (chars == kMaxPassPhraseChars) {
                return passPhrase.substr(0, i);
            }
            ++chars;
        }
    }
    return passPhrase;
}

void WipeMemory(void* data, size_t size) {
    // An empty vector or view may have a null data pointer.
    if (data != nullptr && size > 0) {
        explicit_bzero(data, size);
    }
}

}  // namespace vantrel
