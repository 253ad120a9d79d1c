// The print dialog and the update check's wait window as users see them.
#include <QPrinter>

#include "app/read/print/QelPrintDialog.h"
#include "app/read/update/QelUpdate.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// The dialog over a printer that lives as long as it does.
class PrintDialogShot : public CQelPrintDialog {
public:
    explicit PrintDialogShot(std::unique_ptr<QPrinter> printer)
        : CQelPrintDialog(printer.get(), nullptr), m_printer(std::move(printer)) {}

private:
    std::unique_ptr<QPrinter> m_printer;
};

std::unique_ptr<QWidget> PrintDialog() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QStringLiteral("/tmp/Quarterly figures.pdf"));
    return std::make_unique<PrintDialogShot>(std::move(printer));
}

}  // namespace

VANTREL_SCREENSHOT("read-print-dialog", PrintDialog);
VANTREL_SCREENSHOT("read-update-wait-window",
                   [] { return std::make_unique<CUpdateWaitWindow>(nullptr); });
