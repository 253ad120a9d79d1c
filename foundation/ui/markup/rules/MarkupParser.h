// Layout of a marked-up text (see Markup.h) into words, lines and colours.
//
// The parser knows nothing of fonts or windows: a surface measures and draws
// words. The label draws through a QPainter; tests use a fixed-width surface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// A colour as the theme gives it: 0x02BBGGRR.
using MarkupColour = uint32_t;

class IMarkupSurface {
public:
    virtual ~IMarkupSurface() = default;
    // Width of `word` (UTF-8, blanks included) in the normal or bold font.
    virtual int MeasureWord(std::string_view word, bool bold) = 0;
    // The height of every line: that of the bold font.
    virtual int LineHeight() = 0;
    // Draws `word` with its top-left corner at (x, y).
    virtual void DrawWord(int x, int y, std::string_view word, bool bold, MarkupColour colour) = 0;
    // The colour of a colour tag's name.
    virtual MarkupColour ColourByName(std::string_view name) = 0;
};

// What a marked-up text says, in order. One scanner serves drawing,
// measuring and StripMarkup, so what is drawn and the plain text always agree.
class IMarkupSink {
public:
    virtual ~IMarkupSink() = default;
    // A character of the text (blanks, newlines and tabs included).
    virtual void Text(char c) = 0;
    // "<B...>": bold from here on.
    virtual void BoldOn() = 0;
    // "</...>": ends bold.
    virtual void CloseTag() = 0;
    // "<C...>name" followed by the next tag: the colour of that name.
    virtual void Colour(std::string_view name) = 0;
};

// Scans `markup` into `sink`. A tag is "<B", "<C" or "</" up to the next
// ">"; "<<" is one "<". A "<" that starts no tag (any other character
// follows, or no ">" closes it) is text. A colour name runs to the next "<";
// with none the rest of the text is the name and nothing of it is shown.
void ScanMarkup(std::string_view markup, IMarkupSink& sink);

struct MarkupExtent {
    int width = 0;
    int height = 0;
};

class CMarkupParser : private IMarkupSink {
public:
    static constexpr int kDefaultTabWidth = 25;

    // One layout pass over `markup`. Words wrap when they would pass
    // `wrapWidth`; a tab that would pass `clientWidth` starts a new line.
    // With `measureOnly` nothing is drawn. Every pass starts from the same
    // state (normal font, `baseColour`), so what one text leaves open never
    // reaches the next text, nor the drawing pass of the same one.
    MarkupExtent Layout(IMarkupSurface& surface, std::string_view markup, bool measureOnly,
                        int wrapWidth, int clientWidth, MarkupColour baseColour);

    void SetOrigin(int x, int y) {
        m_originX = x;
        m_originY = y;
    }
    void SetTabWidth(int width) { m_tabWidth = width; }
    // A word wider than a whole line is broken between characters over as
    // many lines as it needs (off by default: such a word then passes the
    // wrap width on a line of its own).
    void SetBreakLongWords(bool on) { m_breakLongWords = on; }
    int TabWidth() const { return m_tabWidth; }

private:
    void Text(char c) override;
    void BoldOn() override;
    void CloseTag() override;
    void Colour(std::string_view name) override;

    void Flush();
    // Draws (or measures) `piece` at the pen and moves the pen past it.
    void Put(std::string_view piece, int width);
    // Breaks a word that no line can hold over several lines.
    void BreakLongWord();
    void NewLine();
    void Tab();

    IMarkupSurface* m_surface = nullptr;
    bool m_measureOnly = true;
    int m_wrapWidth = -1;
    int m_clientWidth = 0;

    std::string m_word;
    bool m_bold = false;
    int m_widest = 0;
    int m_penX = 0;
    int m_penY = 0;
    int m_originX = 0;
    int m_originY = 0;
    MarkupColour m_colour = 0x02000000;
    int m_tabWidth = kDefaultTabWidth;
    bool m_breakLongWords = false;
};

}  // namespace vantrel
