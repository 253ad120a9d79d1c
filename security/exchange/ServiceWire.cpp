/*
 * Applies and removes the transport-key layer and the Base64 around it. Both key functions work in
 * two calls, one that learns the size and one that fills the buffer, and the body functions chain
 * them with the codec in opposite orders.
 */
#include "security/exchange/ServiceWire.h"

#include "security/codec/Base64Codec.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {

Result SealWithTransportKey(std::span<const uint8_t> plain, std::vector<uint8_t>& sealed) {
    uint32_t needed = 0;
    Result r = EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()), nullptr,
                                       needed);
    // Nothing but a reported size lets the work go on; until then the output vector is left as it
    // was.
    if (r != E_BUFFER_TOO_SMALL) {
        return r == S_OK ? E_OUTOFMEMORY : r;
    }
    sealed.assign(needed, 0);
    r = EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()), sealed.data(),
                                needed);
    // Trims to the length really written, or empties the output on failure so that no partial data
    // remains.
    sealed.resize(r == S_OK ? needed : 0);
    return r;
}

Result OpenWithTransportKey(std::span<const uint8_t> sealed, std::vector<uint8_t>& plain) {
    uint32_t needed = 0;
    Result r = DecryptWithTransportKey(sealed.data(), static_cast<uint32_t>(sealed.size()), nullptr,
                                       needed);
    if (r != E_BUFFER_TOO_SMALL) {
        return r == S_OK ? E_KEY_READ : r;
    }
    plain.assign(needed, 0);
    r = DecryptWithTransportKey(sealed.data(), static_cast<uint32_t>(sealed.size()), plain.data(),
                                needed);
    // As when sealing, a failed call leaves an empty vector, not half-opened bytes.
    plain.resize(r == S_OK ? needed : 0);
    return r;
}

Result EncodeTransportBody(std::span<const uint8_t> plain, std::string& text) {
    std::vector<uint8_t> sealed;
    Result r = SealWithTransportKey(plain, sealed);
    if (r != S_OK) {
        return r;
    }
    return CBase64Codec().Encode(sealed.data(), static_cast<int>(sealed.size()), text);
}

Result DecodeTransportBody(std::string_view text, std::vector<uint8_t>& plain) {
    std::vector<uint8_t> sealed;
    Result r = CBase64Codec().Decode(text.data(), static_cast<int>(text.size()), sealed);
    if (r != S_OK) {
        return r;
    }
    return OpenWithTransportKey(sealed, plain);
}

// The type is stored high byte first: 05 DC at offsets 8 and 9 gives 1500.
uint16_t RootMessageType(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) {
        return 0;
    }
    return static_cast<uint16_t>((bytes[8] << 8) | bytes[9]);
}

}  // namespace vantrel
