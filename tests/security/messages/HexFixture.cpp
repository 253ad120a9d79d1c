/*
 * Turns hex text into bytes for the message tests. The loader finds a file below the source
 * folder, joins its lines without the comment lines and hands the text to the parser, which pairs
 * up the digits. A file that cannot be opened throws, so a test never compares against an empty
 * fixture by mistake.
 */
#include "tests/security/messages/HexFixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {

std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    // -1 means that no first digit is waiting; 0 would not do, as it is a valid digit.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            // Any other character is skipped, even between the two digits of a byte.
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::vector<uint8_t> LoadHexFixture(const std::string& name) {
    std::ifstream in(SourceDir() / "tests/security/messages/data" / name);
    if (!in) {
        throw std::runtime_error("missing fixture " + name);
    }
    std::string line, hex;
    while (std::getline(in, line)) {
        // Comment lines must go before parsing, because FromHex would take their letters a to f as
        // digits. Only a '#' in the first column marks one.
        if (!line.empty() && line[0] != '#') {
            hex += line;
        }
    }
    return FromHex(hex);
}

}  // namespace vantrel::test
