// Hex fixtures of whole elements: text files of hex digits, '#' starting a
// comment line, blanks and line breaks ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

std::vector<uint8_t> FromHex(std::string_view hex);

// The test words of the fixture scripts' words_of(seed, count):
// seed * 0x01010101 + i * 0x11111111, as a number of the width asked for.
template <class Number>
Number Words(uint32_t seed) {
    Number n;
    for (uint32_t i = 0; i < n.WordCount(); ++i) {
        n.Words()[i] = seed * 0x01010101u + i * 0x11111111u;
    }
    return n;
}
// The bytes of tests/security/messages/data/<name>.
std::vector<uint8_t> LoadHexFixture(const std::string& name);

}  // namespace vantrel::test
