/*
 * Turns marked-up text into positioned words. A scanner walks the text once and reports
 * characters, bold changes and colours to a sink. The parser is such a sink: it collects
 * characters into a word and flushes it at blanks, newlines, tabs, the end of bold and the end of
 * the text. A flush measures the word through the surface, wraps or breaks it when the line lacks
 * room, and draws it unless measuring. The surface is borrowed for the length of one pass.
 */
#include "foundation/ui/markup/rules/MarkupParser.h"

#include <algorithm>

namespace vantrel {

void ScanMarkup(std::string_view markup, IMarkupSink& sink) {
    const size_t n = markup.size();
    size_t i = 0;
    while (i < n) {
        const char c = markup[i];
        if (c != '<') {
            sink.Text(c);
            ++i;
            continue;
        }
        // The zero stands in at the end of the text, so a final "<" matches no tag letter and is
        // shown.
        const char next = i + 1 < n ? markup[i + 1] : '\0';
        if (next == '<') {
            sink.Text('<');
            i += 2;
            continue;
        }
        // Whatever stands between the letter and ">" is part of the tag, so "<Bxy>" works as
        // "<B>". In "a<B" nothing closes it, and the "<" and then the "B" come out as text.
        const size_t close = (next == 'B' || next == 'C' || next == '/') ? markup.find('>', i + 2)
                                                                         : std::string_view::npos;
        if (close == std::string_view::npos) {
            sink.Text('<');  // starts no tag: shown as it stands
            ++i;
            continue;
        }
        i = close + 1;
        if (next == 'B') {
            sink.BoldOn();
        } else if (next == '/') {
            sink.CloseTag();
        } else {
            const size_t nameEnd = markup.find('<', i);
            if (nameEnd == std::string_view::npos) {
                return;  // a colour name that never ends takes the rest
            }
            sink.Colour(markup.substr(i, nameEnd - i));
            // In "<C>QC_ORANGE</C>x" the name covers positions 3 to 11 and scanning resumes at 12.
            // The "</C>" there is reported as a closing tag, which also ends bold.
            i = nameEnd;  // the "<" opens the next tag (normally "</C>")
        }
    }
}

MarkupExtent CMarkupParser::Layout(IMarkupSurface& surface, std::string_view markup,
                                   bool measureOnly, int wrapWidth, int clientWidth,
                                   MarkupColour baseColour) {
    m_surface = &surface;
    m_measureOnly = measureOnly;
    m_wrapWidth = wrapWidth;
    m_clientWidth = clientWidth;
    m_word.clear();
    m_bold = false;
    m_colour = baseColour;
    m_penX = m_originX;
    m_penY = m_originY;
    m_widest = m_originX;

    ScanMarkup(markup, *this);
    if (!m_word.empty()) {
        Flush();
    }
    // The last line has no newline of its own, so its height and width are added here. Empty text
    // measures one line high.
    NewLine();

    const MarkupExtent extent{m_widest - m_originX + 1, m_penY - m_originY};
    m_penX = m_originX;
    m_penY = m_originY;
    m_widest = m_originX;
    m_surface = nullptr;
    return extent;
}

void CMarkupParser::Text(char c) {
    if (c == '\r') {
        return;  // line ends may come as CR LF
    }
    if (c == ' ') {
        m_word += c;  // the blank belongs to the word it ends
        Flush();
    } else if (c == '\n') {
        Flush();
        NewLine();
    } else if (c == '\t') {
        Flush();
        Tab();
    } else {
        m_word += c;
    }
}

void CMarkupParser::BoldOn() {
    m_bold = true;
}

void CMarkupParser::CloseTag() {
    if (m_bold) {
        Flush();  // the word collected so far is drawn bold first
    }
    m_bold = false;
}

void CMarkupParser::Colour(std::string_view name) {
    m_colour = m_surface->ColourByName(name);
}

void CMarkupParser::Flush() {
    const int width = m_surface->MeasureWord(m_word, m_bold);
    // Breaking needs a positive line width, hence the second comparison with the origin.
    if (m_breakLongWords && width > m_wrapWidth - m_originX && m_wrapWidth > m_originX) {
        BreakLongWord();
        return;
    }
    if (m_penX + width > m_wrapWidth && m_penX != m_originX) {
        NewLine();
    }
    Put(m_word, width);
    m_word.clear();
}

void CMarkupParser::Put(std::string_view piece, int width) {
    if (!m_measureOnly && !piece.empty()) {
        m_surface->DrawWord(m_penX, m_penY, piece, m_bold, m_colour);
    }
    m_penX += width;
}

namespace {

// The length of the first UTF-8 character of `text` (1 for a stray byte).
size_t CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    // A byte from 0x80 to 0xBF cannot lead a character and counts as 1. A sequence cut short ends
    // before the first byte that does not continue it, so the result is at least 1 and the
    // caller's loop advances.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size());
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return i;
        }
    }
    return length;
}

}  // namespace

void CMarkupParser::BreakLongWord() {
    if (m_penX != m_originX) {
        NewLine();
    }
    const int lineWidth = m_wrapWidth - m_originX;
    // This is a view into the word buffer, so the buffer may be cleared only after the last piece
    // is placed.
    std::string_view rest = m_word;
    while (!rest.empty()) {
        // The most whole characters that fit on the line, at least one.
        size_t fits = CharacterLength(rest);
        while (fits < rest.size()) {
            const size_t next = fits + CharacterLength(rest.substr(fits));
            // The whole prefix is measured rather than adding up single characters. With a line of
            // 10 and characters 4 wide, "abcde" splits into "ab", "cd" and "e".
            if (m_surface->MeasureWord(rest.substr(0, next), m_bold) > lineWidth) {
                break;
            }
            fits = next;
        }
        const std::string_view piece = rest.substr(0, fits);
        Put(piece, m_surface->MeasureWord(piece, m_bold));
        rest.remove_prefix(fits);
        // No new line after the last piece, so the next word can continue behind it.
        if (!rest.empty()) {
            NewLine();
        }
    }
    m_word.clear();
}

void CMarkupParser::NewLine() {
    m_penY += m_surface->LineHeight();
    if (m_penX > m_widest) {
        m_widest = m_penX;
    }
    m_penX = m_originX;
}

void CMarkupParser::Tab() {
    if (m_penX + m_tabWidth > m_clientWidth) {
        NewLine();
    } else {
        m_penX += m_tabWidth;
    }
}

}  // namespace vantrel
