/*
 * Stores and restores the user's SafeHandoff choices as one sealed setting. Saving lays out the
 * plain bytes, seals them with the transport key, encodes them as Base64 and writes the result;
 * loading runs the same steps backwards and checks the lengths before it uses the text. Failures
 * come back as result codes, and the loader's outputs hold usable defaults before the setting is
 * read, which LoadStoredHandoffChoices builds on.
 */
#include "compose/send/rules/SafeHandoffDefaults.h"

#include <cstdio>

#include "foundation/settings/SettingsStore.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/RandomPool.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {
namespace {

constexpr size_t kHeaderBytes = 16;
constexpr uint32_t kOpenBufferBytes = 4000;

void Wipe(std::vector<uint8_t>& bytes) {
    std::fill(bytes.begin(), bytes.end(), 0);
}

// The decimal value of the three-character length field: blanks, then
// digits to its end. Nothing for anything else.
bool ParseLengthField(const uint8_t* field, size_t* out) {
    // Blanks may come only before the digits: "  7" gives 7 and " 45" gives 45, while three blanks
    // or "7  " are refused.
    size_t i = 0;
    while (i < 3 && field[i] == ' ') {
        ++i;
    }
    if (i == 3) {
        return false;
    }
    size_t value = 0;
    for (; i < 3; ++i) {
        if (field[i] < '0' || field[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<size_t>(field[i] - '0');
    }
    *out = value;
    return true;
}

}  // namespace

std::vector<uint8_t> SafeHandoffDefaultsBytes(std::string_view text, uint8_t flags,
                                              uint32_t holdDays) {
    std::vector<uint8_t> bytes(kHeaderBytes + text.size());
    // The filler only varies the sealed text; it comes from the random pool.
    const uint32_t high = NextRandomWord();
    const uint32_t low = NextRandomWord();
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(high >> (24 - 8 * i));
        bytes[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(low >> (24 - 8 * i));
    }
    bytes[8] = flags;
    // Big-endian: 7 days become the bytes 0, 0, 0, 7.
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(9 + i)] = static_cast<uint8_t>(holdDays >> (24 - 8 * i));
    }
    char length[8];
    // The modulo keeps the number to three digits and "%3d" pads it, so 45 characters give " 45";
    // the terminating NUL stays in the local buffer.
    std::snprintf(length, sizeof length, "%3d", static_cast<int>(text.size() % 1000));
    std::copy(length, length + 3, bytes.begin() + 13);
    std::copy(text.begin(), text.end(), bytes.begin() + kHeaderBytes);
    return bytes;
}

Result SaveSafeHandoffDefaults(std::string_view text, uint8_t flags, uint32_t holdDays) {
    if (text.size() >= kHandoffDefaultsMaxText) {
        return E_FAIL;
    }
    std::vector<uint8_t> plain = SafeHandoffDefaultsBytes(text, flags, holdDays);
    uint32_t sealedLength = 0;
    // With a null output the call is expected to fail with E_BUFFER_TOO_SMALL and to report the
    // size needed; any other result ends the save here.
    Result r = EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()), nullptr,
                                       sealedLength);
    if (r != E_BUFFER_TOO_SMALL) {
        Wipe(plain);
        return r;
    }
    std::vector<uint8_t> sealed(sealedLength);
    r = EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()), sealed.data(),
                                sealedLength);
    Wipe(plain);
    if (r != 0) {
        return r;
    }
    // Cuts the buffer to the length the second call reported, so that no unused tail is encoded.
    sealed.resize(sealedLength);
    std::string encoded;
    r = CBase64Codec().EncodeBlock(sealed.data(), static_cast<int>(sealed.size()), encoded);
    if (r != 0) {
        return r;
    }
    return WriteSafeHandoffDefaults(encoded);
}

Result LoadSafeHandoffDefaults(std::string* text, int* flags, int* holdDays) {
    if (text == nullptr || flags == nullptr || holdDays == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    text->clear();
    *flags = 0;
    *holdDays = kHandoffDefaultDays;
    std::string stored;
    if (ReadSafeHandoffDefaults(stored) != 0 || stored.empty()) {
        return E_FAIL;
    }
    std::vector<uint8_t> sealed;
    Result r = CBase64Codec().Decode(stored.data(), static_cast<int>(stored.size()), sealed);
    if (r != 0) {
        return r;
    }
    std::vector<uint8_t> plain(kOpenBufferBytes);
    // Goes in as the room available and is read afterwards as the number of bytes unsealed.
    uint32_t length = kOpenBufferBytes;
    r = DecryptWithTransportKey(sealed.data(), static_cast<uint32_t>(sealed.size()), plain.data(),
                                length);
    if (r != 0) {
        Wipe(plain);
        return r;
    }
    // Every length is bounded by the bytes that were actually unsealed.
    size_t n = 0;
    // The order matters: the size test comes first because the length field lies in bytes 13 to 15
    // and because length - kHeaderBytes is unsigned and would wrap below 16. With 20 bytes
    // unsealed, n may be at most 4.
    if (length < kHeaderBytes || !ParseLengthField(plain.data() + 13, &n) ||
        n > length - kHeaderBytes) {
        Wipe(plain);
        return E_FAIL;
    }
    *flags = plain[8];
    *holdDays = static_cast<int>((uint32_t{plain[9]} << 24) | (uint32_t{plain[10]} << 16) |
                                 (uint32_t{plain[11]} << 8) | uint32_t{plain[12]});
    text->assign(reinterpret_cast<const char*>(plain.data()) + kHeaderBytes, n);
    Wipe(plain);
    return 0;
}

std::optional<StoredHandoffChoices> LoadStoredHandoffChoices() {
    std::string text;
    int flags = 0;
    int days = kHandoffDefaultDays;
    // Any other error still gives choices, made from the outputs' defaults: a missing setting
    // shows 7 days with both boxes clear.
    if (LoadSafeHandoffDefaults(&text, &flags, &days) == ERROR_INVALID_PARAMETER) {
        return std::nullopt;
    }
    StoredHandoffChoices choices;
    choices.holdDaysText = std::to_string(days);
    choices.anonymous = (flags & kHandoffDefaultAnonymous) != 0;
    choices.pickupReceipt = (flags & kHandoffDefaultPickupReceipt) != 0;
    return choices;
}

}  // namespace vantrel
