/*
 * Tests the string table from its text form to the finished message. Parse() turns numbered,
 * quoted lines into entries, LoadStringText() and HasString() look ids up in the program's own
 * table, and FormatText() puts arguments into the conversions of a text. The cases fix the
 * accepted syntax, the reported line numbers and the behaviour for missing ids and arguments.
 */
#include <gtest/gtest.h>

#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

TEST(StringTable, ProgramTableParsesCompletely) {
    CStringTable table;
    std::string error;
    EXPECT_TRUE(table.Parse(CStringTable::ProgramTableText(), &error)) << error;
    // Equal sizes show that the program's table holds as many entries as a parse without errors
    // yields.
    EXPECT_EQ(table.Size(), CStringTable::Program().Size());
}

struct KnownString {
    uint32_t id;
    const char* text;
};

TEST(StringTable, TextsAsTheProgramShowsThem) {
    const KnownString known[] = {
        {8000, "Help Error"},
        {8001, "Unable to find help file"},
        {8002, "Unable to display help"},
        {10000, "subject:"},
        {10001, "message:"},
        {10002, "attached:"},
        {10003, "Error loading %s.\n%s"},
        {10005, "Error Loading Resources"},
        {49248, "Default"},
        // The open wizard's pass-phrase heading, and the start-up message of
        // an address book that does not open under an id of its own.
        {49252, "Enter Signature Phrase to open this Vantrel message"},
        {49963,
         "<C>QC_ERROR_TITLE</C>Invalid or Corrupt WAB File \n\n<C>QC_NORMAL_TEXT</C>The file "
         "<B>%s</B> "
         "is corrupt or invalid."},
    };
    // The id is printed on failure, since all the rows share these two checks.
    for (const auto& k : known) {
        EXPECT_EQ(LoadStringText(k.id), k.text) << k.id;
        EXPECT_TRUE(HasString(k.id)) << k.id;
    }
}

TEST(StringTable, MissingIdIsEmpty) {
    EXPECT_FALSE(HasString(1));
    EXPECT_TRUE(LoadStringText(1).empty());
    // The notify wizard's "send on your behalf" label has an id of its own.
    EXPECT_EQ(LoadStringText(49259), "We will send this message on your behalf:");
}

// The input mixes leading blanks, a tab or a space after the id, a CRLF ending and a last line
// without a line end.
TEST(StringTable, ParsesEscapesCommentsAndBlanks) {
    CStringTable table;
    ASSERT_TRUE(
        table.Parse("# comment\n\n  7\t\"a\\tb\\nc\"  \r\n8 \"say \\\"hi\\\" \\\\ <B>x</B>\"\n"
                    "9 \"\""));
    EXPECT_EQ(*table.Find(7), "a\tb\nc");
    EXPECT_EQ(*table.Find(8), "say \"hi\" \\ <B>x</B>");
    // An empty text is still an entry, unlike the unknown id 10, which gives a null pointer.
    EXPECT_EQ(*table.Find(9), "");
    EXPECT_EQ(table.Find(10), nullptr);
}

TEST(StringTable, MalformedLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"1 \"ok\"\nx \"no id\"", "line 2"},
        {"1\"no blank\"", "line 1"},
        {"1 no quotes", "line 1"},
        {"1 \"unterminated", "line 1"},
        {"1 \"bad escape \\q\"", "line 1"},
        {"1 \"a\" trailing", "line 1"},
        {"1 \"a\"\n\n1 \"again\"", "line 3"},
        {"99999999999 \"too big\"", "line 1"},
    };
    for (const auto& c : cases) {
        CStringTable table;
        std::string error;
        EXPECT_FALSE(table.Parse(c.text, &error)) << c.text;
        // rfind() from position 0 matches only at the start, so the message must begin with the
        // line number.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " -> " << error;
    }
    CStringTable table;
    table.Parse("1 \"kept\"\n2 broken");
    // Entries read before the bad line stay in the table although Parse() fails.
    EXPECT_EQ(*table.Find(1), "kept");
}

TEST(StringTable, FormatTextFillsConversionsInOrder) {
    struct Case {
        const char* format;
        std::initializer_list<std::string_view> args;
        const char* expected;
    };
    // Arguments arrive as finished text, so %d, %ld and %x insert them unchanged. A conversion
    // without an argument becomes empty, while an unknown one such as %q stays as written.
    const Case cases[] = {
        {"Error loading %s.\n%s",
         {"QelRes.rcc", "No such file"},
         "Error loading QelRes.rcc.\nNo such file"},
        {"code %d, %s", {"-7", "busy"}, "code -7, busy"},
        {"%ld and %lu and %x", {"1", "2", "ff"}, "1 and 2 and ff"},
        {"100%% sure", {}, "100% sure"},
        {"%s and %s", {"one"}, "one and "},
        {"%s", {"%s%d%n"}, "%s%d%n"},  // an argument is never a format
        {"odd %q and trailing %", {"x"}, "odd %q and trailing %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatText(c.format, c.args), c.expected) << c.format;
    }
}

}  // namespace
}  // namespace vantrel
