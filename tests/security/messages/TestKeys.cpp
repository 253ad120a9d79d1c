/*
 * Looks up a test key pair by name in a text file and fills a key object from its line. The file
 * is read again on each call and the first line with the right name wins. The hex numbers on the
 * line are converted digit by digit into 32-bit words, lowest word first. An unknown name ends in
 * an exception, as does a file that cannot be opened.
 */
#include "tests/security/messages/TestKeys.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {
namespace {

// A big-endian hex integer into the number's words.
void LoadHexInteger(CBigNumber& number, const std::string& hex) {
    // The digits are merged in with OR, so the words must start at zero.
    number.SetZero();
    for (size_t i = 0; i < hex.size(); ++i) {
        const size_t fromEnd = hex.size() - 1 - i;  // digit position, 0 = least significant
        const char c = hex[i];
        // Setting bit 0x20 turns a capital letter into a small one: 'B' becomes 'b' and gives 11.
        const uint32_t digit = static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        // A word holds eight digits. The digit at position 9 from the end goes into word 1,
        // shifted left by 4 bits.
        const uint32_t index = static_cast<uint32_t>(fromEnd / 8);
        // Digits beyond the width of the number are left out, which keeps the write inside its
        // words.
        if (index < number.WordCount()) {
            number.Words()[index] |= digit << (4 * (fromEnd % 8));
        }
    }
}

}  // namespace

CPrivateKeyInfo TestKey(const std::string& name) {
    std::ifstream in(SourceDir() / "tests/security/messages/data/test_keys.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string keyName, p, q, c1, c2, n;
        uint32_t creation = 0, expiry = 0;
        // A line must yield all eight fields; blank or shorter lines are passed over like those of
        // other keys.
        if (!(fields >> keyName >> creation >> expiry >> p >> q >> c1 >> c2 >> n) ||
            keyName != name) {
            continue;
        }
        CPrivateKeyInfo key;
        LoadHexInteger(key.p, p);
        LoadHexInteger(key.q, q);
        LoadHexInteger(key.c1, c1);
        LoadHexInteger(key.c2, c2);
        LoadHexInteger(key.n, n);
        key.creation = creation;
        key.expiry = expiry;
        return key;
    }
    throw std::runtime_error("no test key " + name);
}

}  // namespace vantrel::test
