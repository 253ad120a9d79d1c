/*
 * Builds the form that registers a public key, posts it and turns the answer into a result.
 * RegisterPublicKey takes the time and hands it to BuildRegistrationForm, which signs one text
 * with the new key and, on a renewal, with the previous key too. The signed text and the form must
 * carry the same key hex and time, or the signatures would not fit the fields beside them. The hex
 * helpers serve the key, the signatures and the form encoding.
 */
#include "security/exchange/KeyRegistration.h"

#include <ctime>
#include <vector>

#include "security/crypto/RabinWilliams.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/messages/TrustAnchors.h"
#include "security/transport/HttpPostClient.h"

namespace vantrel {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes byte by byte, so "a+b@x" becomes "a%2bb%40x" and a space becomes %20, not a plus sign.
std::string FormEncode(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and its shift would index
        // outside kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

// On success hex holds 256 digits for the 128 signature bytes; on failure it is left untouched.
Result SignatureHex(const CPrivateKeyInfo& key, const std::string& text, std::string& hex) {
    CBigNumber1024 signature;
    Result r = SignBufferWithKey(&key, text.data(), static_cast<uint32_t>(text.size()), &signature);
    if (r == S_OK) {
        uint8_t bytes[128];
        signature.WriteBytes(bytes);
        hex = HexText(bytes);
    }
    return r;
}

}  // namespace

std::string HexText(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// Takes both letter cases: "4fA0" gives the bytes 0x4f and 0xa0. Empty text succeeds with no
// bytes, and after a failure out is empty, never partly filled.
bool ParseHexText(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return true;
}

// The signatures cover these exact bytes, so a change of order, line break or address normalising
// makes signer and checker disagree.
std::string RegistrationText(std::string_view address, std::string_view keyHex, uint32_t time) {
    return "vantrel-register\n" + NormalizeAddressForHash(address) + "\n" + std::string(keyHex) +
           "\n" + std::to_string(time);
}

std::string PublicKeyHex(const CPublicKeyInfo& key) {
    const std::vector<uint8_t> stored = StorePublicKey(key);
    return HexText(stored);
}

Result BuildRegistrationForm(std::string_view address, const CPrivateKeyInfo& key,
                             const CPrivateKeyInfo* previous, uint32_t time, std::string& form) {
    const std::string keyHex = PublicKeyHex(key.PublicKey());
    const std::string text = RegistrationText(address, keyHex, time);
    std::string proof, renewal;
    Result r = SignatureHex(key, text, proof);
    if (r == S_OK && previous != nullptr) {
        r = SignatureHex(*previous, text, renewal);
    }
    if (r != S_OK) {
        return r;
    }
    // Just the address needs encoding, since the other values are hex or decimal digits. It is
    // sent as given, while the signed text holds its normalised form.
    form = "address=" + FormEncode(address) + "&key=" + keyHex + "&time=" + std::to_string(time) +
           "&proof=" + proof;
    if (!renewal.empty()) {
        form += "&renewal=" + renewal;
    }
    return S_OK;
}

Result RegisterPublicKey(std::string_view address, const CPrivateKeyInfo& key,
                         const CPrivateKeyInfo* previous, std::string* refusal) {
    std::string body;
    Result r = BuildRegistrationForm(address, key, previous,
                                     static_cast<uint32_t>(std::time(nullptr)), body);
    if (r != S_OK) {
        return r;
    }
    CHttpPostClient client;
    r = client.SetUrl(ServiceBaseUrl() + std::string(kRegisterPath));
    if (r == S_OK) {
        r = client.AddHeader("Content-Type: application/x-www-form-urlencoded");
    }
    std::vector<uint8_t> reply;
    if (r == S_OK) {
        r = client.Post(body.data(), static_cast<int>(body.size()), reply, 4096);
    }
    if (r != S_OK) {
        return r;
    }
    // Trailing line ends are dropped so that "registered\r\n" still counts as success. Any other
    // answer, an empty one included, ends in E_FAIL.
    std::string answer(reply.begin(), reply.end());
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    if (answer == "registered") {
        return S_OK;
    }
    // Filled on a refusal alone; after a signing or transport failure the caller's string keeps
    // its old content. The unsigned cast keeps bytes from 0x80 up from being blanked as control
    // characters.
    if (refusal != nullptr) {
        // The service's words, without control characters.
        refusal->clear();
        for (char c : answer.substr(0, 200)) {
            *refusal += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    return E_FAIL;
}

}  // namespace vantrel
