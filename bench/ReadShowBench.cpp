// The Read view showing a message with a 1 MB body (ShowRecord, plain text
// and rich text), against loading the same body into a bare body control.
// Goal: at most 1.2 times its wall time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/message/MessageRecord.h"
#include "app/read/QelReadView.h"
#include "app/shell/QelMainView.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"

namespace vantrel {
namespace {

constexpr size_t kBodyBytes = 1 << 20;

// Lines of ordinary words, every fifth one with a bold word.
std::string PlainBody() {
    static const char* const kWords[] = {"the",    "figures", "for",    "the",  "board",
                                         "are",    "signed",  "sealed", "and",  "sent",
                                         "before", "monday",  "please", "read", "them"};
    std::string body;
    size_t word = 0;
    while (body.size() < kBodyBytes) {
        std::string line;
        // The check comes before each word, so a line ends at the first word that brings it to 68
        // characters or more. With these words the full lines are 68 to 74 characters long,
        // counting the trailing space.
        while (line.size() < 68) {
            line += kWords[word++ % std::size(kWords)];
            line += ' ';
        }
        body += line + "\n";
    }
    // The loop stops after a whole line and so overshoots; the cut gives exactly 1,048,576 bytes
    // and leaves a last line of 44 characters with no newline.
    body.resize(kBodyBytes);
    return body;
}

// Turns the text of PlainBody into RTF, one paragraph per line, so both forms show the same words.
// The text goes in unescaped, which works because the words hold no backslash or brace.
std::string RichBody() {
    const std::string plain = PlainBody();
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    size_t line = 0;
    size_t start = 0;
    while (start < plain.size()) {
        size_t end = plain.find('\n', start);
        if (end == std::string::npos)
            end = plain.size();
        const std::string text = plain.substr(start, end - start);
        rtf += line++ % 5 == 0 ? "{\\b " + text.substr(0, 8) + "}" + text.substr(8) : text;
        rtf += "\\par\n";
        start = end + 1;
    }
    rtf += "}";
    return rtf;
}

// A Read view in its main view, shown a message once.
struct ShownView {
    explicit ShownView(bool rich) {
        QelReadView::Register();
        main = std::make_unique<QelMainView>();
        main->resize(820, 640);
        main->OnInitialUpdate();
        view = qobject_cast<QelReadView*>(main->View(kViewRead));
        CMessageRecord record;
        record.m_from = "ann@example.org";
        record.m_to = "bob@example.org";
        record.m_publicSubject = "Quarterly figures";
        record.m_signatureStatusType = 8;
        if (rich) {
            record.m_bodyRichText = RichBody();
        } else {
            record.m_bodyText = PlainBody();
        }
        // record ends with this constructor, so later calls on the view must not depend on its
        // address.
        view->OnUpdate(kHintMessageShown, &record);
    }
    std::unique_ptr<QelMainView> main;
    // Borrowed from main and not deleted here; it is null if main's view is of another type.
    QelReadView* view = nullptr;
};

void ShowRecord(benchmark::State& state, bool rich) {
    // Building the views and the first showing stay outside the loop, so each timed pass shows the
    // same message again.
    ShownView shown(rich);
    for (auto _ : state) {
        shown.view->ShowRecord(true);
        benchmark::DoNotOptimize(shown.view->Body()->document()->characterCount());
    }
}

void LoadBareControl(benchmark::State& state, bool rich) {
    const std::string rtf = rich ? RichBody() : std::string();
    // Both forms are prepared ahead, so the loop times the loading and not the making of the text
    // or its conversion to QString.
    const QString plain = rich ? QString() : QString::fromStdString(PlainBody());
    CMessageTextCtrl body(nullptr, true);
    body.resize(600, 300);
    for (auto _ : state) {
        if (rich) {
            body.StreamIn(rtf);
        } else {
            body.SetText(plain);
        }
        benchmark::DoNotOptimize(body.document()->characterCount());
    }
}

void BM_ShowRecordPlain(benchmark::State& state) {
    ShowRecord(state, false);
}
void BM_ShowRecordPlain_Reference(benchmark::State& state) {
    LoadBareControl(state, false);
}
void BM_ShowRecordRtf(benchmark::State& state) {
    ShowRecord(state, true);
}
void BM_ShowRecordRtf_Reference(benchmark::State& state) {
    LoadBareControl(state, true);
}

// UseRealTime gives the run a time type, by which RatioReporter chooses wall-clock time. Plain and
// rich text have names of their own, so each is compared with its own reference.
BENCHMARK(BM_ShowRecordPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ShowRecordPlain_Reference)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_ShowRecordRtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ShowRecordRtf_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace vantrel
