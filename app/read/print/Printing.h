// Printing a message: the header block (title, addresses, subject, the
// attachments' names, for a received message its sending time) and then
// the body, laid out page by page from a copy of the body control's
// document, each page with "Page %d of %d" at its top right. A receipt
// prints its receipt fields instead. The printer comes from the printer
// port (PrinterPort.h) after the themed print dialog.
//
// Page geometry is in 1/1000 inch from the printable area's top-left, with
// depths growing downwards; the body's rectangle is in twips.
#pragma once

#include <QRect>
#include <QString>

class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

namespace vantrel {

class CMessageRecord;
class VantrelFormView;

// How the message stands to the user: one being written prints To before
// From, a received one From before To and its sending time.
enum class PrintedMessage { Written, Received };

enum class PrintOutcome {
    Printed,
    Cancelled,  // the print dialog was cancelled: nothing printed
    Failed,     // the job was ended and "An error occurred while printing" shown
};

inline constexpr const char* kPrintErrorText = "An error occurred while printing";
inline constexpr const char* kPageNumberFormat = "Page %1 of %2";

// One printed page's measures, in 1/1000 inch.
struct PrintPage {
    QPrinter* printer = nullptr;
    double dpiX = 0;
    double dpiY = 0;
    int offsetX = 0;  // the printer's physical offsets
    int offsetY = 0;
    int paperWidth = 0;  // physical width and height
    int paperHeight = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int left = 0;  // the margins: 500 from the paper's edges
    int right = 0;

    static PrintPage Of(QPrinter& printer);
    double X(double units) const { return units * dpiX / 1000.0; }
    double Y(double units) const { return units * dpiY / 1000.0; }
    // The body's rectangle on the first page (below the header, which ended
    // at `headerEnd`) and on every later one, in device units.
    QRectF BodyRect(bool firstPage, int headerEnd) const;
    // The "Page %d of %d" line's top left, in 1/1000 inch.
    QPoint PageNumberAt(bool firstPage) const;
};

// The whole job: the dialog, then the header and the body or the receipt.
// `body` is the body control's document (a copy is laid out; none prints
// an empty body).
PrintOutcome PrintMessage(const CMessageRecord& record, QWidget* owner, const QTextDocument* body,
                          PrintedMessage kind);
// The same for a view: its body control, and the view as the dialog's owner.
PrintOutcome PrintMessage(const CMessageRecord& record, VantrelFormView* view, PrintedMessage kind);

// Draws the header block from depth *position (1/1000 inch, the first
// line's top); *position receives the depth at which it ended, after its
// "Message: " label.
void PrintHeader(QPainter& painter, const CMessageRecord& record, PrintedMessage kind,
                 const PrintPage& page, int* position);

// A received return or certified receipt (arrived kind 3 or 4): its fields
// on one page.
PrintOutcome PrintReceipt(const CMessageRecord& record, QWidget* owner);

}  // namespace vantrel
