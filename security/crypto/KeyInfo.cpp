/*
 * Wipes private keys, caches values that speed up repeated signing, and computes key ids and
 * address hashes. CSigningValues moves from empty to primes noted (Wanted) to values held (Get),
 * and its mutex guards every step; a change of primes starts it over. Both kinds of identifier are
 * MD5 digests: ComputeKeyId hashes a fixed 136-byte layout, and ComputeAddressHash hashes the
 * address after NormalizeAddressForHash has trimmed and lower-cased it.
 */
#include "security/crypto/KeyInfo.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>

#include "platform/AsciiText.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"

namespace vantrel {
namespace {

// Writes through a volatile pointer, so the compiler may not drop the stores even when the memory
// is about to end its life.
void SecureZero(void* data, size_t size) {
    volatile auto* bytes = static_cast<volatile uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

// Clears the full kMaxWords of storage, whatever width the number uses.
void WipeNumber(CBigNumber& number) {
    SecureZero(number.Words(), sizeof(uint32_t) * CBigNumber::kMaxWords);
}

// Decodes one UTF-8 sequence at `text`; 0 when the bytes are not one.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* out) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    size_t length;
    char32_t value;
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        value = b0 & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off at the end of the text is refused without
    // reading past it.
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses values coded in more bytes than needed, surrogates and values above U+10FFFF. The
    // bytes C1 81 decode to 0x41, below the two-byte minimum 0x80, and so count as invalid.
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *out = value;
    return length;
}

// The case mapping of the C.UTF-8 locale, whatever the process's locale.
locale_t Utf8Locale() {
    // Made once, on first use, and kept for the life of the process. A failure is kept too, and
    // ToLower then leaves non-ASCII characters unchanged.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char32_t ToLower(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    }
    locale_t locale = Utf8Locale();
    if (locale == nullptr) {
        return c;
    }
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace

CSigningValues& CSigningValues::operator=(const CSigningValues& other) {
    // Takes nothing from the other object: the values held here belong to the primes being
    // replaced. Assigning a key to itself keeps them.
    if (this != &other) {
        Wipe();
    }
    return *this;
}

void CSigningValues::Wipe() {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = false;
    held_ = false;
    WipeNumber(p_);
    WipeNumber(q_);
    WipeNumber(hp_);
    WipeNumber(hq_);
}

bool CSigningValues::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

// The caller must hold mutex_, which is not recursive. Testing seen_ first stops wiped, zeroed
// primes from matching.
bool CSigningValues::For(const CBigNumber512& p, const CBigNumber512& q) const {
    return seen_ && p_ == p && q_ == q;
}

bool CSigningValues::Wanted(const CBigNumber512& p, const CBigNumber512& q) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (For(p, q)) {
        return true;
    }
    // New primes: the old values are dropped before p_ and q_ change, so held_ never vouches for
    // values of another key.
    held_ = false;
    WipeNumber(hp_);
    WipeNumber(hq_);
    p_ = p;
    q_ = q;
    seen_ = true;
    return false;
}

Result CSigningValues::Get(const CBigNumber512& p, const CBigNumber512& q, CBigNumber512* hp,
                           CBigNumber512* hq) {
    // Held during the exponentiations too, so a second thread waits and then finds the values
    // ready instead of computing them again.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!held_ || !For(p, q)) {
        held_ = false;
        // 2^-1 = (m + 1) / 2 and the exponent (m + 1) / 4, as signing takes
        // them (one word wider, so that m + 1 cannot wrap).
        CBigNumber1024 one, halfP(p), halfQ(q), exponentP, exponentQ;
        one.SetUint32(1);
        halfP.Add(one);
        halfP.ShiftRight(1);
        halfQ.Add(one);
        halfQ.ShiftRight(1);
        // The second halving is exact because both primes are 3 (mod 4). With p = 11 the inverse
        // of 2 is 6, the exponent is 3, and the value is 216 mod 11 = 7.
        exponentP = halfP;
        exponentP.ShiftRight(1);
        exponentQ = halfQ;
        exponentQ.ShiftRight(1);
        const Result rc = ModExpPair(hp_, p, halfP, exponentP, hq_, q, halfQ, exponentQ);
        WipeNumber(halfP);
        WipeNumber(halfQ);
        WipeNumber(exponentP);
        WipeNumber(exponentQ);
        // Leaves no half-made result behind; held_ is still false, so the next call tries again.
        if (rc != S_OK) {
            WipeNumber(hp_);
            WipeNumber(hq_);
            return rc;
        }
        // Notes the primes here as well, so Get also works without an earlier call to Wanted.
        p_ = p;
        q_ = q;
        seen_ = true;
        held_ = true;
    }
    *hp = hp_;
    *hq = hq_;
    return S_OK;
}

void CPrivateKeyInfo::Wipe() {
    WipeNumber(p);
    WipeNumber(q);
    WipeNumber(c1);
    WipeNumber(c2);
    WipeNumber(n);
    SecureZero(&creation, sizeof(creation));
    SecureZero(&expiry, sizeof(expiry));
    SecureZero(&extra1, sizeof(extra1));
    SecureZero(&extra2, sizeof(extra2));
    signing.Wipe();
}

CPublicKeyInfo CPrivateKeyInfo::PublicKey() const {
    CPublicKeyInfo key;
    key.modulus = n;
    key.creation = creation;
    key.expiry = expiry;
    ComputeKeyId(&key);
    return key;
}

Result ComputeKeyId(CPublicKeyInfo* key) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    // The layout is modulus at 0, creation at 128 and expiry at 132. Changing the order or byte
    // order would change every key id.
    uint8_t input[kKeyIdInputSize];
    key->modulus.WriteBytes(input);
    StoreUint32BE(key->creation, input + 128);
    StoreUint32BE(key->expiry, input + 132);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(input, sizeof(input), digest);
    key->keyId.SetZero();
    return key->keyId.FromBytes(digest);
}

Result GetKeyId(CPublicKeyInfo* key, CBigNumber128* out) {
    Result rc = ComputeKeyId(key);
    if (rc == S_OK && out != nullptr) {
        *out = key->keyId;
    }
    return rc;
}

std::string NormalizeAddressForHash(std::string_view address) {
    const std::string_view trimmed = TrimBlanks(address);
    std::string out;
    out.reserve(trimmed.size());
    for (size_t at = 0; at < trimmed.size();) {
        char32_t c;
        size_t length = DecodeUtf8(trimmed, at, &c);
        if (length == 0) {
            // An invalid byte is copied alone and decoding resumes at the next one, so one bad
            // byte does not stop later letters from being lower-cased.
            out += trimmed[at];
            ++at;
            continue;
        }
        AppendUtf8(out, ToLower(c));
        at += length;
    }
    return out;
}

Result ComputeAddressHash(std::string_view address, CBigNumber128* out) {
    std::string normalized = NormalizeAddressForHash(address);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(normalized.data(), static_cast<uint32_t>(normalized.size()), digest);
    out->SetZero();
    return out->FromBytes(digest);
}

}  // namespace vantrel
