// Attaching files: one answer of 1,000 files to the Add Attachments dialog
// (every name checked, each added once) against one answer of 100 files in
// the same run; the goal is linear growth, under 12 times the 100 files'
// time (wall clock).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "compose/view/ComposeAttachList.h"
#include "foundation/ui/modal/ModalAnswers.h"

namespace vantrel {
namespace {

// The folder of 1,000 small files, made once.
const QString& Folder() {
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/attach-bench");
        QDir().mkpath(path);
        for (int i = 0; i < 1000; ++i) {
            QFile file(path + QStringLiteral("/file-%1.txt").arg(i));
            (void)file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        return path;
    }();
    return folder;
}

QString Answer(int files) {
    QStringList names;
    for (int i = 0; i < files; ++i) {
        names << QStringLiteral("\"%1/file-%2.txt\"").arg(Folder()).arg(i);
    }
    return names.join(QLatin1Char(' '));
}

void Attach(benchmark::State& state, int files) {
    const QString answer = Answer(files);
    for (auto _ : state) {
        CComposeAttachList list;
        ModalAnswers::SetNextFileName(answer);
        list.OnAttachFiles();
        if (list.count() != files)
            state.SkipWithError("not every file was attached");
    }
}

void BM_AttachFiles(benchmark::State& state) {
    Attach(state, 1000);
}
BENCHMARK(BM_AttachFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_AttachFiles_Reference(benchmark::State& state) {
    Attach(state, 100);
}
BENCHMARK(BM_AttachFiles_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vantrel::bench::UseFreshFolders();
    QApplication app(argc, argv);
    vantrel::Folder();
    return vantrel::bench::RunWithRatios(argc, argv, true, {"BM_AttachFiles"});
}
