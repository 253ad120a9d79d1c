#include "app/read/print/PrinterPort.h"

#include <QPrinter>

#include "app/read/print/QelPrintDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"

namespace vantrel {

namespace {

PrinterPort*& Installed() {
    static PrinterPort* port = nullptr;
    return port;
}

}  // namespace

std::unique_ptr<QPrinter> PrinterPort::MakePrinter() {
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

bool PrinterPort::ChoosePrinter(QWidget* parent, QPrinter& printer) {
    CQelPrintDialog dialog(&printer, parent);
    return dialog.DoModal() == IDOK;
}

PrinterPort& GetPrinterPort() {
    static PrinterPort own;
    return Installed() != nullptr ? *Installed() : own;
}

PrinterPort* SetPrinterPort(PrinterPort* port) {
    PrinterPort* previous = Installed();
    Installed() = port;
    return previous;
}

}  // namespace vantrel
