/*
 * Finds words in UTF-16 text and converts text between UTF-8 and UTF-16. Both searches build a
 * Scanner, which joins the caller's letter test with the apostrophes and the context rules for "."
 * and "@". WordAt walks back from a position to where the word begins and then extends it forwards
 * with Scanner::From; NextWord only moves forwards and extends from the first plain character it
 * meets. Positions and lengths count UTF-16 units, while the 63 limit counts code points, so the
 * two differ once surrogate pairs appear.
 */
#include "platform/spelling/WordRule.h"

#include "platform/AsciiText.h"

namespace vantrel {

bool IsLetterOrDigit(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    // The two holes from 0xC0 up are the multiplication sign (0xD7) and the division sign (0xF7),
    // which sit among the letters.
    if (c < 0x100) {
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    }
    // The 0xD800 to 0xF8FF range takes in the surrogates as well as private use, so an unpaired
    // surrogate handed on by CodePointAt ends a word.
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
        (c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFE10 && c <= 0xFE6F) ||
        (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
        (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0x1F000 && c <= 0x1FBFF) || c >= 0xE0000 ||
        c == 0x00A0 || c == 0x037E || c == 0x0387 || (c >= 0x0589 && c <= 0x058A) ||
        (c >= 0x060C && c <= 0x060D) || c == 0x061B || c == 0x061F || c == 0x06D4) {
        return false;
    }
    return true;
}

namespace {

// U+2019 falls in the 0x2000 to 0x2BFF block that IsLetterOrDigit rejects, so it has to be
// admitted separately.
bool IsApostrophe(char32_t c) {
    return c == 0x27 || c == 0x2019;
}

// The code point at index `i` and its width in UTF-16 units.
char32_t CodePointAt(std::u16string_view text, size_t i, int* width) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        *width = 2;
        // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    *width = 1;
    return c;
}

// The code point that ends just before index `i`.
char32_t CodePointBefore(std::u16string_view text, size_t i, int* width) {
    if (i >= 2 && text[i - 1] >= 0xDC00 && text[i - 1] <= 0xDFFF && text[i - 2] >= 0xD800 &&
        text[i - 2] <= 0xDBFF) {
        return CodePointAt(text, i - 2, width);
    }
    *width = 1;
    // Needs `i` to be at least 1; the callers test for the start of the text first.
    return text[i - 1];
}

struct Scanner {
    std::u16string_view text;
    LetterOrDigitTest test;

    bool Plain(char32_t c) const { return test(c) || IsApostrophe(c); }

    // Whether the character at `i` belongs to a word that already has a
    // character before it (`inWord`).
    bool WordCharAt(size_t i, bool inWord) const {
        int width = 0;
        char32_t c = CodePointAt(text, i, &width);
        if (Plain(c)) {
            return true;
        }
        // The `i == 0` test also protects the look at text[i - 1] below.
        if (!inWord || i == 0) {
            return false;
        }
        int before = 0;
        if (c == '@') {
            return true;
        }
        if (c == '.') {
            // Two stops in a row therefore end a word: "a..b" yields "a" and then "b".
            if (!Plain(CodePointBefore(text, i, &before)) && text[i - 1] != '@') {
                return false;
            }
            if (i + 1 >= text.size()) {
                // At the end of the text the word may still be typed on
                // ("www." on the way to "www.example.com").
                return true;
            }
            int after = 0;
            return Plain(CodePointAt(text, i + 1, &after));
        }
        return false;
    }

    // Extends a word from `start` forwards; at most 63 code points.
    WordSpan From(size_t start) const {
        size_t i = start;
        int count = 0;
        // The second argument is false only for the first character, so a word cannot begin with
        // "." or "@".
        while (i < text.size() && count < kMaxWordCharacters && WordCharAt(i, i > start)) {
            int width = 0;
            CodePointAt(text, i, &width);
            i += static_cast<size_t>(width);
            ++count;
        }
        if (i == start) {
            return {};
        }
        return {static_cast<int>(start), static_cast<int>(i - start)};
    }
};

}  // namespace

WordSpan WordAt(std::u16string_view text, int position, LetterOrDigitTest isLetterOrDigit) {
    if (position < 0 || static_cast<size_t>(position) > text.size()) {
        return {};
    }
    Scanner scan{text, isLetterOrDigit};
    size_t start = static_cast<size_t>(position);
    // Walk back over characters that would continue a word.
    while (start > 0) {
        int width = 0;
        CodePointBefore(text, start, &width);
        size_t prev = start - static_cast<size_t>(width);
        // Reading forwards again from `prev` matters when `position` splits a surrogate pair:
        // CodePointBefore then sees just the high half, while this call gets the whole character.
        char32_t c = CodePointAt(text, prev, &width);
        if (scan.Plain(c)) {
            start = prev;
            continue;
        }
        // "." and "@" continue a word only when a word character stands
        // before them.
        if ((c == '.' || c == '@') && prev > 0 && scan.WordCharAt(prev, true)) {
            int w2 = 0;
            if (scan.Plain(CodePointBefore(text, prev, &w2))) {
                start = prev;
                continue;
            }
        }
        break;
    }
    // The walk back may have passed a "." or "@" that cannot start a word.
    while (start < static_cast<size_t>(position)) {
        int width = 0;
        char32_t c = CodePointAt(text, start, &width);
        if (scan.Plain(c)) {
            break;
        }
        start += static_cast<size_t>(width);
    }
    WordSpan span = scan.From(start);
    // Equality is accepted, so a position right after the last character still finds the word. In
    // a run of 100 letters, position 80 finds none, because the span stops at 63.
    if (span.start < 0 || span.start + span.length < position) {
        return {};
    }
    return span;
}

WordSpan NextWord(std::u16string_view text, int from, LetterOrDigitTest isLetterOrDigit) {
    Scanner scan{text, isLetterOrDigit};
    size_t i = static_cast<size_t>(from < 0 ? 0 : from);
    while (i < text.size()) {
        int width = 0;
        char32_t c = CodePointAt(text, i, &width);
        if (scan.Plain(c)) {
            WordSpan span = scan.From(i);
            size_t end = static_cast<size_t>(span.start + span.length);
            // The length is in UTF-16 units and so is never below the code point count; under 63
            // the limit cannot have cut the word. Otherwise the character at `end` decides, and
            // the bounds test must come before WordCharAt reads it.
            if (span.length < static_cast<int>(kMaxWordCharacters) || end >= text.size() ||
                !scan.WordCharAt(end, true)) {
                return span;
            }
            // A run longer than a word can be is no word: skip all of it.
            while (end < text.size() && scan.WordCharAt(end, true)) {
                ++end;
            }
            i = end;
            continue;
        }
        i += static_cast<size_t>(width);
    }
    return {};
}

WordSpan WithoutFinalStops(std::u16string_view text, WordSpan span) {
    // Keeps at least one character, and a span with no word (length 0) comes back unchanged
    // without the text being read.
    while (span.length > 1 && text[static_cast<size_t>(span.start + span.length - 1)] == u'.') {
        --span.length;
    }
    return span;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = i + len <= text.size();
        for (size_t k = 1; valid && k < len; ++k) {
            unsigned char cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
            } else {
                cp = (cp << 6) | (cont & 0x3F);
            }
        }
        // Rejects overlong forms (C0 80), values above U+10FFFF and encoded surrogates (ED A0 80).
        // Only one byte is skipped, so decoding resumes at the next one: a cut-off E2 82 at the
        // end gives two U+FFFD.
        if (!valid || (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half has been used; without this step it would be met again as a lone
            // surrogate.
            ++i;
        }
        AppendUtf8(out, cp);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

}  // namespace vantrel
