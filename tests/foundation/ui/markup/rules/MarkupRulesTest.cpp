// The markup rules apart from any window: StripMarkup, EscapeMarkup and the
// parser's layout on a fixed-width surface. No Qt, so these also run under
// the sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/markup/rules/MarkupParser.h"

using namespace vantrel;

namespace {

constexpr MarkupColour kBlack = 0x02000000;
constexpr MarkupColour kRed = 0x020000CC;
constexpr MarkupColour kOrange = 0x020099CC;
constexpr MarkupColour kGrey = 0x02999999;

// Every character is 10 pixels wide (12 in bold), every line 16 high; the
// words drawn are recorded.
class FixedSurface : public IMarkupSurface {
public:
    struct Drawn {
        int x, y;
        std::string word;
        bool bold;
        MarkupColour colour;
    };

    int MeasureWord(std::string_view word, bool bold) override {
        return static_cast<int>(word.size()) * (bold ? 12 : 10);
    }
    int LineHeight() override { return 16; }
    void DrawWord(int x, int y, std::string_view word, bool bold, MarkupColour colour) override {
        drawn.push_back({x, y, std::string(word), bold, colour});
    }
    MarkupColour ColourByName(std::string_view name) override {
        if (name == "QC_ERROR_TITLE") {
            return kRed;
        }
        return name == "QC_ORANGE" ? kOrange : kBlack;
    }

    std::string Joined() const {
        std::string all;
        for (const Drawn& d : drawn) {
            all += d.word;
        }
        return all;
    }

    std::vector<Drawn> drawn;
};

MarkupExtent Draw(CMarkupParser& parser, FixedSurface& surface, std::string_view text,
                  int wrap = 1000, int client = 1000, MarkupColour base = kBlack) {
    surface.drawn.clear();
    return parser.Layout(surface, text, false, wrap, client, base);
}

std::string Strip(std::string_view markup) {
    std::string plain;
    StripMarkup(markup, plain);
    return plain;
}

}  // namespace

TEST(MarkupRules, StripTable) {
    const struct {
        const char* markup;
        const char* plain;
    } rows[] = {
        {"plain text", "plain text"},
        {"<C>QC_ERROR_TITLE</C>Title\n\n<C>QC_NORMAL_TEXT</C>Why <B>it failed</B>.",
         "Title\n\nWhy it failed."},
        {"a<B>b</B>c", "abc"},
        // A "<" that starts no tag is text.
        {"x < y", "x < y"},
        {"ends with <", "ends with <"},
        {"a <x> b", "a <x> b"},
        {"<C>QC_ORANGE unclosed colour", ""},
        {"cut </B", "cut </B"},
        {"cut <B", "cut <B"},
        {"<Bold> run", " run"},
        {"<C>QC_ORANGE< after", "< after"},
        {"<", "<"},
        {"", ""},
        {"1 << 2", "1 < 2"},
        {"tab\tand\nline", "tab\tand\nline"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Strip(row.markup), std::string(row.plain));
    }
    std::string appended = "keep:";
    StripMarkup("<B>more</B>", appended);
    EXPECT_EQ(appended, std::string("keep:more"));
}

// What the label draws and what StripMarkup gives are the same
// characters (less the line ends and tabs, which move the pen), on chosen
// texts and on random strings of the markup's own characters.
TEST(MarkupParser, DrawingAndStripAgreeOnEveryText) {
    std::vector<std::string> texts = {
        "x < y and more words",
        "if a<b then",
        "<C>QC_ERROR_TITLE</C>T\n<C>N</C>a <B>b</B>",
        "<Bx",
        "</",
        "<C>",
        "<C>name",
        "<<<",
        "a<B>b<</B>c",
        "<C>QC_ORANGE< rest </B>x",
    };
    uint32_t seed = 12345;
    const char alphabet[] = "<>BC/ ab\n\t";
    for (int t = 0; t < 2000; ++t) {
        std::string text;
        const int length = 1 + static_cast<int>(seed % 12);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        CMarkupParser parser;
        FixedSurface surface;
        Draw(parser, surface, text);
        std::string plain = Strip(text);
        std::erase_if(plain, [](char c) { return c == '\n' || c == '\t'; });
        EXPECT_EQ(surface.Joined(), plain) << "text \"" << text << "\"";
    }
}

// Broken between characters when asked: every piece within the wrap
// width, nothing lost, a multi-byte character never split.
TEST(MarkupParser, LongWordsBreakWhenAsked) {
    CMarkupParser parser;
    parser.SetBreakLongWords(true);
    FixedSurface surface;
    const MarkupExtent extent = Draw(parser, surface, "go abcdefghijklmnopqrstuvwxy end", 100);
    EXPECT_EQ(surface.Joined(), std::string("go abcdefghijklmnopqrstuvwxy end"));
    EXPECT_TRUE(extent.width <= 101);
    // "go ", then 10 + 10 characters, then "uvwxy " with "end" after it.
    EXPECT_EQ(extent.height, 16 * 4);
    EXPECT_EQ(surface.drawn[1].word, std::string("abcdefghij"));
    EXPECT_EQ(surface.drawn[1].y, 16);
    // "ä" is two bytes (20 pixels here): never cut in half.
    Draw(parser, surface, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 50);
    EXPECT_EQ(surface.drawn.size(), size_t(3));
    for (const auto& piece : surface.drawn) {
        EXPECT_EQ(piece.word, std::string("\xc3\xa4\xc3\xa4"));
    }
    // Off (the default) a long word keeps to one line.
    CMarkupParser plain;
    EXPECT_EQ(Draw(plain, surface, "abcdefghijklmnopqrstuvwxy", 100).height, 16);
}

TEST(MarkupRules, EscapeRoundTrips) {
    const char* texts[] = {"<B>",      "<C>QC_ERROR_TITLE</C>", "<",
                           "a<<b",     "\"Bob\" <bob@x.org>",   "</B></C>",
                           "Grüße <B>"};
    for (const char* text : texts) {
        EXPECT_EQ(Strip(EscapeMarkup(text)), std::string(text));
    }
    EXPECT_EQ(EscapeMarkup("a<b"), std::string("a<<b"));
}

TEST(MarkupParser, ErrorTextIsRedThenBlack) {
    CMarkupParser parser;
    FixedSurface s;
    const MarkupExtent extent =
        Draw(parser, s, "<C>QC_ERROR_TITLE</C>Failed\n\n<C>QC_NORMAL_TEXT</C>No network.");
    EXPECT_EQ(s.drawn.size(), size_t(3));
    EXPECT_EQ(s.drawn[0].word, std::string("Failed"));
    EXPECT_EQ(s.drawn[0].colour, kRed);
    EXPECT_EQ(s.drawn[0].y, 0);
    EXPECT_EQ(s.drawn[1].word, std::string("No "));
    EXPECT_EQ(s.drawn[1].colour, kBlack);
    EXPECT_EQ(s.drawn[1].y, 32);  // line 3
    EXPECT_EQ(s.drawn[2].word, std::string("network."));
    EXPECT_EQ(s.drawn[2].x, 30);
    EXPECT_EQ(extent.width, 111);
    EXPECT_EQ(extent.height, 48);
}

TEST(MarkupParser, BoldRuns) {
    CMarkupParser parser;
    FixedSurface s;
    // A word right before the tag joins the bold word.
    Draw(parser, s, "pre<B>bold</B> after");
    EXPECT_EQ(s.drawn.size(), size_t(3));
    EXPECT_EQ(s.drawn[0].word, std::string("prebold"));
    EXPECT_TRUE(s.drawn[0].bold);
    EXPECT_EQ(s.drawn[2].word, std::string("after"));
    EXPECT_FALSE(s.drawn[1].bold && !s.drawn[2].bold);
    EXPECT_EQ(s.drawn[2].x, 7 * 12 + 10);
    // With a blank before the tag only the tagged word is bold.
    Draw(parser, s, "pre <B>bold</B>");
    EXPECT_EQ(s.drawn.size(), size_t(2));
    EXPECT_FALSE(s.drawn[0].bold);
    EXPECT_EQ(s.drawn[1].word, std::string("bold"));
    EXPECT_TRUE(s.drawn[1].bold);
    EXPECT_EQ(s.drawn[1].x, 40);
}

TEST(MarkupParser, Wrapping) {
    CMarkupParser parser;
    FixedSurface s;
    // Three words of 60 pixels in 100: one a line.
    MarkupExtent e = Draw(parser, s, "aaaaa bbbbb ccccc", 100, 100);
    EXPECT_EQ(s.drawn.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.drawn[i].x, 0);
        EXPECT_EQ(s.drawn[i].y, int(16 * i));
    }
    EXPECT_EQ(e.width, 61);
    EXPECT_EQ(e.height, 48);
    // One word wider than the limit stays on the first line.
    e = Draw(parser, s, "aaaaaaaaaaaaaaa", 100, 100);
    EXPECT_EQ(e.width, 151);
    EXPECT_EQ(e.height, 16);
    // A tab that would pass the right edge starts a new line.
    e = Draw(parser, s, "aaaaaaaaa\tb", 100, 100);
    EXPECT_EQ(s.drawn.back().word, std::string("b"));
    EXPECT_EQ(s.drawn.back().x, 0);
    EXPECT_EQ(s.drawn.back().y, 16);
    Draw(parser, s, "aaaaaa\tb", 100, 100);
    EXPECT_EQ(s.drawn.back().x, 85);
    EXPECT_EQ(s.drawn.back().y, 0);
    // An empty text is one empty line.
    e = Draw(parser, s, "", 100, 100);
    EXPECT_EQ(e.width, 1);
    EXPECT_EQ(e.height, 16);
    EXPECT_TRUE(s.drawn.empty());
    // A newline first is a line break, not a character.
    Draw(parser, s, "\nx", 100, 100);
    EXPECT_EQ(s.drawn.size(), size_t(1));
    EXPECT_EQ(s.drawn[0].word, std::string("x"));
    EXPECT_EQ(s.drawn[0].y, 16);
}

TEST(MarkupParser, MeasureAndDrawAgree) {
    CMarkupParser parser;
    FixedSurface s;
    const char* text = "lead<B>in bold and <C>QC_ORANGE</C>on</B> then more words";
    const MarkupExtent measured = parser.Layout(s, text, true, 120, 120, kBlack);
    EXPECT_TRUE(s.drawn.empty());
    const MarkupExtent drawn = Draw(parser, s, text, 120, 120);
    EXPECT_EQ(drawn.width, measured.width);
    EXPECT_EQ(drawn.height, measured.height);
    EXPECT_EQ(s.drawn[0].word, std::string("leadin "));
    EXPECT_TRUE(s.drawn[0].bold);
}

TEST(MarkupParser, StateNeverLeaksIntoTheNextText) {
    CMarkupParser parser;
    FixedSurface s;
    Draw(parser, s, "<C>QC_ERROR_TITLE</C><B>open bold and red");
    EXPECT_TRUE(s.drawn.back().bold);
    EXPECT_EQ(s.drawn.back().colour, kRed);
    Draw(parser, s, "plain");
    EXPECT_EQ(s.drawn.size(), size_t(1));
    EXPECT_FALSE(s.drawn[0].bold);
    EXPECT_EQ(s.drawn[0].colour, kBlack);
    // A pass cut inside a tag does not swallow the next text.
    Draw(parser, s, "cut <C>QC_OR");
    Draw(parser, s, "whole");
    EXPECT_EQ(s.Joined(), std::string("whole"));
    // The base colour comes from the caller each pass.
    Draw(parser, s, "grey", 1000, 1000, kGrey);
    EXPECT_EQ(s.drawn[0].colour, kGrey);
    Draw(parser, s, "<C>QC_ORANGE</C>tagged", 1000, 1000, kGrey);
    EXPECT_EQ(s.drawn[0].colour, kOrange);
}

TEST(MarkupParser, EscapedHostileTextDrawsAsItsCharacters) {
    const char* hostile[] = {"<B>", "<C>QC_ERROR_TITLE</C>", "<", "a < b", "</B>x", "<C>QC_ORANGE"};
    CMarkupParser parser;
    FixedSurface s;
    for (const char* text : hostile) {
        // Embedded between the program's own markup: the outside text is
        // drawn as it is and the markup after it still works.
        const std::string markup = "<B>From:</B> " + EscapeMarkup(text) + "\n<B>end</B>";
        Draw(parser, s, markup);
        std::string plain;
        bool afterOwn = false;
        for (const auto& d : s.drawn) {
            if (d.word == "end") {
                EXPECT_TRUE(d.bold);
                afterOwn = true;
                continue;
            }
            if (d.word == "From:") {
                continue;
            }
            EXPECT_FALSE(d.bold) << text;
            EXPECT_EQ(d.colour, kBlack);
            plain += d.word;
        }
        EXPECT_TRUE(afterOwn) << text;
        EXPECT_EQ(plain, " " + std::string(text));
    }
}
