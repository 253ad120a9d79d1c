// The message body's links and marks at the size of a large body, each
// measured against its reference in the same run:
// - setting a 1 MiB body with links and check-as-you-type on, against bare
//   Hunspell checking the same words (goal: at most 1.5 times its time);
// - one key typed (and taken back) in a 1 MiB body, against the same in a
//   10 KiB body (goal: within 1.5 times: only the changed line is checked).
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cctype>
#include <filesystem>
#include <hunspell.hxx>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "foundation/ui/richedit/UndoRichEdit.h"
#include "platform/spelling/HunspellEngine.h"

using namespace vantrel;

namespace {

// Lines of about 70 characters: ordinary words, a few misspelled ones, and
// a web link and an e-mail address on every fourth line.
std::string MakeBody(size_t bytes) {
    static const char* const kWords[] = {
        "the", "documents", "recieve", "are",      "signed", "and",     "sealed",  "for",
        "teh", "recipient", "before",  "delivery", "please", "confirm", "receipt", "today"};
    std::string body;
    size_t word = 0;
    int line = 0;
    while (body.size() < bytes) {
        std::string text;
        while (text.size() < 60) {
            text += kWords[word++ % std::size(kWords)];
            text += ' ';
        }
        if (line % 4 == 0) {
            text += "www.example.com/page" + std::to_string(line) + " ann@example.org";
        }
        body += text + "\n";
        ++line;
    }
    body.resize(bytes);
    return body;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

const std::string& Body1MiB() {
    static const std::string body = MakeBody(1 << 20);
    return body;
}

void BM_BodySetWithLinksAndMarks(benchmark::State& state) {
    const QString body = QString::fromStdString(Body1MiB());
    for (auto _ : state) {
        CUndoRichEdit edit;
        edit.EnableCheckAsYouType(true);
        edit.SetText(body);
        benchmark::DoNotOptimize(edit.Links().Count());
        benchmark::DoNotOptimize(edit.Marks().Count());
    }
}
BENCHMARK(BM_BodySetWithLinksAndMarks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BodySetWithLinksAndMarks_Reference(benchmark::State& state) {
    Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    const std::vector<std::string> words = Words(Body1MiB());
    for (auto _ : state) {
        size_t wrong = 0;
        for (const std::string& word : words)
            wrong += hunspell.spell(word) ? 0 : 1;
        benchmark::DoNotOptimize(wrong);
    }
}
BENCHMARK(BM_BodySetWithLinksAndMarks_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);

// A key typed in the middle of the body and taken back with Backspace.
void TypeInBody(benchmark::State& state, size_t bytes) {
    CUndoRichEdit edit;
    edit.EnableCheckAsYouType(true);
    edit.SetText(QString::fromStdString(MakeBody(bytes)));
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(edit.document()->findBlock(edit.TextLength() / 2).position() + 10);
    edit.setTextCursor(cursor);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&edit, &press);
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &back);
    }
    benchmark::DoNotOptimize(edit.TextLength());
}

void BM_KeyTypedInLargeBody(benchmark::State& state) {
    TypeInBody(state, 1 << 20);
}
BENCHMARK(BM_KeyTypedInLargeBody)->Unit(benchmark::kMicrosecond);

void BM_KeyTypedInLargeBody_Reference(benchmark::State& state) {
    TypeInBody(state, 10 << 10);
}
BENCHMARK(BM_KeyTypedInLargeBody_Reference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto lexicons = std::filesystem::temp_directory_path() / "vantrel-bench-lexicons";
    HunspellEngine engine(HunspellEngine::Folders{"/usr/share/hunspell", lexicons});
    ScopedSpellEngine installed(&engine);
    return bench::RunWithRatios(argc, argv);
}
