// Where a print job gets its printer and how the user chooses it: the
// program asks for a high-resolution printer and runs the themed print
// dialog; tests put a port here that prints to a PDF file.
#pragma once

#include <memory>

class QPrinter;
class QWidget;

namespace vantrel {

class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // A printer for the next job.
    virtual std::unique_ptr<QPrinter> MakePrinter();
    // Lets the user choose and set up the printer; true to print.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer);
};

// The process-wide port (the program's own when none is installed).
PrinterPort& GetPrinterPort();
// Installs `port` (not owned; null restores the program's own) and returns
// the previous one.
PrinterPort* SetPrinterPort(PrinterPort* port);

}  // namespace vantrel
