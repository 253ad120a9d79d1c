/*
 * Lays out marked-up text in one pass of a state machine fed character by character. Characters
 * collect in a word buffer, which is flushed at a blank, newline or tab, at the end of bold and at
 * the end of the text. A flush measures the word through the surface, wraps if needed, draws
 * unless measuring, and moves the pen. Pen, style and state are reset on entry, so a drawing pass
 * starts exactly like the measuring pass before it.
 */
#include "foundation/ui/markup/MarkupParser.h"

namespace vantrel {

MarkupExtent CMarkupParser::Layout(IMarkupSurface& surface, std::string_view markup,
                                   bool measureOnly, int wrapWidth, int clientWidth,
                                   MarkupColour baseColour) {
    m_surface = &surface;
    m_measureOnly = measureOnly;
    m_wrapWidth = wrapWidth;
    m_clientWidth = clientWidth;
    m_word.clear();
    m_colourName.clear();
    m_bold = false;
    m_colourTag = false;
    m_state = kStart;
    m_colour = baseColour;
    m_penX = m_originX;
    m_penY = m_originY;
    m_widest = m_originX;

    for (const char c : markup) {
        if (c == '\r') {
            continue;  // line ends may come as CR LF
        }
        switch (m_state) {
            case kStart:
            case kText:
                // A newline or tab that opens the text counts as one, not as
                // a character of the first word.
                if (c == '<') {
                    m_state = kTagOpen;
                    break;
                }
                m_state = kText;
                if (c == ' ') {
                    m_word += c;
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
                break;
            case kTagOpen:
                if (c == 'B') {
                    m_bold = true;
                    m_state = kInTag;
                } else if (c == 'C') {
                    m_colourName.clear();
                    m_colourTag = true;
                    m_state = kInTag;
                } else if (c == '/') {
                    // The pending word must go out while the flag is still set, or it would be
                    // measured and drawn in the normal font.
                    if (m_bold) {
                        Flush();
                    }
                    m_bold = false;
                    m_state = kInTag;
                } else if (c == '<') {
                    m_word += '<';  // "<<": a literal "<"
                    m_state = kText;
                }
                break;
            case kInTag:
                if (c == '>') {
                    // The colour flag outlives the opening tag's ">", so the name is collected
                    // next. The "<" after the name clears it, and the ">" of "</C>" then leads
                    // back to text.
                    m_state = m_colourTag ? kColourName : kText;
                }
                break;
            case kColourName:
                if (c == '<') {
                    m_colour = m_surface->ColourByName(m_colourName);
                    m_colourTag = false;
                    m_state = kTagOpen;
                } else {
                    m_colourName += c;
                }
                break;
            default:
                break;
        }
    }
    if (!m_word.empty()) {
        Flush();
    }
    // Closes the last line: adds its height and takes its width into the maximum. Empty markup
    // therefore still measures one line high and 1 wide.
    NewLine();

    const MarkupExtent extent{m_widest - m_originX + 1, m_penY - m_originY};
    m_penX = m_originX;
    m_penY = m_originY;
    m_widest = m_originX;
    m_surface = nullptr;
    return extent;
}

void CMarkupParser::Flush() {
    const int width = m_surface->MeasureWord(m_word, m_bold);
    // A word at the line start stays there even if too wide, since wrapping would just leave an
    // empty line. With wrap width 100, pen 80 and a word of 30, 110 passes 100 and the word moves
    // down.
    if (m_penX + width > m_wrapWidth && m_penX != m_originX) {
        NewLine();
    }
    if (!m_measureOnly && !m_word.empty()) {
        m_surface->DrawWord(m_penX, m_penY, m_word, m_bold, m_colour);
    }
    m_penX += width;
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
    // Tabs are checked against the client width, not the wrap width.
    if (m_penX + m_tabWidth > m_clientWidth) {
        NewLine();
    } else {
        m_penX += m_tabWidth;
    }
}

}  // namespace vantrel
