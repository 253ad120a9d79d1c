// Hex fixtures of whole elements: text files of hex digits, '#' starting a
// comment line, blanks and line breaks ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::test {

std::vector<uint8_t> FromHex(std::string_view hex);
// The bytes of tests/security/messages/data/<name>.
std::vector<uint8_t> LoadHexFixture(const std::string& name);

}  // namespace vantrel::test
