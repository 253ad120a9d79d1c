/*
 * Turns a private key into lines of text and back, with the big numbers passing through one pair
 * of hexadecimal converters. The parser works on a local key and assigns the caller's only after
 * each of the seven fields was seen exactly once, so a failed parse leaves that key as it was. The
 * file reader loads the whole text and hands it to the same parser.
 */
#include "tools/keygen/KeyText.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace vantrel {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string FormatHexNumber(const CBigNumber& number) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // Walks the digits from the top, eight to a word: digit 9 is in word 1, shifted down by 4
    // bits. Zeros are dropped until the first other digit is out, which leaves the text empty for
    // the number zero.
    for (uint32_t i = number.WordCount() * 8; i-- > 0;) {
        uint32_t digit = (number.Words()[i / 8] >> (4 * (i % 8))) & 0xF;
        if (digit != 0 || !out.empty()) {
            out += kDigits[digit];
        }
    }
    return out.empty() ? "0" : out;
}

bool ParseHexNumber(std::string_view text, CBigNumber* number) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    // The digits are only ORed in, so old bits have to go first. After a false return the number
    // may hold part of the value.
    number->SetZero();
    uint32_t bit = 0;
    // Starts at the last digit, whose weight is known without counting: in "1a" the a adds 10 at
    // bit 0 and the 1 adds 16 at bit 4, giving 26.
    for (size_t i = text.size(); i-- > 0; bit += 4) {
        int digit = HexDigit(text[i]);
        if (digit < 0) {
            return false;
        }
        // Skipped before the width check, so leading zeros beyond the number's width are accepted.
        if (digit == 0) {
            continue;
        }
        if (bit / 32 >= number->WordCount()) {
            return false;
        }
        number->Words()[bit / 32] |= static_cast<uint32_t>(digit) << (bit % 32);
    }
    return true;
}

std::string FormatPrivateKeyText(const CPrivateKeyInfo& key) {
    std::ostringstream out;
    out << "p " << FormatHexNumber(key.p) << "\n";
    out << "q " << FormatHexNumber(key.q) << "\n";
    out << "c1 " << FormatHexNumber(key.c1) << "\n";
    out << "c2 " << FormatHexNumber(key.c2) << "\n";
    out << "n " << FormatHexNumber(key.n) << "\n";
    out << "creation " << key.creation << "\n";
    out << "expiry " << key.expiry << "\n";
    return out.str();
}

Result ParsePrivateKeyText(std::string_view text, CPrivateKeyInfo* key) {
    CPrivateKeyInfo parsed;
    // Each entry has either number or value set, and that choice selects the hexadecimal or the
    // decimal reading below. The pointers lead into parsed.
    struct Field {
        const char* name;
        CBigNumber* number;
        uint32_t* value;
        bool seen;
    } fields[] = {
        {"p", &parsed.p, nullptr, false},          {"q", &parsed.q, nullptr, false},
        {"c1", &parsed.c1, nullptr, false},        {"c2", &parsed.c2, nullptr, false},
        {"n", &parsed.n, nullptr, false},          {"creation", nullptr, &parsed.creation, false},
        {"expiry", nullptr, &parsed.expiry, false}};
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only the end of a line is trimmed. A leading space gives an empty name, and a second
        // space after the name becomes part of the value; both are refused.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            return E_KEY_READ;
        }
        std::string_view name = line.substr(0, space);
        std::string_view value = line.substr(space + 1);
        Field* field = nullptr;
        for (Field& f : fields) {
            if (name == f.name) {
                field = &f;
            }
        }
        if (field == nullptr || field->seen) {
            return E_KEY_READ;
        }
        field->seen = true;
        if (field->number != nullptr) {
            if (!ParseHexNumber(value, field->number)) {
                return E_KEY_READ;
            }
        } else {
            auto [ptr, ec] =
                std::from_chars(value.data(), value.data() + value.size(), *field->value);
            // ec reports a missing number or one above 32 bits; the pointer test refuses text left
            // after the digits, as in "12x".
            if (ec != std::errc() || ptr != value.data() + value.size()) {
                return E_KEY_READ;
            }
        }
    }
    for (const Field& f : fields) {
        if (!f.seen) {
            return E_KEY_READ;
        }
    }
    *key = parsed;
    return S_OK;
}

Result ReadPrivateKeyTextFile(const std::string& path, CPrivateKeyInfo* key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return E_KEY_READ;
    }
    // An empty file yields empty text, which the parser refuses because no field was seen.
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        return E_KEY_READ;
    }
    return ParsePrivateKeyText(text.str(), key);
}

}  // namespace vantrel
