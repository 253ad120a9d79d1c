// Checking a 1 MiB body as one block, as the spell-checking edit does when
// the whole text is set at once, against bare Hunspell checking the same
// words in the same run (goal: at most 1.3 times its time).
#include <QString>
#include <hunspell.hxx>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/spelling/HunspellEngine.h"
#include "platform/spelling/WordRule.h"

using namespace vantrel;

namespace {

// Ordinary prose with a few misspellings, in lines of about 70 characters.
std::string MakeProse(size_t bytes) {
    static const char* const kWords[] = {
        "Dear",     "colleagues", "please",  "find",    "the",      "quarterly", "figures",
        "attached", "recieve",    "signed",  "package", "holds",    "report",    "its",
        "appendix", "and",        "minutes", "of",      "meeting",  "board",     "tommorow",
        "we",       "will",       "discuss", "budget",  "seperate", "items",     "before",
        "delivery", "confirm",    "receipt", "today"};
    std::string text;
    size_t word = 0;
    size_t line = 0;
    while (text.size() < bytes) {
        text += kWords[(word * 7 + line) % std::size(kWords)];
        ++word;
        text += (word % 11 == 0) ? ".\n" : " ";
        if (word % 11 == 0)
            ++line;
    }
    text.resize(bytes);
    return text;
}

const std::string& Body() {
    static const std::string body = MakeProse(1 << 20);
    return body;
}

// The words as the engine takes them from the block.
const std::vector<std::string>& BodyWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        const std::u16string text = Utf8ToUtf16(Body());
        for (WordSpan w = NextWord(text, 0); w.start >= 0; w = NextWord(text, w.start + w.length)) {
            w = WithoutFinalStops(text, w);
            out.push_back(Utf16ToUtf8(
                text.substr(static_cast<size_t>(w.start), static_cast<size_t>(w.length))));
        }
        return out;
    }();
    return words;
}

void BM_BodyCheckedAtOnce(benchmark::State& state) {
    const std::string& body = Body();
    for (auto _ : state) {
        HunspellEngine engine(
            HunspellEngine::Folders{"/usr/share/hunspell", "/nonexistent/lexicons"});
        int16_t block = engine.SSCE_OpenBlock(1, body);
        std::string word, replacement;
        size_t problems = 0;
        while (!(engine.SSCE_CheckBlock(1, block, word, replacement) & SSCE_END_OF_BLOCK)) {
            ++problems;
            engine.SSCE_NextBlockWord(1, block);
        }
        engine.SSCE_CloseBlock(1, block);
        benchmark::DoNotOptimize(problems);
    }
}
BENCHMARK(BM_BodyCheckedAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BodyCheckedAtOnce_Reference(benchmark::State& state) {
    const std::vector<std::string>& words = BodyWords();
    for (auto _ : state) {
        Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
        size_t wrong = 0;
        for (const std::string& word : words)
            wrong += hunspell.spell(word) ? 0 : 1;
        benchmark::DoNotOptimize(wrong);
    }
}
BENCHMARK(BM_BodyCheckedAtOnce_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
