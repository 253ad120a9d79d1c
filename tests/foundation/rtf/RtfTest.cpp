// The body's RTF reader and writer: the subset it reads, what it skips, that
// damaged input still gives its text, and that what it writes reads back the
// same, in our reader and in two independent ones (unrtf, pandoc).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/rtf/Rtf.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::rtf {
namespace {

// One case of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The input is a std::string so that a row can build it,
// as the overlong word and the deep groups do; the expected text is UTF-8.
struct ReadRow {
    const char* name;
    std::string rtf;
    std::string text;
};

class RtfReadText : public testing::TestWithParam<ReadRow> {};

TEST_P(RtfReadText, GivesThePlainText) {
    EXPECT_EQ(RtfToPlainText(GetParam().rtf), GetParam().text);
}

// Deep(2) gives {\rtf1 {{deep}} end}. At the 100,000 levels used below, a reader that called
// itself for each group could run out of stack.
std::string Deep(int depth) {
    return "{\\rtf1 " + std::string(depth, '{') + "deep" + std::string(depth, '}') + " end}";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RtfReadText,
    testing::Values(
        ReadRow{"Plain", "{\\rtf1\\ansi Hello world}", "Hello world"},
        ReadRow{"Paragraphs", "{\\rtf1 one\\par two\\par\nthree}", "one\ntwo\nthree"},
        ReadRow{"FinalParEndsAnEmptyParagraph", "{\\rtf1 one\\par }", "one\n"},
        ReadRow{"LineBreaksInTheSourceAreNotText", "{\\rtf1 on\r\ne}", "one"},
        ReadRow{"EscapedSpecials", "{\\rtf1 a\\\\b\\{c\\}}", "a\\b{c}"},
        ReadRow{"TabAndLine", "{\\rtf1 a\\tab b\\line c}",
                "a\tb\xE2\x80\xA8"
                "c"},
        ReadRow{"UnicodeSkipsItsFallback", "{\\rtf1\\uc1 caf\\u233\\'e9!}", "caf\xC3\xA9!"},
        ReadRow{"UnicodeFallbackOfTwo", "{\\rtf1\\uc2 \\u8364 EUR x}",
                "\xE2\x82\xAC"
                "R x"},
        ReadRow{"UnicodeWithoutFallback", "{\\rtf1\\uc0 \\u8364 x}",
                "\xE2\x82\xAC"
                "x"},
        ReadRow{"NegativeUnicode", "{\\rtf1 \\u-3?}", "\xEF\xBF\xBD"},  // U+FFFD
        ReadRow{"SurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
        ReadRow{"LoneSurrogate", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx"},
        ReadRow{"HexInCodePage1252", "{\\rtf1\\ansi\\ansicpg1252 \\'80 \\'e9}",
                "\xE2\x82\xAC \xC3\xA9"},
        ReadRow{"HexInCodePage1251", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\xD0\x90\xD0\xB1"},
        ReadRow{"HexInTheFontsCharset",
                "{\\rtf1\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
                "\\f1\\'c0\\f0\\'c0}",
                "\xD0\x90\xC3\x80"},
        ReadRow{"DoubleByteCodePage", "{\\rtf1\\ansicpg932 \\'82\\'a0}", "\xE3\x81\x82"},
        ReadRow{"UnknownWordsSkipped", "{\\rtf1 \\foo123 a\\bar-5 b\\zzz c}", "abc"},
        ReadRow{"StarDestinationsSkipped", "{\\rtf1{\\*\\generator Riched20;}{\\*\\x {y}}ok}",
                "ok"},
        ReadRow{"TablesAreNotText",
                "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
                "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}body}",
                "body"},
        ReadRow{"PicturesAndObjectsDropped",
                "{\\rtf1 a{\\pict\\wmetafile8 0102ff}b{\\object{\\*\\objdata 00}{\\result r}}c}",
                "abc"},
        ReadRow{"FieldKeepsItsResult",
                "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt site}}.}",
                "see site."},
        ReadRow{"HiddenTextDropped", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd"},
        ReadRow{"NamedCharacters", "{\\rtf1 a\\emdash b\\~c\\lquote}",
                "a\xE2\x80\x94"
                "b\xC2\xA0"
                "c\xE2\x80\x98"},
        ReadRow{"BinarySkipped", "{\\rtf1 a\\bin3 {}}b}", "ab"},
        ReadRow{"BinaryLongerThanTheInput", "{\\rtf1 a\\bin99999 xyz", "a"},
        ReadRow{"CutInsideAGroup", "{\\rtf1 {\\b bold", "bold"},
        ReadRow{"CutInsideAWord", "{\\rtf1 text\\pa", "text"},
        ReadRow{"CutInsideHex", "{\\rtf1 text\\'e", "text"},
        ReadRow{"ExtraClosingBraces", "{\\rtf1 a}}}b", "ab"},
        ReadRow{"NotRtfAtAll", "just text", "just text"}, ReadRow{"Empty", "", ""},
        ReadRow{"HugeParameters", "{\\rtf1\\fs99999999999999999\\cf-99999999999 \\u99999999?x}",
                "\xEF\xBF\xBD"
                "x"},
        ReadRow{"OverlongWord", "{\\rtf1 " + std::string("\\") + std::string(100, 'a') + " x}",
                "x"},
        ReadRow{"DeepGroupsStillGiveText", Deep(100000), "deep end"}),
    [](const testing::TestParamInfo<ReadRow>& info) { return std::string(info.param.name); });

// The first run sits in its own group, so its formats end at the brace and "plain" is a second run
// of the same paragraph. Each later paragraph opens with \pard, which drops the alignment and
// indents before it.
TEST(RtfRead, FormatsAndTables) {
    const RtfDocument doc = ReadRtf(
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern\\fcharset0 Courier "
        "New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
        "\\pard\\qc\\li720\\ri360\\fi-180 {\\f0\\fs28\\cf2\\b\\i\\ul\\strike x}"
        "\\b0 plain\\par\\pard\\qr right\\par\\pard\\qj {\\b\\ulnone\\i0 j}}");
    ASSERT_EQ(doc.fonts.size(), 2u);
    EXPECT_EQ(doc.fonts[1].name, "Courier New");
    EXPECT_EQ(doc.defaultFont, 1);
    // Two colours are written but three entries expected: the semicolon right after \colortbl
    // closes an empty entry 0, the automatic colour. So \cf2 means the green one.
    ASSERT_EQ(doc.colours.size(), 3u);
    EXPECT_EQ(doc.colours[2], (RtfColour{0, 128, 0}));
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    const RtfParagraph& first = doc.paragraphs[0];
    EXPECT_EQ(first.align, RtfAlign::Centre);
    EXPECT_EQ(first.leftIndent, 720);
    EXPECT_EQ(first.rightIndent, 360);
    EXPECT_EQ(first.firstIndent, -180);
    ASSERT_EQ(first.runs.size(), 2u);
    const RtfCharFormat& x = first.runs[0].format;
    EXPECT_TRUE(x.bold && x.italic && x.underline && x.strike);
    EXPECT_EQ(x.font, 0);
    // \fs counts half points, so 28 is a 14-point font.
    EXPECT_EQ(x.halfPoints, 28);
    EXPECT_EQ(x.colour, 2);
    EXPECT_EQ(first.runs[1].text, "plain");
    EXPECT_FALSE(first.runs[1].format.bold);
    EXPECT_EQ(doc.paragraphs[1].align, RtfAlign::Right);
    EXPECT_EQ(doc.paragraphs[2].align, RtfAlign::Justify);
    EXPECT_TRUE(doc.paragraphs[2].runs[0].format.bold);
    EXPECT_FALSE(doc.paragraphs[2].runs[0].format.underline);
}

// The colour table has only the entries 0 and 1, so \cf7 falls back to 0. No font table exists, so
// \f9 becomes -1, which cannot be mistaken for an index. The text itself must survive both.
TEST(RtfRead, IndicesBeyondTheTablesFallBackToTheDefaults) {
    const RtfDocument doc = ReadRtf("{\\rtf1{\\colortbl;\\red1\\green1\\blue1;}\\cf7\\f9 x}");
    ASSERT_EQ(doc.paragraphs.at(0).runs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.colour, 0);
    EXPECT_EQ(doc.paragraphs[0].runs[0].format.font, -1);
}

// Offers three times the permitted number of colours and fonts, with font names of 1,000
// characters. The reader must keep no more than kMaxTableEntries of each and cut names to 256, and
// it must still find the "x" that follows the tables.
TEST(RtfRead, TablesAreBounded) {
    std::string rtf = "{\\rtf1{\\colortbl;";
    for (int i = 0; i < 3 * kMaxTableEntries; ++i)
        rtf += "\\red1;";
    rtf += "}{\\fonttbl";
    for (int i = 0; i < 3 * kMaxTableEntries; ++i) {
        rtf += "{\\f" + std::to_string(i) + " " + std::string(1000, 'n') + ";}";
    }
    rtf += "}x}";
    const RtfDocument doc = ReadRtf(rtf);
    EXPECT_LE(doc.colours.size(), static_cast<size_t>(kMaxTableEntries));
    EXPECT_LE(doc.fonts.size(), static_cast<size_t>(kMaxTableEntries));
    EXPECT_LE(doc.fonts.at(0).name.size(), 256u);
    EXPECT_EQ(doc.PlainText(), "x");
}

// Texts that must come back exactly through the writer and the reader.
const std::vector<std::string>& RoundTripTexts() {
    static const std::vector<std::string> texts = {
        "",
        "plain",
        "two\nparagraphs",
        "trailing newline\n",
        "\n\nempty lines\n\n",
        "braces {and} back\\slashes \\par \\u1234",
        "tab\tand line\xE2\x80\xA8"
        "break",
        "caf\xC3\xA9 \xE2\x82\xAC 100 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 "
        "\xE4\xB8\xAD\xE6\x96\x87",
        "emoji \xF0\x9F\x98\x80 and \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
        std::string("controls \x01\x1f\x7f\r and nul ") + std::string(1, '\0') + "!",
        "  leading and trailing spaces  ",
        "semicolon; ? question",
        "0123456789 \\'e9 not hex",
    };
    return texts;
}

TEST(RtfRoundTrip, PlainTextComesBackExactly) {
    for (const std::string& text : RoundTripTexts()) {
        // A failure also prints the generated RTF, which helps to tell a writer's mistake from a
        // reader's.
        EXPECT_EQ(RtfToPlainText(PlainTextToRtf(text)), text) << PlainTextToRtf(text);
    }
}

TEST(RtfRoundTrip, FormattedDocumentComesBackEqual) {
    RtfDocument doc;
    // The second name holds characters with a meaning inside a font table: braces, the backslash,
    // and the semicolon that ends a name. Written without escapes, they would cut the name short
    // or unbalance the groups.
    doc.fonts = {{"Arial", 0}, {"Odd {font}; name\\", 0}};
    // A new document already has colour entry 0, so these two become 1 and 2, and fancy uses {1,
    // 2, 3}.
    doc.colours.push_back({255, 0, 0});
    doc.colours.push_back({1, 2, 3});
    doc.defaultFont = 0;
    RtfCharFormat bold;
    bold.bold = true;
    RtfCharFormat fancy;
    fancy.italic = fancy.underline = fancy.strike = true;
    fancy.font = 1;
    fancy.halfPoints = 30;
    fancy.colour = 2;
    doc.paragraphs.emplace_back();
    // Append adds to the last paragraph, so the order of emplace_back and Append decides where
    // text lands.
    doc.Append("plain ", {});
    doc.Append("bold", bold);
    doc.Append(" caf\xC3\xA9", fancy);
    doc.paragraphs.emplace_back();
    doc.paragraphs.back().align = RtfAlign::Centre;
    doc.paragraphs.back().leftIndent = 45;
    doc.paragraphs.back().firstIndent = -15;
    doc.paragraphs.back().rightIndent = 30;
    doc.Append("centred", bold);
    // This paragraph has an alignment but no runs. It must come back as a third paragraph and not
    // vanish at the end of the file.
    doc.paragraphs.emplace_back();
    doc.paragraphs.back().align = RtfAlign::Right;

    const RtfDocument back = ReadRtf(WriteRtf(doc));
    ASSERT_EQ(back.fonts.size(), 2u);
    EXPECT_EQ(back.fonts[1].name, doc.fonts[1].name);
    EXPECT_EQ(back.colours, doc.colours);
    // This check and the one on the runs are ASSERTs because the loops index back by the counts of
    // doc; a shorter result would be read out of bounds.
    ASSERT_EQ(back.paragraphs.size(), doc.paragraphs.size());
    for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const RtfParagraph& want = doc.paragraphs[p];
        const RtfParagraph& got = back.paragraphs[p];
        EXPECT_EQ(got.align, want.align) << p;
        EXPECT_EQ(got.leftIndent, want.leftIndent) << p;
        EXPECT_EQ(got.rightIndent, want.rightIndent) << p;
        EXPECT_EQ(got.firstIndent, want.firstIndent) << p;
        ASSERT_EQ(got.runs.size(), want.runs.size()) << p;
        for (size_t r = 0; r < want.runs.size(); ++r) {
            EXPECT_EQ(got.runs[r].text, want.runs[r].text);
            EXPECT_EQ(got.runs[r].format, want.runs[r].format) << p << "/" << r;
        }
    }
}

// Characters outside ASCII must go out as escapes, so the file does not depend on the code page a
// reader assumes.
TEST(RtfWrite, StartsAsRtfAndUsesOnlyAscii) {
    const std::string rtf = PlainTextToRtf("caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_TRUE(LooksLikeRtf(rtf));
    for (const char c : rtf) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass this comparison
        // without the cast.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    }
}

// 0xFF can never start a UTF-8 sequence, and 0xC3 lacks its second byte at the end of the text.
// Each becomes one U+FFFD, while the letters around them stay.
TEST(RtfWrite, InvalidUtf8BecomesTheReplacementCharacter) {
    EXPECT_EQ(RtfToPlainText(PlainTextToRtf("a\xFF"
                                            "b\xC3")),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

// The independent readers, run on a file of ours.
std::string RunReader(const std::string& command, const std::string& rtf) {
    const auto path = test::TestRoot() / "body.rtf";
    test::WriteFileBytes(path, std::vector<uint8_t>(rtf.begin(), rtf.end()));
    // The quotes keep a path with spaces together in the shell. popen captures standard output
    // only, and the redirection keeps the readers' messages out of the test log.
    const std::string line = command + " '" + path.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // popen only starts a shell, so it succeeds even if the reader is not installed; that case
        // shows up here as a non-zero status.
        EXPECT_EQ(pclose(pipe), 0) << line;
    } else {
        ADD_FAILURE() << "cannot run " << line;
    }
    return out;
}

// Builds the body shared by both reader tests, whose expected strings repeat its text, so a change
// here means changing them too. The first paragraph mixes characters that need escapes with bold
// and italic; the second is centred, with an underlined run and a red Cyrillic one. Colour 1 is
// the entry pushed here, as entry 0 already exists, and 20 half points make 10 points.
RtfDocument SampleBody() {
    RtfDocument doc;
    doc.fonts = {{"Arial", 0}};
    doc.colours.push_back({255, 0, 0});
    RtfCharFormat plain;
    plain.font = 0;
    plain.halfPoints = 20;
    RtfCharFormat bold = plain;
    bold.bold = true;
    RtfCharFormat italic = plain;
    italic.italic = true;
    RtfCharFormat under = plain;
    under.underline = true;
    RtfCharFormat red = plain;
    red.colour = 1;
    doc.paragraphs.emplace_back();
    doc.Append("Dear {Ann}, caf\xC3\xA9 costs 3 \xE2\x82\xAC \\ ", plain);
    doc.Append("bold", bold);
    doc.Append(" and ", plain);
    doc.Append("italic", italic);
    doc.paragraphs.emplace_back();
    doc.paragraphs.back().align = RtfAlign::Centre;
    doc.Append("under", under);
    doc.Append(" red \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", red);
    return doc;
}

TEST(RtfIndependentReaders, PandocReadsOurTextAndFormats) {
    const std::string rtf = WriteRtf(SampleBody());
    // Without --wrap=none pandoc could break the lines and split the phrases searched for. The
    // first phrase spans four runs, so it also shows that the spaces between them survive.
    const std::string text = RunReader("pandoc -f rtf -t plain --wrap=none", rtf);
    EXPECT_NE(text.find("Dear {Ann}, caf\xC3\xA9 costs 3 \xE2\x82\xAC \\ bold and italic"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("under red \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
              std::string::npos)
        << text;
    const std::string html = RunReader("pandoc -f rtf -t html --wrap=none", rtf);
    EXPECT_NE(html.find("<strong>bold</strong>"), std::string::npos) << html;
    EXPECT_NE(html.find("<em>italic</em>"), std::string::npos) << html;
    EXPECT_NE(html.find("<u>under</u>"), std::string::npos) << html;
    // Two paragraphs, not one.
    EXPECT_NE(html.find("</p>\n<p"), std::string::npos) << html;
}

// Checks two things that the pandoc test leaves out, the colour and the centring. The text appears
// here as HTML entities.
TEST(RtfIndependentReaders, UnrtfReadsOurTextAndFormats) {
    const std::string rtf = WriteRtf(SampleBody());
    const std::string html = RunReader("unrtf --html", rtf);
    EXPECT_NE(html.find("Dear {Ann}, caf&eacute; costs 3 &euro; \\ "), std::string::npos) << html;
    EXPECT_NE(html.find("<b>bold</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<i>italic</i>"), std::string::npos) << html;
    EXPECT_NE(html.find("<u>under</u>"), std::string::npos) << html;
    EXPECT_NE(html.find("<font color=\"#ff0000\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<center>"), std::string::npos) << html;
    // Decimal references of the Cyrillic word: 1055 is U+041F, the bytes D0 9F in the sample.
    EXPECT_NE(html.find("&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;"), std::string::npos) << html;
}

}  // namespace
}  // namespace vantrel::rtf
