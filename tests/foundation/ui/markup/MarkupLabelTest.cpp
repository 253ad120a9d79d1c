// The markup language: StripMarkup, EscapeMarkup, the parser's layout with a
// fixed-width surface, and the label's drawing.
#include <QImage>
#include <QtTest>
#include <string>
#include <vector>

#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/MarkupParser.h"
#include "foundation/ui/markup/MarkupTheme.h"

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

// Pixels of roughly the given colour in the image.
int CountColour(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 &&
                std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

QImage Render(CMarkupLabel& label) {
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.resize(label.size() + QSize(4, 4));
    label.setParent(&host);
    label.move(2, 2);
    const QImage image = host.grab().toImage();
    label.setParent(nullptr);
    return image;
}

}  // namespace

class MarkupLabelTest : public QObject {
    Q_OBJECT

private slots:
    void stripTable() {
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
            QCOMPARE(QByteArray::fromStdString(Strip(row.markup)), QByteArray(row.plain));
        }
        std::string appended = "keep:";
        StripMarkup("<B>more</B>", appended);
        QCOMPARE(QByteArray::fromStdString(appended), QByteArray("keep:more"));
    }

    // What the label draws and what StripMarkup gives are the same
    // characters (less the line ends and tabs, which move the pen), on chosen
    // texts and on random strings of the markup's own characters.
    void drawingAndStripAgreeOnEveryText() {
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
            QVERIFY2(surface.Joined() == plain,
                     qPrintable(QStringLiteral("text \"%1\": drawn \"%2\", stripped \"%3\"")
                                    .arg(QString::fromStdString(text),
                                         QString::fromStdString(surface.Joined()),
                                         QString::fromStdString(plain))));
        }
    }

    // Broken between characters when asked: every piece within the wrap
    // width, nothing lost, a multi-byte character never split.
    void longWordsBreakWhenAsked() {
        CMarkupParser parser;
        parser.SetBreakLongWords(true);
        FixedSurface surface;
        const MarkupExtent extent = Draw(parser, surface, "go abcdefghijklmnopqrstuvwxy end", 100);
        QCOMPARE(surface.Joined(), std::string("go abcdefghijklmnopqrstuvwxy end"));
        QVERIFY(extent.width <= 101);
        // "go ", then 10 + 10 characters, then "uvwxy " with "end" after it.
        QCOMPARE(extent.height, 16 * 4);
        QCOMPARE(surface.drawn[1].word, std::string("abcdefghij"));
        QCOMPARE(surface.drawn[1].y, 16);
        // "ä" is two bytes (20 pixels here): never cut in half.
        Draw(parser, surface, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4", 50);
        QCOMPARE(surface.drawn.size(), size_t(3));
        for (const auto& piece : surface.drawn) {
            QCOMPARE(piece.word, std::string("\xc3\xa4\xc3\xa4"));
        }
        // Off (the default) a long word keeps to one line.
        CMarkupParser plain;
        QCOMPARE(Draw(plain, surface, "abcdefghijklmnopqrstuvwxy", 100).height, 16);
    }

    void escapeRoundTrips() {
        const char* texts[] = {"<B>",      "<C>QC_ERROR_TITLE</C>", "<",
                               "a<<b",     "\"Bob\" <bob@x.org>",   "</B></C>",
                               "Grüße <B>"};
        for (const char* text : texts) {
            QCOMPARE(QByteArray::fromStdString(Strip(EscapeMarkup(text))), QByteArray(text));
        }
        QCOMPARE(QByteArray::fromStdString(EscapeMarkup("a<b")), QByteArray("a<<b"));
    }

    void errorTextIsRedThenBlack() {
        CMarkupParser parser;
        FixedSurface s;
        const MarkupExtent extent =
            Draw(parser, s, "<C>QC_ERROR_TITLE</C>Failed\n\n<C>QC_NORMAL_TEXT</C>No network.");
        QCOMPARE(s.drawn.size(), size_t(3));
        QCOMPARE(s.drawn[0].word, std::string("Failed"));
        QCOMPARE(s.drawn[0].colour, kRed);
        QCOMPARE(s.drawn[0].y, 0);
        QCOMPARE(s.drawn[1].word, std::string("No "));
        QCOMPARE(s.drawn[1].colour, kBlack);
        QCOMPARE(s.drawn[1].y, 32);  // line 3
        QCOMPARE(s.drawn[2].word, std::string("network."));
        QCOMPARE(s.drawn[2].x, 30);
        QCOMPARE(extent.width, 111);
        QCOMPARE(extent.height, 48);
    }

    void boldRuns() {
        CMarkupParser parser;
        FixedSurface s;
        // A word right before the tag joins the bold word.
        Draw(parser, s, "pre<B>bold</B> after");
        QCOMPARE(s.drawn.size(), size_t(3));
        QCOMPARE(s.drawn[0].word, std::string("prebold"));
        QVERIFY(s.drawn[0].bold);
        QCOMPARE(s.drawn[2].word, std::string("after"));
        QVERIFY(!s.drawn[1].bold && !s.drawn[2].bold);
        QCOMPARE(s.drawn[2].x, 7 * 12 + 10);
        // With a blank before the tag only the tagged word is bold.
        Draw(parser, s, "pre <B>bold</B>");
        QCOMPARE(s.drawn.size(), size_t(2));
        QVERIFY(!s.drawn[0].bold);
        QCOMPARE(s.drawn[1].word, std::string("bold"));
        QVERIFY(s.drawn[1].bold);
        QCOMPARE(s.drawn[1].x, 40);
    }

    void wrapping() {
        CMarkupParser parser;
        FixedSurface s;
        // Three words of 60 pixels in 100: one a line.
        MarkupExtent e = Draw(parser, s, "aaaaa bbbbb ccccc", 100, 100);
        QCOMPARE(s.drawn.size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(s.drawn[i].x, 0);
            QCOMPARE(s.drawn[i].y, int(16 * i));
        }
        QCOMPARE(e.width, 61);
        QCOMPARE(e.height, 48);
        // One word wider than the limit stays on the first line.
        e = Draw(parser, s, "aaaaaaaaaaaaaaa", 100, 100);
        QCOMPARE(e.width, 151);
        QCOMPARE(e.height, 16);
        // A tab that would pass the right edge starts a new line.
        e = Draw(parser, s, "aaaaaaaaa\tb", 100, 100);
        QCOMPARE(s.drawn.back().word, std::string("b"));
        QCOMPARE(s.drawn.back().x, 0);
        QCOMPARE(s.drawn.back().y, 16);
        Draw(parser, s, "aaaaaa\tb", 100, 100);
        QCOMPARE(s.drawn.back().x, 85);
        QCOMPARE(s.drawn.back().y, 0);
        // An empty text is one empty line.
        e = Draw(parser, s, "", 100, 100);
        QCOMPARE(e.width, 1);
        QCOMPARE(e.height, 16);
        QVERIFY(s.drawn.empty());
        // A newline first is a line break, not a character.
        Draw(parser, s, "\nx", 100, 100);
        QCOMPARE(s.drawn.size(), size_t(1));
        QCOMPARE(s.drawn[0].word, std::string("x"));
        QCOMPARE(s.drawn[0].y, 16);
    }

    void measureAndDrawAgree() {
        CMarkupParser parser;
        FixedSurface s;
        const char* text = "lead<B>in bold and <C>QC_ORANGE</C>on</B> then more words";
        const MarkupExtent measured = parser.Layout(s, text, true, 120, 120, kBlack);
        QVERIFY(s.drawn.empty());
        const MarkupExtent drawn = Draw(parser, s, text, 120, 120);
        QCOMPARE(drawn.width, measured.width);
        QCOMPARE(drawn.height, measured.height);
        QCOMPARE(s.drawn[0].word, std::string("leadin "));
        QVERIFY(s.drawn[0].bold);
    }

    void stateNeverLeaksIntoTheNextText() {
        CMarkupParser parser;
        FixedSurface s;
        Draw(parser, s, "<C>QC_ERROR_TITLE</C><B>open bold and red");
        QVERIFY(s.drawn.back().bold);
        QCOMPARE(s.drawn.back().colour, kRed);
        Draw(parser, s, "plain");
        QCOMPARE(s.drawn.size(), size_t(1));
        QVERIFY(!s.drawn[0].bold);
        QCOMPARE(s.drawn[0].colour, kBlack);
        // A pass cut inside a tag does not swallow the next text.
        Draw(parser, s, "cut <C>QC_OR");
        Draw(parser, s, "whole");
        QCOMPARE(QByteArray::fromStdString(s.Joined()), QByteArray("whole"));
        // The base colour comes from the caller each pass.
        Draw(parser, s, "grey", 1000, 1000, kGrey);
        QCOMPARE(s.drawn[0].colour, kGrey);
        Draw(parser, s, "<C>QC_ORANGE</C>tagged", 1000, 1000, kGrey);
        QCOMPARE(s.drawn[0].colour, kOrange);
    }

    void escapedHostileTextDrawsAsItsCharacters() {
        const char* hostile[] = {"<B>",   "<C>QC_ERROR_TITLE</C>", "<", "a < b",
                                 "</B>x", "<C>QC_ORANGE"};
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
                    QVERIFY(d.bold);
                    afterOwn = true;
                    continue;
                }
                if (d.word == "From:") {
                    continue;
                }
                QVERIFY2(!d.bold, text);
                QCOMPARE(d.colour, kBlack);
                plain += d.word;
            }
            QVERIFY2(afterOwn, text);
            QCOMPARE(QByteArray::fromStdString(plain), QByteArray(" ") + QByteArray(text));
        }
    }

    void labelSizesItselfAndDrawsColours() {
        CMarkupLabel label(nullptr, 400);
        label.SetText(
            QStringLiteral("<C>QC_ERROR_TITLE</C>Error title\n\n<C>QC_NORMAL_TEXT</C>"
                           "An explanation in black."));
        const int line = QFontMetrics(MarkupFont(true)).height();
        QCOMPARE(label.height(), 3 * line);
        QCOMPARE(label.sizeHint(), label.size());
        QVERIFY(label.width() <= 400);
        const QImage image = Render(label);
        QVERIFY(CountColour(image, ToQColor(kRed)) > 10);
        QVERIFY(CountColour(image, Qt::black) > 10);

        // The same label now showing an escaped copy of hostile text has no
        // red at all and is exactly as wide as the text in the normal font.
        const QString hostile = QStringLiteral("<C>QC_ERROR_TITLE</C>x <B>y");
        label.SetText(QString::fromStdString(EscapeMarkup(hostile.toStdString())));
        QCOMPARE(label.height(), line);
        const int plainWidth = QFontMetrics(MarkupFont(false)).horizontalAdvance(hostile) + 1;
        QVERIFY2(std::abs(label.width() - plainWidth) <= 2,
                 qPrintable(QString::number(label.width())));
        const QImage escaped = Render(label);
        QCOMPARE(CountColour(escaped, ToQColor(kRed)), 0);
        QVERIFY(CountColour(escaped, Qt::black) > 10);
    }

    void disabledLabelIsGrey() {
        CMarkupLabel label;
        label.SetText(QStringLiteral("Disabled text"));
        label.setEnabled(false);
        QCOMPARE(label.BaseColour(), kGrey);
        const QImage image = Render(label);
        QVERIFY(CountColour(image, ToQColor(kGrey)) > 10);
        QCOMPARE(CountColour(image, Qt::black), 0);
    }

    void wrapWidthReflows() {
        CMarkupLabel label(nullptr, QRect(5, 6, 600, 10));
        QCOMPARE(label.WrapWidth(), 600);
        label.SetText(QStringLiteral("several words that wrap when the label is made narrow"));
        const int line = QFontMetrics(MarkupFont(true)).height();
        QCOMPARE(label.height(), line);
        QCOMPARE(label.pos(), QPoint(5, 6));
        label.SetWrapWidth(80);
        QVERIFY(label.height() >= 4 * line);
        QVERIFY(label.width() <= 81 + QFontMetrics(MarkupFont(false)).horizontalAdvance("narrow"));
        QCOMPARE(label.pos(), QPoint(5, 6));
    }
};

QTEST_MAIN(MarkupLabelTest)
#include "MarkupLabelTest.moc"
