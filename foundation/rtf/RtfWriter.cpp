// The RTF writer.
#include <cstdio>
#include <string>

#include "foundation/rtf/CodePage.h"
#include "foundation/rtf/Rtf.h"

namespace vantrel::rtf {
namespace {

// Decodes one UTF-8 sequence at `i`; an invalid one gives U+FFFD and
// advances by one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // The first byte is read without a bounds check, so `i` must be below the size of `s`; the
    // loop in AppendEscaped keeps to that.
    const auto b0 = static_cast<unsigned char>(s[i]);
    // `cont` checks the bounds and `at` does not, so each branch tests `cont` for a position
    // before it reads that position with `at`.
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]) & 0x3F; };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Lead bytes C0 and C1 are left out because they could only spell values below 0x80 in
    // overlong form. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
        const char32_t cp = ((b0 & 0x1F) << 6) | at(1);
        i += 2;
        return cp;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
        const char32_t cp = ((b0 & 0x0F) << 12) | (at(1) << 6) | at(2);
        // Rejects overlong forms and UTF-16 surrogates. A rejected sequence falls through to the
        // one-byte step at the end, so its continuation bytes are then judged alone: ED A0 80
        // becomes three U+FFFD.
        if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
            i += 3;
            return cp;
        }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t cp = ((b0 & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        // Lead byte F0 can still start an overlong form and F4 a value above 0x10FFFF, so the
        // decoded value is checked as well.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            i += 4;
            return cp;
        }
    }
    ++i;
    return 0xFFFD;
}

void AppendHexByte(unsigned char byte, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void AppendUnit(char16_t unit, unsigned char fallback, std::string& out) {
    out += "\\u";
    out += std::to_string(static_cast<int16_t>(unit));
    if (fallback) {
        AppendHexByte(fallback, out);
    } else {
        out += '?';
    }
}

// Text as RTF: the three special characters escaped, tabs and line breaks
// as words, everything outside printable ASCII as \'hh (controls, a "\n"
// inside a run among them) or \uN
// with the code page 1252 byte (or "?") as fallback. `table` also escapes
// ";", which ends an entry of the font table.
void AppendEscaped(std::string_view text, bool table, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
        // Decoding moves `i` on by at least one byte even for bad input, which is what ends this
        // loop.
        const char32_t cp = NextCodePoint(text, i);
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == ';' && table) {
            AppendHexByte(';', out);
        } else if (cp == '\t') {
            // The space ends the control word and is swallowed by the reader. Without it, a
            // following "a" would turn the word into "\taba".
            out += "\\tab ";
        } else if (cp == 0x2028) {
            out += "\\line ";
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp < 0x80) {
            AppendHexByte(static_cast<unsigned char>(cp), out);
        } else if (cp < 0x10000) {
            AppendUnit(static_cast<char16_t>(cp), Cp1252Byte(cp), out);
        } else {
            const char32_t v = cp - 0x10000;
            AppendUnit(static_cast<char16_t>(0xD800 + (v >> 10)), 0, out);
            AppendUnit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)), 0, out);
        }
    }
}

// No delimiter is written after the number, so the caller must follow it with something that
// cannot extend it, such as a space, a backslash or a brace.
void AppendWord(std::string& out, const char* word, int value) {
    out += '\\';
    out += word;
    out += std::to_string(value);
}

}  // namespace

std::string WriteRtf(const RtfDocument& document) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff";
    const int fontCount = static_cast<int>(document.fonts.size());
    // An out-of-range default font becomes 0, an entry that exists even for an empty font list
    // because Arial is then written as font 0.
    out += std::to_string(fontCount > 0 && document.defaultFont >= 0 &&
                                  document.defaultFont < fontCount
                              ? document.defaultFont
                              : 0);
    out += "\\uc1\n{\\fonttbl";
    if (document.fonts.empty()) {
        out += "{\\f0\\fnil\\fcharset0 Arial;}";
    }
    for (int f = 0; f < fontCount; ++f) {
        out += "{";
        AppendWord(out, "f", f);
        out += "\\fnil";
        AppendWord(out, "fcharset", document.fonts[f].charset);
        // The space ends \fcharset; without it a font name starting with a digit would be read as
        // part of the charset number.
        out += ' ';
        AppendEscaped(document.fonts[f].name, true, out);
        out += ";}";
    }
    // The lone ";" is entry 0, the automatic colour. The loop therefore starts at 1, colours[0] is
    // not written, and \cf2 refers to colours[2].
    out += "}\n{\\colortbl;";
    for (size_t c = 1; c < document.colours.size(); ++c) {
        const RtfColour& colour = document.colours[c];
        AppendWord(out, "red", colour.red);
        AppendWord(out, "green", colour.green);
        AppendWord(out, "blue", colour.blue);
        out += ';';
    }
    out += "}\n";
    const int colourCount = static_cast<int>(document.colours.size());
    for (size_t p = 0; p < document.paragraphs.size(); ++p) {
        const RtfParagraph& paragraph = document.paragraphs[p];
        // \pard resets the paragraph properties, so indents of the previous paragraph do not carry
        // over and zero indents can be left out below.
        out += "\\pard";
        switch (paragraph.align) {
            case RtfAlign::Left:
                out += "\\ql";
                break;
            case RtfAlign::Centre:
                out += "\\qc";
                break;
            case RtfAlign::Right:
                out += "\\qr";
                break;
            case RtfAlign::Justify:
                out += "\\qj";
                break;
        }
        if (paragraph.leftIndent)
            AppendWord(out, "li", paragraph.leftIndent);
        if (paragraph.rightIndent)
            AppendWord(out, "ri", paragraph.rightIndent);
        if (paragraph.firstIndent)
            AppendWord(out, "fi", paragraph.firstIndent);
        out += ' ';
        for (const RtfRun& run : paragraph.runs) {
            if (run.text.empty()) {
                continue;
            }
            const RtfCharFormat& f = run.format;
            // The group confines the formatting to this run, so no words are needed to switch bold
            // or colour off again.
            out += '{';
            const size_t open = out.size();
            if (f.font >= 0 && f.font < fontCount)
                AppendWord(out, "f", f.font);
            if (f.halfPoints > 0)
                AppendWord(out, "fs", f.halfPoints);
            if (f.colour > 0 && f.colour < colourCount)
                AppendWord(out, "cf", f.colour);
            if (f.bold)
                out += "\\b";
            if (f.italic)
                out += "\\i";
            if (f.underline)
                out += "\\ul";
            if (f.strike)
                out += "\\strike";
            // Only a control word needs the space. Straight after the brace it would be shown as
            // text.
            if (out.size() > open)
                out += ' ';
            AppendEscaped(run.text, false, out);
            out += '}';
        }
        // \par separates paragraphs here, so three paragraphs get two of them; one after the last
        // would add an empty paragraph.
        if (p + 1 < document.paragraphs.size()) {
            out += "\\par\n";
        }
    }
    out += "}\n";
    return out;
}

std::string PlainTextToRtf(std::string_view text) {
    return WriteRtf(RtfDocument::FromPlainText(text));
}

}  // namespace vantrel::rtf
