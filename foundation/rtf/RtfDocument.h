// The body's rich text as a plain model: paragraphs of formatted runs, with
// the font and colour tables that RTF keeps them in.
//
// Text is UTF-8. Inside a paragraph a tab is "\t" and a line break (RTF
// \line) is U+2028; paragraphs are the elements of `paragraphs`, so the
// plain text of a document is its paragraphs joined with "\n".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::rtf {

inline constexpr const char* kLineBreak = "\xE2\x80\xA8";  // U+2028

struct RtfFont {
    std::string name;  // the face name, "Arial"
    int charset = 0;   // \fcharset: 0 ANSI, 2 symbol, 204 Cyrillic, ...
};

struct RtfColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const RtfColour&) const = default;
};

struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;       // index into the font table; -1 the document's default
    int halfPoints = 0;  // size in half points; 0 the reader's default
    int colour = 0;      // index into the colour table; 0 the automatic colour
    bool operator==(const RtfCharFormat&) const = default;
};

enum class RtfAlign { Left, Centre, Right, Justify };

struct RtfRun {
    std::string text;
    RtfCharFormat format;
};

struct RtfParagraph {
    RtfAlign align = RtfAlign::Left;
    int leftIndent = 0;   // twips
    int rightIndent = 0;  // twips
    int firstIndent = 0;  // twips, relative to the left indent
    std::vector<RtfRun> runs;

    std::string Text() const;
};

struct RtfDocument {
    std::vector<RtfFont> fonts;
    // Entry 0 is the automatic colour and its value is not used.
    std::vector<RtfColour> colours{RtfColour{}};
    std::vector<RtfParagraph> paragraphs;
    int codePage = 1252;  // \ansicpg: the code page of \'hh and of plain bytes
    int defaultFont = 0;  // \deff

    // The paragraphs' texts joined with "\n".
    std::string PlainText() const;
    // Appends a run to the last paragraph (made when there is none), joined
    // to the last run when the formats are equal.
    void Append(std::string_view text, const RtfCharFormat& format);
    // One paragraph per line of `text` ("\n"), every run in `format`.
    static RtfDocument FromPlainText(std::string_view text, const RtfCharFormat& format = {});
};

}  // namespace vantrel::rtf
