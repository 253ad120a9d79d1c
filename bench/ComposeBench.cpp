// The Compose view's figures, each against a reference measured in the
// same run:
// - loading a reply whose quoted rich text is 1 MB into the view (hint 8:
//   the fields, the header, the quoted body and the trailer built in the
//   body) against streaming the same RTF into a bare body control; goal at
//   most 1.3 times its wall time;
// - storing the fields of a view with a 1 MB body against the bare RTF
//   write of the body control; goal at most 1.2 times;
// - pasting 1,000,000 characters of text into an empty body (the paste
//   cut to the body's room, undoable) against inserting the same text into
//   a bare body control;
// - adding 1,000 dropped files in one drop against adding 100, which must
//   stay linear: under 12 times.
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTextCursor>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/message/MessageRecord.h"
#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "compose/view/ComposeAttachList.h"
#include "compose/view/ComposeBody.h"
#include "compose/view/QelComposeView.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

namespace {

namespace fs = std::filesystem;

constexpr size_t kBodyBytes = 1u << 20;

// Lines of about 70 characters of ordinary words, every fifth word bold.
std::string MakeRtf(size_t bytes) {
    static const char* const kWords[] = {"the",       "documents", "received", "are",
                                         "signed",    "and",       "sealed",   "for",
                                         "recipient", "before",    "delivery", "please"};
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    size_t word = 0;
    while (rtf.size() < bytes) {
        std::string line;
        while (line.size() < 68) {
            const bool bold = word % 5 == 4;
            if (bold)
                line += "{\\b ";
            line += kWords[word++ % std::size(kWords)];
            if (bold)
                line += "}";
            line += ' ';
        }
        rtf += line + "\\par\n";
    }
    return rtf + "}";
}

QString MakeText(int characters) {
    const QString line = QString::fromLatin1(
        "the documents received are signed and sealed for recipient before delivery pl\n");
    QString text;
    text.reserve(characters);
    while (text.size() < characters)
        text += line;
    text.truncate(characters);
    return text;
}

const std::string& QuotedRtf() {
    static const std::string rtf = MakeRtf(kBodyBytes);
    return rtf;
}

QelComposeView& View() {
    static QelComposeView* view = [] {
        auto* v = new QelComposeView(nullptr);
        v->resize(820, 620);
        return v;
    }();
    return *view;
}

void BM_LoadReply(benchmark::State& state) {
    CMessageRecord reply;
    reply.m_from = "bob@example.org";
    reply.m_to = "ann@example.org";
    reply.m_publicSubject = "QRE: Quarterly report";
    reply.m_replyHeader =
        "\r\n\r\n--- Original Message ---\r\nSent to: bob@example.org\r\nSent and Signed by: "
        "ann@example.org\r\nOn: March 04, 2026 at: 05:06:07 (UTC)\r\nSubject: Quarterly "
        "report\r\n\r\n";
    reply.m_quotedRichText = QuotedRtf();
    reply.m_replyTrailer = "\r\n\r\n[figures.xls]";
    for (auto _ : state) {
        View().LoadRecord(&reply);
    }
    if (View().Body()->TextLength() < 100000)
        state.SkipWithError("the reply did not load");
}
BENCHMARK(BM_LoadReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LoadReply_Reference(benchmark::State& state) {
    CComposeBody body;
    for (auto _ : state) {
        body.StreamIn(QuotedRtf());
    }
}
BENCHMARK(BM_LoadReply_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_StoreFields(benchmark::State& state) {
    View().Body()->StreamIn(QuotedRtf());
    CMessageRecord record;
    for (auto _ : state) {
        View().StoreFields(record);
    }
    if (record.m_bodyRichText.size() < 100000)
        state.SkipWithError("the body was not stored");
}
BENCHMARK(BM_StoreFields)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StoreFields_Reference(benchmark::State& state) {
    View().Body()->StreamIn(QuotedRtf());
    for (auto _ : state) {
        benchmark::DoNotOptimize(View().Body()->StreamOut(false));
    }
}
BENCHMARK(BM_StoreFields_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PasteText(benchmark::State& state) {
    const QString text = MakeText(kComposeBodyLimit);
    QApplication::clipboard()->setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        View().Body()->SetText(QString());
        View().Body()->setFocus();
        state.ResumeTiming();
        View().Body()->paste();
    }
    if (View().Body()->TextLength() != kComposeBodyLimit)
        state.SkipWithError("the paste was not whole");
}
BENCHMARK(BM_PasteText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PasteText_Reference(benchmark::State& state) {
    const QString text = MakeText(kComposeBodyLimit);
    CComposeBody body;
    for (auto _ : state) {
        state.PauseTiming();
        body.SetText(QString());
        state.ResumeTiming();
        QTextCursor cursor(body.document());
        cursor.insertText(text);
    }
}
BENCHMARK(BM_PasteText_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QStringList DroppedFiles(int count) {
    const fs::path folder = fs::path(qgetenv("TMPDIR").toStdString()) / "dropped";
    fs::create_directories(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("file" + std::to_string(i) + ".txt");
        if (!fs::exists(path))
            std::ofstream(path) << "attached " << i << "\n";
        paths.push_back(QString::fromStdString(path.string()));
    }
    return paths;
}

void DropFiles(benchmark::State& state, int count) {
    const QStringList paths = DroppedFiles(count);
    for (auto _ : state) {
        state.PauseTiming();
        View().AttachmentList()->RemoveAll();
        state.ResumeTiming();
        View().AttachmentList()->AddDroppedFiles(paths);
    }
    if (View().AttachmentList()->count() != count)
        state.SkipWithError("files were refused");
}

void BM_DropFiles(benchmark::State& state) {
    DropFiles(state, 1000);
}
BENCHMARK(BM_DropFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DropFiles_Reference_Hundred(benchmark::State& state) {
    DropFiles(state, 100);
}
BENCHMARK(BM_DropFiles_Reference_Hundred)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::UseFreshFolders();
    QApplication app(argc, argv);
    (void)LoadTheme();
    View();
    return bench::RunWithRatios(argc, argv, true,
                                {"BM_LoadReply", "BM_StoreFields", "BM_DropFiles"});
}
