// Triple-DES keys made outside the key files: a fresh random key for every
// message, and the sealing key derived from the deployment's transport-key
// text (TransportKey.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/keystore/KeyFileFormat.h"

namespace vantrel {

class CSymmetricKey {
public:
    // Number of random bytes a random key is derived from.
    static constexpr size_t kRandomInputSize = 24;

    // A random key (random) or the sealing key of the current transport-key
    // text; made at once with MakeKey.
    explicit CSymmetricKey(bool random);
    // The sealing key of a given text.
    static CSymmetricKey FromText(std::string_view text);
    CSymmetricKey(const CSymmetricKey& other);
    CSymmetricKey& operator=(const CSymmetricKey& other);
    // The material is wiped.
    virtual ~CSymmetricKey();

    // Derives the material with DeriveKeyWithMixTable, from kRandomInputSize
    // random bytes (every one of them, zeros included) or from the text, and
    // loads it into the value. The FromBytes result (0).
    virtual Result MakeKey();

    const CBigNumber192& Value() const { return value_; }
    // The 24 key bytes (the byte form of the value).
    void KeyBytes(uint8_t out[kPassPhraseKeySize]) const;
    bool IsRandom() const { return random_; }

private:
    struct FromTextTag {};
    CSymmetricKey(FromTextTag, std::string_view text);

    uint8_t material_[kPassPhraseKeySize] = {};
    CBigNumber192 value_;
    bool random_;
    std::string text_;
};

}  // namespace vantrel
