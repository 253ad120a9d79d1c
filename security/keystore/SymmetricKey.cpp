/*
 * Makes a 24-byte key in one of two ways, chosen by random_, and keeps it both as raw bytes in
 * material_ and as the number in value_. The constructors set random_ and text_ first and then
 * call MakeKey, which relies on both. Copies take the finished bytes over, so a copied random key
 * stays the same key.
 */
#include "security/keystore/SymmetricKey.h"

#include <cstring>

#include "security/crypto/RandomPool.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {

CSymmetricKey::CSymmetricKey(bool random) : random_(random) {
    if (!random_) {
        text_ = ReadTransportKeyText();
    }
    // Inside a constructor this virtual call runs this class's own MakeKey, even for a derived
    // object.
    MakeKey();
}

CSymmetricKey::CSymmetricKey(FromTextTag, std::string_view text) : random_(false), text_(text) {
    MakeKey();
}

CSymmetricKey CSymmetricKey::FromText(std::string_view text) {
    return CSymmetricKey(FromTextTag{}, text);
}

CSymmetricKey::CSymmetricKey(const CSymmetricKey& other)
    : value_(other.value_), random_(other.random_), text_(other.text_) {
    memcpy(material_, other.material_, sizeof material_);
}

CSymmetricKey& CSymmetricKey::operator=(const CSymmetricKey& other) {
    if (this != &other) {
        memcpy(material_, other.material_, sizeof material_);
        value_ = other.value_;
        random_ = other.random_;
        text_ = other.text_;
    }
    return *this;
}

CSymmetricKey::~CSymmetricKey() {
    WipeMemory(material_, sizeof material_);
    value_.SetZero();
    // Wiped here because the string's destructor would free the characters without clearing them.
    WipeMemory(text_.data(), text_.size());
}

Result CSymmetricKey::MakeKey() {
    if (random_) {
        uint8_t input[kRandomInputSize];
        for (uint8_t& byte : input) {
            // Only the low byte of each random word is kept, so 24 words are drawn.
            byte = static_cast<uint8_t>(GetRandomWord());
        }
        DeriveKeyWithMixTable(std::string_view(reinterpret_cast<const char*>(input), sizeof input),
                              material_);
        WipeMemory(input, sizeof input);
    } else {
        DeriveKeyWithMixTable(text_, material_);
    }
    return value_.FromBytes(material_);
}

void CSymmetricKey::KeyBytes(uint8_t out[kPassPhraseKeySize]) const {
    value_.WriteBytes(out);
}

}  // namespace vantrel
