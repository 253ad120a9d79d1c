// Base64 text from mail and servers.
#include <climits>
#include <string>

#include "fuzz/FuzzTargets.h"
#include "security/codec/Base64Codec.h"

namespace vantrel::fuzz {
namespace {

// Decoding takes any text; what it decodes encodes and decodes back to the
// same bytes, and any bytes survive encoding and decoding.
void RunBase64(std::span<const uint8_t> data) {
    if (data.size() > INT_MAX / 2) {
        return;
    }
    const CBase64Codec codec;
    Bytes decoded;
    const Result result = codec.Decode(reinterpret_cast<const char*>(data.data()),
                                       static_cast<int>(data.size()), decoded);
    if (result == 0) {
        std::string text;
        Bytes again;
        if (codec.Encode(decoded.data(), static_cast<int>(decoded.size()), text) != 0 ||
            codec.Decode(text.data(), static_cast<int>(text.size()), again) != 0 ||
            again != decoded) {
            Broken("decoded bytes do not survive encoding");
        }
    }
    std::string text;
    Bytes back;
    if (codec.Encode(data.data(), static_cast<int>(data.size()), text) != 0 ||
        codec.Decode(text.data(), static_cast<int>(text.size()), back) != 0 ||
        !std::equal(back.begin(), back.end(), data.begin(), data.end())) {
        Broken("bytes do not survive encoding and decoding");
    }
}

std::vector<Bytes> Base64Seeds() {
    const CBase64Codec codec;
    std::vector<Bytes> seeds;
    for (const std::string& plain :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
          std::string("any carnal pleasure."), std::string("\0\xff\x10\x80", 4)}) {
        std::string text;
        codec.Encode(plain.data(), static_cast<int>(plain.size()), text);
        seeds.emplace_back(text.begin(), text.end());
    }
    // Text with line breaks, as mail carries it.
    std::string text;
    codec.Encode("a longer line that mail would break in two", 42, text);
    text.insert(20, "\r\n");
    seeds.emplace_back(text.begin(), text.end());
    return seeds;
}

}  // namespace

void AddCodecTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"base64", RunBase64, Base64Seeds});
}

}  // namespace vantrel::fuzz
