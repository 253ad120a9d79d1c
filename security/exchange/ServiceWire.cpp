#include "security/exchange/ServiceWire.h"

#include "security/codec/Base64Codec.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {

namespace {

using TransportKeyCall = Result (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t&);

// A transport-key call made twice: first for the size of its output, then
// into `out`. `noSizeError` when the first call does not ask for room.
Result CallSized(TransportKeyCall call, std::span<const uint8_t> in, std::vector<uint8_t>& out,
                 Result noSizeError) {
    uint32_t needed = 0;
    Result r = call(in.data(), static_cast<uint32_t>(in.size()), nullptr, needed);
    if (r != E_BUFFER_TOO_SMALL) {
        return r == S_OK ? noSizeError : r;
    }
    out.assign(needed, 0);
    r = call(in.data(), static_cast<uint32_t>(in.size()), out.data(), needed);
    out.resize(r == S_OK ? needed : 0);
    return r;
}

}  // namespace

Result SealWithTransportKey(std::span<const uint8_t> plain, std::vector<uint8_t>& sealed) {
    return CallSized(EncryptWithTransportKey, plain, sealed, E_OUTOFMEMORY);
}

Result OpenWithTransportKey(std::span<const uint8_t> sealed, std::vector<uint8_t>& plain) {
    return CallSized(DecryptWithTransportKey, sealed, plain, E_KEY_READ);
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

uint16_t RootMessageType(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) {
        return 0;
    }
    return static_cast<uint16_t>((bytes[8] << 8) | bytes[9]);
}

}  // namespace vantrel
