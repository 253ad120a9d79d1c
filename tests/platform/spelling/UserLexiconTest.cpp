/*
 * Checks the file format behind user lexicons by taking entries through Add(), Save(), Load() and
 * Parse() and comparing the serialised text. It also pins down which lines and words are refused,
 * and how a missing file differs from a folder.
 */
#include <gtest/gtest.h>

#include "platform/spelling/UserLexicon.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

TEST(UserLexicon, ReadsWhatItWritesAndSkipsWhatDoesNotParse) {
    const auto path = test::TestRoot() / "words.tlx";
    UserLexicon lexicon(path);
    lexicon.SetLanguage("en_GB");
    ASSERT_TRUE(lexicon.Add("na\xC3\xAFve", 'i', ""));
    ASSERT_TRUE(lexicon.Add("teh", 'a', "the"));
    ASSERT_TRUE(lexicon.Save());
    const std::string text = lexicon.Serialise();
    EXPECT_EQ(text, "# Vantrel lexicon en_GB\nna\xC3\xAFve\ti\nteh\ta\tthe\n");

    UserLexicon read(path);
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.Language(), "en_GB");
    EXPECT_EQ(read.Serialise(), text);

    UserLexicon parsed;
    // The 2 counts "plain" and "win". An unknown action, a two-letter action, a change without its
    // word and a 5000-letter word are skipped without failing the rest.
    EXPECT_EQ(parsed.Parse("plain\nword\tq\nbad\tcx\n\nchange\tc\nwin\r\n" +
                           std::string(5000, 'a') + "\n"),
              2);
    EXPECT_NE(parsed.Find("plain"), nullptr);
    EXPECT_NE(parsed.Find("win"), nullptr);
    EXPECT_EQ(parsed.Find("word"), nullptr);    // unknown action
    EXPECT_EQ(parsed.Find("change"), nullptr);  // a change without its word
    // 63 characters, not bytes: 63 two-byte letters fit, 64 do not.
    std::string long63;
    for (int i = 0; i < 63; ++i)
        long63 += "\xC3\xA9";
    EXPECT_TRUE(parsed.Add(long63, 'i', ""));
    // One more letter makes 64 characters.
    EXPECT_FALSE(parsed.Add(long63 + "x", 'i', ""));
}

TEST(UserLexicon, AMissingFileIsEmptyAndAFolderIsNotALexicon) {
    UserLexicon missing(test::TestRoot() / "none.tlx");
    EXPECT_TRUE(missing.Load());
    EXPECT_TRUE(missing.Entries().empty());
    UserLexicon folder(test::TestRoot());
    EXPECT_FALSE(folder.Load());
    // Load() accepts a missing file as an empty lexicon, but Import() reports it as an error.
    EXPECT_EQ(folder.Import(test::TestRoot() / "none.tlx"), -1);
}
