// The RTF reader: a tokenizer over the bytes and a stack of group states.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/rtf/CodePage.h"
#include "foundation/rtf/Rtf.h"
#include "platform/AsciiText.h"

namespace vantrel::rtf {
namespace {

constexpr size_t kMaxWordLength = 32;
// Counted in bytes of UTF-8, not in characters.
constexpr size_t kMaxFontName = 256;
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxIndent = 31680;  // 22 inches, more than any page

enum class Destination {
    Body,  // text of the document
    Skip,  // read and dropped
    FontTable,
    ColourTable,
    Field,  // a field: only its result is kept
};

struct ParagraphFormat {
    RtfAlign align = RtfAlign::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
};

// What a "{" saves and its "}" restores. OpenGroup copies the whole state, so a change made inside
// a group ends with it, and a dropped destination also covers the groups nested in it.
struct GroupState {
    Destination destination = Destination::Body;
    RtfCharFormat format;
    ParagraphFormat paragraph;
    int fontNumber = -1;  // the RTF number of the current font, -1 none
    int unicodeSkip = 1;  // \uc
    bool hidden = false;  // \v
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The destinations whose content is dropped as a whole.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {
        "stylesheet", "info",         "pict",      "object",
        "header",     "headerl",      "headerr",   "headerf",
        "footer",     "footerl",      "footerr",   "footerf",
        "footnote",   "annotation",   "atnid",     "atnauthor",
        "xe",         "tc",           "txe",       "rxe",
        "bkmkstart",  "bkmkend",      "themedata", "colorschememapping",
        "datastore",  "latentstyles", "listtable", "listoverridetable",
        "revtbl",     "rsidtbl",      "generator", "userprops",
        "nonshppict", "shp",          "shppict",   "fldinst",
        "pn",         "filetbl",      "pgdsctbl",  "xmlnstbl",
        "mmathPr",    "template",     "operator",  "author",
        "title",      "subject",      "comment",   "doccomm",
        "keywords",   "company",      "buptim",    "creatim",
        "printim",    "revtim",       "fchars",    "lchars",
        "pnseclvl",   "falt",         "panose",    "fontemb",
        "fontfile",   "blipuid",      "objdata",   "result",
        "macpict",    "wmetafile",    "pngblip",   "jpegblip",
        "emfblip",    "dibitmap",     "wbitmap",   "private",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// Run splits the input into tokens and passes each to a handler. Text bytes gather in m_bytes and
// are decoded together, since a double-byte character may arrive as two separate bytes. Anything
// that can change the font, group or destination must call FlushBytes first, or the waiting bytes
// would be read under the wrong state. A Reader serves one input, because Run moves the document
// out.
class Reader {
public:
    explicit Reader(std::string_view rtf) : m_in(rtf) {}

    RtfDocument Run();

private:
    // The stack keeps at least its bottom entry, so back() is valid. The reference does not
    // outlive a push or pop of the stack.
    GroupState& State() { return m_stack.back(); }
    bool TakesText() const {
        const GroupState& s = m_stack.back();
        return (s.destination == Destination::Body || s.destination == Destination::Field) &&
               !s.hidden;
    }

    void OpenGroup();
    void CloseGroup();
    void ControlWord(std::string_view word, bool hasParam, int param);
    void ControlSymbol(char symbol);
    void TextByte(char byte);
    void CodeByte(unsigned char byte);
    void Unicode(int param);

    void FlushBytes();
    // A high surrogate that no low one followed becomes U+FFFD.
    void FlushSurrogate();
    void AppendText(std::string_view text);
    void EndParagraph();
    void ApplyParagraphFormat(const ParagraphFormat& format);
    int CodePageNow() const;
    void CommitFont();
    void CommitColour();

    std::string_view m_in;
    size_t m_pos = 0;
    std::vector<GroupState> m_stack{GroupState{}};
    int m_excessDepth = 0;   // groups opened beyond kMaxGroupDepth
    int m_fallbackLeft = 0;  // characters of a \uN fallback still to skip
    char16_t m_highSurrogate = 0;
    std::string m_bytes;  // text bytes waiting for their code page

    RtfDocument m_doc;
    RtfParagraph m_paragraph;
    // The paragraph format in effect where the last paragraph's text was
    // read (its group may be closed when the input ends).
    ParagraphFormat m_lastParagraph;
    std::map<int, int> m_fontIndex;    // RTF font number -> index in m_doc.fonts
    std::map<int, int> m_fontCharset;  // RTF font number -> \fcharset
    int m_defaultFontNumber = 0;

    // The font table entry being read.
    int m_entryNumber = -1;
    int m_entryCharset = 0;
    std::string m_entryName;
    // The colour table entry being read.
    RtfColour m_colour;
    bool m_colourSet = false;
    int m_colourEntries = 0;
};

// The current font's character set decides before the document's code page: a font with
// \fcharset204 gives 1251, while one with \fcharset0 names no page and leaves m_doc.codePage in
// force.
int Reader::CodePageNow() const {
    const int number = m_stack.back().fontNumber;
    if (number >= 0) {
        const auto found = m_fontCharset.find(number);
        if (found != m_fontCharset.end()) {
            if (const int cp = CodePageOfCharset(found->second)) {
                return cp;
            }
        }
    }
    return m_doc.codePage;
}

// Decodes the waiting bytes under the current group state and sends the text to the font name or
// the body. With no bytes waiting it does nothing, so callers may flush freely.
void Reader::FlushBytes() {
    if (m_bytes.empty()) {
        return;
    }
    std::string text;
    DecodeCodePage(CodePageNow(), m_bytes, text);
    m_bytes.clear();
    if (State().destination == Destination::FontTable) {
        if (m_entryName.size() < kMaxFontName) {
            m_entryName += text.substr(0, kMaxFontName - m_entryName.size());
        }
        return;
    }
    AppendText(text);
}

void Reader::AppendText(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // An unpaired high surrogate came before this text, so its U+FFFD has to go in first.
    FlushSurrogate();
    const RtfCharFormat& format = State().format;
    m_lastParagraph = State().paragraph;
    if (!m_paragraph.runs.empty() && m_paragraph.runs.back().format == format) {
        m_paragraph.runs.back().text += text;
    } else {
        m_paragraph.runs.push_back({std::string(text), format});
    }
}

// The paragraph takes the format in effect at its end mark, not the one where its text began: in
// "Hi\qc\par" the whole paragraph is centred.
void Reader::EndParagraph() {
    // Waiting bytes belong to the paragraph being closed; flushed later, they would open the next
    // one.
    FlushBytes();
    FlushSurrogate();
    ApplyParagraphFormat(State().paragraph);
    m_doc.paragraphs.push_back(std::move(m_paragraph));
    m_paragraph = RtfParagraph{};
    m_lastParagraph = State().paragraph;
}

void Reader::ApplyParagraphFormat(const ParagraphFormat& p) {
    m_paragraph.align = p.align;
    m_paragraph.leftIndent = p.leftIndent;
    m_paragraph.rightIndent = p.rightIndent;
    m_paragraph.firstIndent = p.firstIndent;
}

// Files the entry under its RTF number, which need not match its place in the table: if \f0 and
// \f5 are the only entries, m_fontIndex[5] is 1. The first entry for a number wins, and entries
// beyond kMaxTableEntries are dropped. The entry number is reset to -1 at the end, so a second
// call adds nothing.
void Reader::CommitFont() {
    if (m_entryNumber < 0) {
        m_entryName.clear();
        return;
    }
    while (!m_entryName.empty() && m_entryName.back() == ' ') {
        m_entryName.pop_back();
    }
    if (m_doc.fonts.size() < static_cast<size_t>(kMaxTableEntries) &&
        m_fontIndex.find(m_entryNumber) == m_fontIndex.end()) {
        m_fontIndex[m_entryNumber] = static_cast<int>(m_doc.fonts.size());
        m_fontCharset[m_entryNumber] = m_entryCharset;
        m_doc.fonts.push_back({m_entryName, m_entryCharset});
    }
    m_entryNumber = -1;
    m_entryCharset = 0;
    m_entryName.clear();
}

// Called at each ";" of the colour table. In "{\colortbl;\red255;}" the first ";" adds nothing, as
// m_doc.colours starts with entry 0, and the second adds red at index 1, which is what \cf1 refers
// to.
void Reader::CommitColour() {
    // The first entry is the automatic colour whatever it says.
    if (m_colourEntries > 0 && m_doc.colours.size() < static_cast<size_t>(kMaxTableEntries)) {
        m_doc.colours.push_back(m_colour);
    }
    ++m_colourEntries;
    // Components that the next entry does not name stay 0.
    m_colour = RtfColour{};
    m_colourSet = false;
}

void Reader::OpenGroup() {
    FlushBytes();
    m_fallbackLeft = 0;
    if (m_stack.size() >= static_cast<size_t>(kMaxGroupDepth)) {
        // Groups that are too deep are only counted, so that their "}" can be matched without
        // popping a state that belongs to an outer group.
        ++m_excessDepth;
        return;
    }
    m_stack.push_back(m_stack.back());
}

void Reader::CloseGroup() {
    // The bytes must be decoded before the pop, while the font and format of the closing group
    // still apply.
    FlushBytes();
    m_fallbackLeft = 0;
    if (m_excessDepth > 0) {
        --m_excessDepth;
        return;
    }
    if (m_stack.size() <= 1) {
        return;  // an unbalanced "}" closes nothing
    }
    const Destination closing = m_stack.back().destination;
    m_stack.pop_back();
    // Leaving the table itself files an entry still open. The other branch handles a group inside
    // the table, and asks for a name so that an inner group closed before the name does not end
    // the entry too early.
    if (closing == Destination::FontTable && m_stack.back().destination != Destination::FontTable) {
        CommitFont();  // an entry without its ";"
    } else if (closing == Destination::FontTable && m_entryNumber >= 0 && !m_entryName.empty()) {
        CommitFont();  // {\f1 Name} without ";"
    }
}

void Reader::TextByte(char byte) {
    if (m_fallbackLeft > 0) {
        --m_fallbackLeft;
        return;
    }
    const Destination destination = State().destination;
    if (destination == Destination::FontTable) {
        if (byte == ';') {
            FlushBytes();
            CommitFont();
        } else {
            m_bytes += byte;
        }
        return;
    }
    if (destination == Destination::ColourTable) {
        if (byte == ';') {
            CommitColour();
        }
        return;
    }
    if (TakesText()) {
        m_bytes += byte;
    }
}

// Unlike a literal ";", a \'3b in the font table is part of the name and does not end the entry.
void Reader::CodeByte(unsigned char byte) {
    if (m_fallbackLeft > 0) {
        --m_fallbackLeft;
        return;
    }
    const Destination destination = State().destination;
    if (destination == Destination::FontTable || TakesText()) {
        m_bytes += static_cast<char>(byte);
    }
}

void Reader::Unicode(int param) {
    FlushBytes();
    // Set even when the character itself is not kept, because its fallback must be skipped all the
    // same.
    m_fallbackLeft = State().unicodeSkip;
    // \u takes a signed 16-bit value; anything else is no character.
    const char32_t unit = param < -32768 || param > 65535
                              ? 0xFFFD
                              : static_cast<char16_t>(param < 0 ? param + 65536 : param);
    char32_t cp = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate) {
        cp = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        m_highSurrogate = 0;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        FlushSurrogate();
        m_highSurrogate = static_cast<char16_t>(unit);
        return;
    }
    std::string text;
    AppendUtf8(text, cp);  // a lone low surrogate becomes U+FFFD
    if (State().destination == Destination::FontTable) {
        if (m_entryName.size() + text.size() <= kMaxFontName)
            m_entryName += text;
    } else if (TakesText()) {
        AppendText(text);
    }
}

void Reader::FlushSurrogate() {
    if (m_highSurrogate) {
        // Cleared before the append, since AppendText calls back into this method and would
        // otherwise not stop.
        m_highSurrogate = 0;
        AppendText("\xEF\xBF\xBD");
    }
}

void Reader::ControlSymbol(char symbol) {
    switch (symbol) {
        case '\\':
        case '{':
        case '}':
            TextByte(symbol);
            return;
        case '~':
            FlushBytes();
            if (TakesText())
                AppendText("\xC2\xA0");
            return;
        case '_':
            FlushBytes();
            if (TakesText())
                AppendText("\xE2\x80\x91");
            return;
        case '*':
            // Marks the rest of the group as dropped. The words that follow cannot lift this, as
            // ControlWord returns early for Skip.
            State().destination = Destination::Skip;
            return;
        // A backslash before a line end acts as \par. With "\r\n" the "\r" ends the paragraph, and
        // Run then ignores the "\n" as a bare line end.
        case '\n':
        case '\r':
            if (TakesText())
                EndParagraph();
            return;
        case '\t':
            FlushBytes();
            if (TakesText())
                AppendText("\t");
            return;
        default:
            return;  // \- optional hyphen, \| \: index marks, unknown symbols
    }
}

// The order of the tests matters: fallback, \bin, dropped groups, changes of destination, the
// tables, and only then formatting and named characters. A word that matches none of them has no
// effect.
void Reader::ControlWord(std::string_view word, bool hasParam, int param) {
    FlushBytes();
    // A control word counts as one character of the fallback and is not carried out.
    if (m_fallbackLeft > 0) {
        --m_fallbackLeft;
        return;
    }
    GroupState& s = State();
    // \b and \b1 switch a property on, \b0 switches it off.
    const bool on = !hasParam || param != 0;

    // Tested before the Skip check because raw data often sits in dropped groups, where its bytes
    // could be taken for braces or control words. The std::min keeps m_pos within the input.
    if (word == "bin") {
        // Raw bytes follow the word; they are skipped whatever the destination.
        const size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
        m_pos += std::min(n, m_in.size() - m_pos);
        return;
    }
    if (s.destination == Destination::Skip) {
        return;
    }
    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColourTable;
        return;
    }
    // Comes before the font table branch so that groups such as \falt and \panose inside an entry
    // are dropped and do not run into the font's name.
    if (IsSkippedDestination(word)) {
        s.destination = Destination::Skip;
        return;
    }
    if (s.destination == Destination::FontTable) {
        if (word == "f" && hasParam) {
            // An entry still open when the next \f arrives had no ";" and is filed first.
            if (m_entryNumber >= 0)
                CommitFont();
            m_entryNumber = param;
            m_entryCharset = 0;
            m_entryName.clear();
        } else if (word == "fcharset" && hasParam) {
            m_entryCharset = param;
        }
        return;
    }
    if (s.destination == Destination::ColourTable) {
        const int v = std::clamp(hasParam ? param : 0, 0, 255);
        if (word == "red") {
            m_colour.red = static_cast<uint8_t>(v);
            m_colourSet = true;
        } else if (word == "green") {
            m_colour.green = static_cast<uint8_t>(v);
            m_colourSet = true;
        } else if (word == "blue") {
            m_colour.blue = static_cast<uint8_t>(v);
            m_colourSet = true;
        }
        return;
    }

    // Document and paragraph properties.
    if (word == "ansicpg" && hasParam) {
        m_doc.codePage = param > 0 && param < 100000 ? param : 1252;
    } else if (word == "mac") {
        m_doc.codePage = 10000;
    } else if (word == "pc") {
        m_doc.codePage = 437;
    } else if (word == "pca") {
        m_doc.codePage = 850;
    } else if (word == "deff" && hasParam) {
        // Kept as an RTF number, because the font table usually follows \deff; Run turns it into
        // an index at the end.
        m_defaultFontNumber = param;
    } else if (word == "uc" && hasParam) {
        s.unicodeSkip = std::clamp(param, 0, 16);
    } else if (word == "u" && hasParam) {
        Unicode(param);
    } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
        // Each table row becomes a paragraph and each cell ends in a tab, so "a\cell b\cell\row"
        // reads as "a\tb\t".
        if (TakesText())
            EndParagraph();
    } else if (word == "line") {
        if (TakesText())
            AppendText(kLineBreak);
    } else if (word == "tab" || word == "cell" || word == "nestcell") {
        if (TakesText())
            AppendText("\t");
    } else if (word == "pard") {
        s.paragraph = ParagraphFormat{};
        // Noted here as well as in AppendText, so that a last paragraph without text still gets
        // the format set for it.
        m_lastParagraph = s.paragraph;
    } else if (word == "ql") {
        s.paragraph.align = RtfAlign::Left;
        m_lastParagraph = s.paragraph;
    } else if (word == "qc") {
        s.paragraph.align = RtfAlign::Centre;
        m_lastParagraph = s.paragraph;
    } else if (word == "qr") {
        s.paragraph.align = RtfAlign::Right;
        m_lastParagraph = s.paragraph;
    } else if (word == "qj") {
        s.paragraph.align = RtfAlign::Justify;
        m_lastParagraph = s.paragraph;
    } else if (word == "li") {
        s.paragraph.leftIndent = std::clamp(hasParam ? param : 0, -kMaxIndent, kMaxIndent);
        m_lastParagraph = s.paragraph;
    } else if (word == "ri") {
        s.paragraph.rightIndent = std::clamp(hasParam ? param : 0, -kMaxIndent, kMaxIndent);
        m_lastParagraph = s.paragraph;
    } else if (word == "fi") {
        s.paragraph.firstIndent = std::clamp(hasParam ? param : 0, -kMaxIndent, kMaxIndent);
        m_lastParagraph = s.paragraph;
    }
    // Character properties.
    else if (word == "plain") {
        // Forgetting the font number also sends later bytes back to the document's code page.
        s.format = RtfCharFormat{};
        s.fontNumber = -1;
        s.hidden = false;
    } else if (word == "b") {
        s.format.bold = on;
    } else if (word == "i") {
        s.format.italic = on;
    } else if (word == "strike" || word == "striked") {
        s.format.strike = on;
    } else if (word == "ulnone") {
        s.format.underline = false;
    } else if (word.size() >= 2 && word.substr(0, 2) == "ul" && word != "ulc") {
        s.format.underline = on;
    } else if (word == "v") {
        s.hidden = on;
    } else if (word == "f" && hasParam) {
        // The number is kept even when the table has no such font, while the format then gets -1,
        // the document's default.
        s.fontNumber = param;
        const auto found = m_fontIndex.find(param);
        s.format.font = found == m_fontIndex.end() ? -1 : found->second;
    } else if (word == "fs") {
        s.format.halfPoints = hasParam ? std::clamp(param, 0, kMaxHalfPoints) : 24;
    } else if (word == "cf") {
        // The index may still lie beyond the colour table; Run checks it once the table is
        // complete.
        s.format.colour = hasParam && param > 0 && param < kMaxTableEntries ? param : 0;
    }
    // Fields: the instruction is dropped, the result kept.
    else if (word == "field") {
        // Inside the field, \fldinst turns its own group to Skip and \fldrslt turns its own to
        // Body. A field within a dropped group does not get here and stays dropped.
        s.destination = Destination::Field;
    } else if (word == "fldrslt") {
        s.destination = Destination::Body;
    }
    // Named characters.
    else if (TakesText()) {
        static const std::map<std::string_view, const char*> kNamed = {
            {"emdash", "\xE2\x80\x94"},    {"endash", "\xE2\x80\x93"},
            {"lquote", "\xE2\x80\x98"},    {"rquote", "\xE2\x80\x99"},
            {"ldblquote", "\xE2\x80\x9C"}, {"rdblquote", "\xE2\x80\x9D"},
            {"bullet", "\xE2\x80\xA2"},    {"emspace", "\xE2\x80\x83"},
            {"enspace", "\xE2\x80\x82"},   {"qmspace", "\xE2\x80\x85"},
        };
        const auto found = kNamed.find(word);
        if (found != kNamed.end())
            AppendText(found->second);
    }
}

// Reads the input in one pass, and each branch moves m_pos forward, so the loop ends on damaged
// input too.
RtfDocument Reader::Run() {
    const size_t n = m_in.size();
    while (m_pos < n) {
        const char c = m_in[m_pos];
        if (c == '{') {
            ++m_pos;
            OpenGroup();
        } else if (c == '}') {
            ++m_pos;
            CloseGroup();
        } else if (c == '\r' || c == '\n') {
            // A bare line end in the source is layout, not text, and does not count towards a
            // fallback.
            ++m_pos;
        } else if (c != '\\') {
            ++m_pos;
            TextByte(c);
        } else if (m_pos + 1 >= n) {
            ++m_pos;
        } else if (IsLetter(m_in[m_pos + 1])) {
            size_t p = m_pos + 1;
            const size_t wordStart = p;
            while (p < n && IsLetter(m_in[p]))
                ++p;
            std::string_view word = m_in.substr(wordStart, p - wordStart);
            if (word.size() > kMaxWordLength)
                word = {};  // no such word: ignored
            bool negative = false;
            // The minus sign belongs to the word only when a digit follows; in "\b-x" the text
            // "-x" remains.
            if (p + 1 < n && m_in[p] == '-' && IsDigit(m_in[p + 1])) {
                negative = true;
                ++p;
            }
            bool hasParam = false;
            long long value = 0;
            while (p < n && IsDigit(m_in[p])) {
                hasParam = true;
                // Further digits are read but not added, so the value stays below 10^11 and cannot
                // overflow before it is clamped to the range of int.
                if (value < 10'000'000'000LL)
                    value = value * 10 + (m_in[p] - '0');
                ++p;
            }
            // One space ends the word and is swallowed; a second one is text.
            if (p < n && m_in[p] == ' ')
                ++p;
            value = std::clamp(negative ? -value : value, -2147483648LL, 2147483647LL);
            // Must be set before the call, as \bin moves m_pos on from the end of its own word.
            m_pos = p;
            if (!word.empty()) {
                ControlWord(word, hasParam, static_cast<int>(value));
            }
        } else if (m_in[m_pos + 1] == '\'') {
            // \'e9 gives 14 * 16 + 9 = 233.
            if (m_pos + 3 < n + 0 && HexValue(m_in[m_pos + 2]) >= 0 &&
                HexValue(m_in[m_pos + 3]) >= 0) {
                CodeByte(static_cast<unsigned char>(HexValue(m_in[m_pos + 2]) * 16 +
                                                    HexValue(m_in[m_pos + 3])));
                m_pos += 4;
            } else {
                m_pos += 2;  // a cut or broken \'hh: its hex digits are dropped too
                for (int k = 0; k < 2 && m_pos < n && HexValue(m_in[m_pos]) >= 0; ++k)
                    ++m_pos;
            }
        } else {
            const char symbol = m_in[m_pos + 1];
            m_pos += 2;
            // TextByte counts these against the fallback itself; for the other symbols it is done
            // here.
            if (symbol == '\\' || symbol == '{' || symbol == '}') {
                TextByte(symbol);
            } else {
                FlushBytes();
                if (m_fallbackLeft > 0) {
                    --m_fallbackLeft;
                } else {
                    ControlSymbol(symbol);
                }
            }
        }
    }
    FlushBytes();
    FlushSurrogate();
    // The text after the last \par is the last paragraph, empty or not.
    if (m_stack.size() > 1) {
        m_lastParagraph = m_stack.back().paragraph;  // the input was cut inside its group
    }
    // The closing "}" has already restored the outer format: in "{\rtf1\qc Hi}" only
    // m_lastParagraph still knows that "Hi" is centred.
    ApplyParagraphFormat(m_lastParagraph);
    m_doc.paragraphs.push_back(std::move(m_paragraph));
    // Indices that point past the tables fall back to the defaults.
    const auto deff = m_fontIndex.find(m_defaultFontNumber);
    m_doc.defaultFont = deff == m_fontIndex.end() ? 0 : deff->second;
    for (RtfParagraph& paragraph : m_doc.paragraphs) {
        for (RtfRun& run : paragraph.runs) {
            // Checked only now because the number of colours is not final until the input ends.
            if (run.format.colour >= static_cast<int>(m_doc.colours.size()))
                run.format.colour = 0;
        }
    }
    // A member is not moved implicitly on return, so without std::move the document would be
    // copied.
    return std::move(m_doc);
}

}  // namespace

RtfDocument ReadRtf(std::string_view rtf) {
    return Reader(rtf).Run();
}

std::string RtfToPlainText(std::string_view rtf) {
    return ReadRtf(rtf).PlainText();
}

// Data shorter than five bytes compares unequal, and so does RTF with a space or line end in
// front.
bool LooksLikeRtf(std::string_view data) {
    return data.substr(0, 5) == "{\\rtf";
}

}  // namespace vantrel::rtf
