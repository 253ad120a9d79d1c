// The body's rich text, which comes with every received message.
#include <string>
#include <string_view>

#include "foundation/rtf/Rtf.h"
#include "fuzz/FuzzTargets.h"

namespace vantrel::fuzz {
namespace {

// Takes one sequence at a time: the lead byte gives the count of continuation bytes and the top
// bits, the inner loop adds six bits per byte, and the range test then rejects overlong forms,
// surrogates and values above 0x10FFFF. Empty text is valid.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t extra;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 fall through to the rejection, since they could only encode values below
        // 0x80; that is why two-byte forms need no range test below.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else
            return false;
        // The last continuation byte sits at i + extra. A lone "\xC3" has i + 1 == size and is
        // rejected here, before s[i + k] could read past the end.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Any input reads without fault; what was read writes and reads back to the
// same text; and a text written as RTF reads back exactly.
void RunRtf(std::span<const uint8_t> data) {
    const std::string_view input(reinterpret_cast<const char*>(data.data()), data.size());
    const rtf::RtfDocument doc = rtf::ReadRtf(input);
    const std::string text = doc.PlainText();
    if (!IsValidUtf8(text)) {
        Broken("the reader gave text that is not UTF-8");
    }
    // Compares the texts and not the RTF, as the writer need not repeat the input's own markup.
    if (rtf::RtfToPlainText(rtf::WriteRtf(doc)) != text) {
        Broken("a document read does not write and read back to its text");
    }
    if (IsValidUtf8(input) && rtf::RtfToPlainText(rtf::PlainTextToRtf(input)) != input) {
        Broken("a text written as RTF does not read back exactly");
    }
}

std::vector<Bytes> RtfSeeds() {
    std::vector<Bytes> seeds;
    rtf::RtfDocument doc = rtf::RtfDocument::FromPlainText("Dear Ann,\n\tsee www.example.com\n");
    doc.fonts = {{"Arial", 0}, {"Courier New", 204}};
    doc.colours.push_back({255, 0, 0});
    rtf::RtfCharFormat bold;
    bold.bold = true;
    bold.colour = 1;
    bold.font = 1;
    doc.Append("caf\xC3\xA9 \xF0\x9F\x98\x80", bold);
    for (const std::string& text :
         {rtf::WriteRtf(doc), rtf::PlainTextToRtf("plain {text}\\ with\xE2\x80\xA8lines"),
          std::string("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 A;}}\\f0\\'c0"
                      "{\\*\\x y}{\\pict 00}{\\field{\\*\\fldinst H}{\\fldrslt r}}\\u-10179?"
                      "\\u-8704?\\bin2 {}\\uc2\\u8364 ab\\par}")}) {
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

}  // namespace

void AddRtfTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"rtf", RunRtf, RtfSeeds});
}

}  // namespace vantrel::fuzz
