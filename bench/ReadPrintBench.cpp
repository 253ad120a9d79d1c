// Printing a 1 MB message body to a PDF file as the Print command does
// (header block, the body laid out from a copy of its document, page by
// page with "Page n of m"), against Qt's own printing of the same document
// (QTextDocument::print) to a PDF file. Goal: at most 1.3 times its wall
// time.
#include <QApplication>
#include <QPrinter>
#include <QTextDocument>
#include <memory>
#include <string>

#include "app/message/MessageRecord.h"
#include "app/read/print/PrinterPort.h"
#include "app/read/print/Printing.h"
#include "bench/BenchFolders.h"
#include "bench/RatioReporter.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"

using namespace vantrel;

namespace {

// Lines of about 70 characters of ordinary words.
QString MakeBody(size_t bytes) {
    static const char* const kWords[] = {"the",       "documents", "received", "are",
                                         "signed",    "and",       "sealed",   "for",
                                         "recipient", "before",    "delivery", "please"};
    std::string body;
    size_t word = 0;
    while (body.size() < bytes) {
        std::string line;
        while (line.size() < 68) {
            line += kWords[word++ % std::size(kWords)];
            line += ' ';
        }
        body += line + "\n";
    }
    body.resize(bytes);
    return QString::fromStdString(body);
}

std::unique_ptr<QPrinter> PdfPrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setOutputFileName(QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/printed.pdf");
    return printer;
}

class PdfPort : public PrinterPort {
public:
    std::unique_ptr<QPrinter> MakePrinter() override { return PdfPrinter(); }
};

CMessageTextCtrl& Body() {
    static CMessageTextCtrl* body = [] {
        auto* control = new CMessageTextCtrl(nullptr, true);
        control->SetText(MakeBody(1 << 20));
        return control;
    }();
    return *body;
}

void BM_PrintBodyToPdf(benchmark::State& state) {
    CMessageRecord record;
    record.m_to = "bob@example.org";
    record.m_from = "ann@example.org";
    record.m_publicSubject = "Quarterly report";
    PdfPort port;
    PrinterPort* previous = SetPrinterPort(&port);
    for (auto _ : state) {
        ModalAnswers::SetNextAnswer(IDOK);
        const PrintOutcome outcome =
            PrintMessage(record, nullptr, Body().document(), PrintedMessage::Received);
        if (outcome != PrintOutcome::Printed) {
            state.SkipWithError("the message did not print");
            break;
        }
    }
    SetPrinterPort(previous);
}
BENCHMARK(BM_PrintBodyToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PrintBodyToPdf_Reference(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<QPrinter> printer = PdfPrinter();
        std::unique_ptr<QTextDocument> copy(Body().document()->clone());
        copy->print(printer.get());
    }
}
BENCHMARK(BM_PrintBodyToPdf_Reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::UseFreshFolders();
    QApplication app(argc, argv);
    Body();
    return bench::RunWithRatios(argc, argv, true);
}
