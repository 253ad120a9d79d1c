/*
 * Turns bytes of a Windows code page into UTF-8 through iconv, and finds the code page 1252 byte
 * of a character. Single-byte pages are converted once into a 256-entry table, which a
 * mutex-guarded cache shares between calls; double-byte pages go through a fresh iconv descriptor
 * on each call, because a character there can span two bytes. When iconv lacks a page, decoding
 * falls back to 1252, and without that to plain ASCII. The reverse lookup is built from the same
 * 1252 table on first use.
 */
#include "foundation/rtf/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantrel::rtf {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsDoubleByte(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

// Tries "CP1251" and then "WINDOWS-1251", for example, as iconv libraries differ in the names they
// know. The caller must close a valid descriptor with iconv_close.
iconv_t OpenDecoder(int codePage) {
    for (const char* form : {"CP%d", "WINDOWS-%d"}) {
        char name[32];
        std::snprintf(name, sizeof name, form, codePage);
        iconv_t cd = iconv_open("UTF-8", name);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            return cd;
        }
    }
    return reinterpret_cast<iconv_t>(-1);
}

// Converts as much of `bytes` as iconv takes; a byte it refuses becomes
// U+FFFD and the conversion goes on after it.
void ConvertWith(iconv_t cd, std::string_view bytes, std::string& out) {
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // Puts the descriptor back in its initial state, so that an earlier call leaves nothing
    // behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means that the 256-byte buffer is full: its content is already appended, and
        // the next turn goes on with an empty one.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out += kReplacement;  // EILSEQ or an incomplete sequence at the end
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// A single-byte code page as a table of 256 UTF-8 texts.
using ByteTable = std::array<std::string, 256>;

std::shared_ptr<const ByteTable> BuildTable(int codePage) {
    iconv_t cd = OpenDecoder(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return nullptr;
    }
    auto table = std::make_shared<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string text;
        ConvertWith(cd, std::string_view(&byte, 1), text);
        (*table)[b] = text.empty() ? kReplacement : text;
    }
    iconv_close(cd);
    return table;
}

std::shared_ptr<const ByteTable> TableFor(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const ByteTable>> tables;
    std::lock_guard lock(mutex);
    auto found = tables.find(codePage);
    if (found != tables.end()) {
        return found->second;
    }
    auto table = BuildTable(codePage);
    // Storing the null too means that a page iconv lacks is looked for only once.
    tables.emplace(codePage, table);  // a code page iconv lacks stays null
    return table;
}

// Decodes sequences of one to three bytes; empty text or a longer sequence gives U+FFFD. E2 82 AC
// gives 0x2000 | 0x80 | 0x2C = U+20AC.
char32_t FirstCodePoint(const std::string& utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.empty())
        return 0xFFFD;
    if (s[0] < 0x80)
        return s[0];
    if ((s[0] & 0xE0) == 0xC0 && utf8.size() >= 2)
        return ((s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    if ((s[0] & 0xF0) == 0xE0 && utf8.size() >= 3)
        return ((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    return 0xFFFD;
}

}  // namespace

void DecodeCodePage(int codePage, std::string_view bytes, std::string& out) {
    if (bytes.empty()) {
        return;
    }
    if (IsDoubleByte(codePage)) {
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        iconv_t cd = OpenDecoder(codePage);
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            ConvertWith(cd, bytes, out);
            iconv_close(cd);
            return;
        }
        // Without a decoder the bytes are read one by one as 1252, through the table path below.
        codePage = 1252;
    }
    std::shared_ptr<const ByteTable> table = TableFor(codePage);
    if (!table) {
        table = TableFor(1252);
    }
    for (const char byte : bytes) {
        if (table) {
            out += (*table)[static_cast<unsigned char>(byte)];
        } else {
            out += static_cast<unsigned char>(byte) < 0x80 ? std::string(1, byte) : kReplacement;
        }
    }
}

unsigned char Cp1252Byte(char32_t codePoint) {
    static const std::map<char32_t, unsigned char> reverse = [] {
        std::map<char32_t, unsigned char> map;
        if (auto table = TableFor(1252)) {
            // Starting at 0x20 keeps control characters out, so they too answer 0, the value for
            // "no such byte".
            for (int b = 0x20; b < 256; ++b) {
                const char32_t cp = FirstCodePoint((*table)[b]);
                if (cp != 0xFFFD)
                    map.emplace(cp, static_cast<unsigned char>(b));
            }
        }
        return map;
    }();
    const auto found = reverse.find(codePoint);
    return found == reverse.end() ? 0 : found->second;
}

// Charsets without a case here, 0 and 2 among them, give 0, and the RTF reader then uses the
// document's own code page.
int CodePageOfCharset(int charset) {
    switch (charset) {
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return 0;
    }
}

}  // namespace vantrel::rtf
