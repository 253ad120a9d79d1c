// The Hunspell engine against Debian's dictionaries, with a fresh lexicon
// folder and registry per test.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Registry.h"
#include "platform/spelling/HunspellEngine.h"
#include "platform/spelling/SpellScore.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// The system dictionaries come first, then the folder for user lexicons. The paths are the same on
// each call, so a second engine in one test finds what the first one saved.
HunspellEngine::Folders TestFolders() {
    return {"/usr/share/hunspell", test::TestRoot() / "lexicons"};
}

// For tests that need only the result code; the replacement word is dropped.
int16_t Check(HunspellEngine& engine, const std::string& word) {
    std::string replacement;
    return engine.SSCE_CheckWord(engine.SSCE_GetSid(), word, replacement);
}

}  // namespace

// One engine serves all the rows, so SetOptions() has to replace the old flags and not add to
// them: "Win95" passes with the defaults, then fails once kOptCaseSensitive is the only flag.
TEST(HunspellEngine, ChecksWordsWithTheOptions) {
    HunspellEngine engine(TestFolders());
    // Where a word appears twice, only the flags differ, so the flag decides the result: "QXZJ" is
    // misspelled until kOptIgnoreAllCaps is added.
    struct Case {
        const char* word;
        uint32_t options;  // 0: the defaults
        int16_t result;
    } cases[] = {
        {"receive", 0, 0},
        {"recieve", 0, SSCE_MISSPELLED},
        {"Receive", 0, 0},
        {"london", 0, SSCE_UNCAPPED},
        {"users'", 0, 0},
        {"etc.", 0, 0},
        {"is.", 0, 0},    // a full stop ends the sentence
        {"Win95", 0, 0},  // numbers are ignored by default
        {"Win95", kOptCaseSensitive, SSCE_MISSPELLED},
        {"www.exmaple.com", 0, 0},  // domain names are ignored by default
        {"QXZJ", kOptCaseSensitive, SSCE_MISSPELLED},
        {"QXZJ", kOptCaseSensitive | kOptIgnoreAllCaps, 0},
        {"Qxzjt", kOptCaseSensitive | kOptIgnoreCapitalized, 0},
        {"qXzjt", kOptCaseSensitive | kOptIgnoreMixedCase, 0},
        {"1234", 0, 0},  // no letters: no word to check
    };
    for (const Case& c : cases) {
        engine.SetOptions(c.options == 0 ? 0x05D5 : c.options);
        // For a 0 row this second call is the one in force. The other rows keep just the flags
        // they name.
        if (c.options == 0) {
            // The defaults: numbers and domains ignored, doubled words,
            // case sensitive, suggestions, auto correct.
            engine.SetOptions(kOptIgnoreWithNumbers | kOptIgnoreDomainNames | kOptReportDoubled |
                              kOptCaseSensitive | kOptPhonetic | kOptTypographical |
                              kOptAutoCorrect);
        }
        EXPECT_EQ(Check(engine, c.word), c.result) << c.word;
    }
}

TEST(HunspellEngine, OptionsAndLanguageLiveUnderTheRegistryTree) {
    {
        HunspellEngine engine(TestFolders());
        // The tree is named before anything is set, so that the options and the language are
        // stored under it.
        engine.SSCE_SetRegTreeName("Software\\Test\\Speller");
        engine.SetOptions(kOptIgnoreAllCaps);
        ASSERT_TRUE(engine.SetMainLanguage("en_GB"));
        // The refused language must also leave en_GB in force, which the second engine confirms.
        EXPECT_FALSE(engine.SetMainLanguage("xx_XX"));
    }
    platform::RegistryValue value;
    // Read through the registry itself, so the test does not rest on the engine agreeing with
    // itself.
    ASSERT_EQ(platform::RegQueryValue(platform::RegistryRoot::CurrentUser,
                                      "Software\\Test\\Speller", "MainLanguage", value),
              platform::RegistryStatus::Ok);
    HunspellEngine again(TestFolders());
    // Naming the same tree is enough to bring the settings back; neither setter is called on this
    // engine.
    again.SSCE_SetRegTreeName("Software\\Test\\Speller");
    EXPECT_EQ(again.Options(), kOptIgnoreAllCaps);
    EXPECT_EQ(again.MainLanguage(), "en_GB");
    EXPECT_EQ(Check(again, "colour"), 0);
    EXPECT_EQ(Check(again, "color"), SSCE_MISSPELLED);
    // The languages offered are the dictionaries installed.
    std::vector<SpellLanguage> languages = again.InstalledLanguages();
    // Guards the index below, and means that the machine running the tests needs at least two
    // dictionaries.
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(languages[0].code, "en_GB");
    EXPECT_EQ(languages[0].name, "English (United Kingdom)");
}

TEST(HunspellEngine, SuggestionsAreScoredByTheirDistance) {
    HunspellEngine engine(TestFolders());
    std::vector<SpellSuggestion> suggestions;
    // The last argument caps the number of suggestions, as checked below.
    ASSERT_GT(engine.SSCE_Suggest(1, "recieve", engine.SSCE_GetMinSuggestDepth(), suggestions, 8),
              0);
    EXPECT_EQ(suggestions.front().text, "receive");
    EXPECT_EQ(suggestions.front().score, 90);  // one transposition
    EXPECT_LE(suggestions.size(), 8u);
    // A pure change of case keeps the full 100, one swap of neighbouring letters or one added
    // space gives 90, and a wholly different word gets 0.
    struct Case {
        const char* word;
        const char* suggestion;
        int score;
    } scores[] = {
        {"recieve", "receive", 90}, {"teh", "the", 90},   {"london", "London", 100},
        {"alot", "a lot", 90},      {"thsi", "this", 90}, {"xyz", "abcdefghijklm", 0},
    };
    for (const Case& c : scores) {
        EXPECT_EQ(SuggestionScore(c.word, c.suggestion), c.score)
            << c.word << " -> " << c.suggestion;
    }
}

TEST(HunspellEngine, BlockFindsEachProblemWithItsOffsetInUtf16Units) {
    HunspellEngine engine(TestFolders());
    // "é" is one UTF-16 unit, the emoji two; the lexicon knows "Café".
    engine.SSCE_AddToLex(1, engine.SSCE_GetLexId(""), "Caf\xC3\xA9", kLexIgnore, "");
    // In UTF-16 units "Café" takes 0 to 3, the emoji 5 and 6, so "thsi" starts at 8; counting
    // bytes would give 11, counting characters 7. The first "the" is at 16 and the second at 20.
    const std::string text = "Caf\xC3\xA9 \xF0\x9F\x98\x80 thsi is the the end";
    int16_t block = engine.SSCE_OpenBlock(1, text);
    // Failure is a flag within the returned id, so it is tested with a mask.
    ASSERT_FALSE(block & kSpellIdFailed);
    std::string word, replacement;
    std::vector<std::pair<std::string, int32_t>> found;
    while (true) {
        int16_t result = engine.SSCE_CheckBlock(1, block, word, replacement);
        if (result & SSCE_END_OF_BLOCK)
            break;
        // Starts at -1 so that an offset left unset cannot pass for a real one.
        int32_t cursor = -1;
        engine.SSCE_GetBlockInfo(1, block, &cursor);
        found.emplace_back(word, cursor);
        // Checking stops at a problem word and stays there, which lets SSCE_GetBlockInfo() report
        // its offset. Without this step the loop would find the same word again.
        engine.SSCE_NextBlockWord(1, block);
    }
    EXPECT_EQ(engine.SSCE_CloseBlock(1, block), 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (std::pair<std::string, int32_t>{"thsi", 8}));
    EXPECT_EQ(found[1], (std::pair<std::string, int32_t>{"the", 20}));   // doubled
    EXPECT_EQ(engine.SSCE_CheckBlock(1, block, word, replacement), -1);  // closed
}

TEST(HunspellEngine, ReplacingABlockWordKeepsTheBlockInStep) {
    HunspellEngine engine(TestFolders());
    int16_t lex = engine.SSCE_GetLexId("");
    ASSERT_EQ(engine.SSCE_AddToLex(1, lex, "teh", kLexAutoChange, "the"), 0);
    int16_t block = engine.SSCE_OpenBlock(1, "teh cat recieve");
    std::string word, replacement;
    EXPECT_EQ(engine.SSCE_CheckBlock(1, block, word, replacement), SSCE_AUTO_CHANGE);
    EXPECT_EQ(replacement, "the");
    // The text is deliberately not the suggested "the": it is longer than "teh" and contains a
    // blank, so later offsets must move.
    EXPECT_EQ(engine.SSCE_ReplaceBlockWord(1, block, "a longer"), 0);
    engine.SSCE_NextBlockWord(1, block);
    EXPECT_EQ(engine.SSCE_CheckBlock(1, block, word, replacement), SSCE_MISSPELLED);
    int32_t cursor = 0;
    engine.SSCE_GetBlockInfo(1, block, &cursor);
    EXPECT_EQ(word, "recieve");
    // "recieve" began at 8 in "teh cat recieve". Eight characters in place of three move it by 5,
    // to 13.
    EXPECT_EQ(cursor, 13);
    engine.SSCE_CloseBlock(1, block);
}

TEST(HunspellEngine, AddedWordsOutliveTheEngineAndTheTemporaryOnesDoNot) {
    {
        HunspellEngine engine(TestFolders());
        // Checked before adding, so that the 0 further down can only come from the lexicon.
        EXPECT_EQ(Check(engine, "Vantrelish"), SSCE_MISSPELLED);
        int16_t user = engine.SSCE_GetLexId(engine.SSCE_GetSelUserLexFile());
        ASSERT_FALSE(user & kSpellIdFailed);
        ASSERT_EQ(engine.SSCE_AddToLex(1, user, "Vantrelish", kLexIgnore, ""), 0);
        // The empty name selects the temporary lexicon, whose words are gone after the restart
        // below.
        ASSERT_EQ(engine.SSCE_AddToLex(1, engine.SSCE_GetLexId(""), "Qelish", kLexIgnore, ""), 0);
        EXPECT_EQ(Check(engine, "Vantrelish"), 0);
        EXPECT_EQ(Check(engine, "Qelish"), 0);
        // The user lexicon sits in the folder given by TestFolders(), which is why the restarted
        // engine finds it.
        EXPECT_EQ(engine.SSCE_GetSelUserLexFile(),
                  (test::TestRoot() / "lexicons" / "Personal.tlx").string());
    }
    HunspellEngine restarted(TestFolders());
    EXPECT_EQ(Check(restarted, "Vantrelish"), 0);
    EXPECT_EQ(Check(restarted, "Qelish"), SSCE_MISSPELLED);
}

TEST(HunspellEngine, LexiconActionsDecideTheResult) {
    HunspellEngine engine(TestFolders());
    int16_t lex = engine.SSCE_GetLexId("");
    ASSERT_EQ(engine.SSCE_AddToLex(1, lex, "color", kLexExclude, ""), 0);
    ASSERT_EQ(engine.SSCE_AddToLex(1, lex, "thier", kLexChange, "their"), 0);
    std::string replacement;
    EXPECT_EQ(engine.SSCE_CheckWord(1, "color", replacement), SSCE_EXCLUDED);
    // kLexChange yields a conditional change, while kLexAutoChange gives SSCE_AUTO_CHANGE in the
    // block test above.
    EXPECT_EQ(engine.SSCE_CheckWord(1, "thier", replacement), SSCE_CONDITIONAL_CHANGE);
    EXPECT_EQ(replacement, "their");
    std::vector<SpellSuggestion> suggestions;
    engine.SSCE_Suggest(1, "thier", 1, suggestions, 8);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(suggestions.front().text, "their");
    // The lexicon's own replacement gets the full score; by distance alone this swap of two
    // letters would give 90.
    EXPECT_EQ(suggestions.front().score, 100);
    // A change entry without its other word, or a word with a tab, is refused.
    EXPECT_EQ(engine.SSCE_AddToLex(1, lex, "abc", kLexChange, ""), -1);
    // A tab separates the fields of a lexicon line, so a word containing one could not be read
    // back.
    EXPECT_EQ(engine.SSCE_AddToLex(1, lex, "a\tb", kLexIgnore, ""), -1);
    // No lexicon was opened under the id 99.
    EXPECT_EQ(engine.SSCE_AddToLex(1, 99, "abc", kLexIgnore, ""), -1);
    EXPECT_TRUE(engine.SSCE_GetLexId("relative/name.tlx") & kSpellIdFailed);
}

TEST(HunspellEngine, AFullDiskKeepsTheOldLexiconAndRefusesTheWord) {
    HunspellEngine engine(TestFolders());
    int16_t user = engine.SSCE_GetLexId(engine.SSCE_GetSelUserLexFile());
    // Puts a file with known content on disk, to compare with after the failed write.
    ASSERT_EQ(engine.SSCE_AddToLex(1, user, "firstword", kLexIgnore, ""), 0);
    const fs::path file = engine.SSCE_GetSelUserLexFile();
    const auto before = test::ReadFileBytes(file);
    {
        // The limit equals the present size, so the old content would fit but a file longer by one
        // word does not. The scope ends the limit before the file is read again.
        test::FileSizeLimit full(before.size());
        EXPECT_EQ(engine.SSCE_AddToLex(1, user, "secondwordthatdoesnotfit", kLexIgnore, ""), -1);
    }
    EXPECT_EQ(test::ReadFileBytes(file), before);
    // The refused word must not linger in memory either, or the engine would accept it until the
    // next start.
    EXPECT_EQ(Check(engine, "secondwordthatdoesnotfit"), SSCE_MISSPELLED);
    // A failed save must leave no partial file beside the lexicon.
    EXPECT_EQ(test::FolderNames(file.parent_path()), std::vector<std::string>{"Personal.tlx"});
}
