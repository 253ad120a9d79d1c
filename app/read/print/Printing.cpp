#include "app/read/print/Printing.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTextEdit>
#include <algorithm>
#include <vector>

#include "app/document/QelEmailDoc.h"
#include "app/message/MessageRecord.h"
#include "app/read/print/BodyPages.h"
#include "app/read/print/PrinterPort.h"
#include "app/seams/Notifier.h"
#include "app/shell/VantrelFormView.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/KeyIds.h"

namespace vantrel {

namespace {

// Theme fonts of the printout: the title, the values, the labels.
constexpr int kTitleFont = 6;
constexpr int kValueFont = 7;
constexpr int kLabelFont = 8;
constexpr int kTitleHeight = 240;
constexpr int kLineHeight = 160;

constexpr int kFirstLine = 1000;   // the header's first line, below the top
constexpr int kValueColumn = 848;  // the values' column, at the least
constexpr int kLineGap = 10;       // between the lines of one group
constexpr int kGroupGap = 170;     // between groups
constexpr int kRuleBelowTitle = 250;
constexpr int kRuleWidth = 10;
constexpr int kBodyAboveHeaderEnd = 140;
constexpr int kBodyLeftTwips = 1800;
constexpr int kBodyRightTwips = 180;  // from the paper's right edge
constexpr int kBodyTopTwips = 275;    // on the pages after the first
constexpr int kNumberFirstPage = 1050;
constexpr int kNumberLaterPage = 150;

QString Text(uint32_t id) {
    return QString::fromUtf8(LoadStringText(id).data(),
                             static_cast<qsizetype>(LoadStringText(id).size()));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double TwipsToUnits(double twips) {
    return twips * 1000.0 / 1440.0;
}

// Writes lines of the printout with their labels: labels at the left margin,
// values in a column right of the widest label, long values wrapped.
class HeaderWriter {
public:
    HeaderWriter(QPainter& painter, const PrintPage& page) : m_painter(painter), m_page(page) {
        m_label = PrintFont(kLabelFont, kLineHeight);
        m_value = PrintFont(kValueFont, kLineHeight);
    }

    QFont PrintFont(int index, int height) const {
        QFont font = ThemeFont(index);
        font.setPixelSize(std::max(1, static_cast<int>(m_page.Y(height) + 0.5)));
        return font;
    }

    // The value column for these labels.
    void FitLabels(const std::vector<QString>& labels) {
        const QFontMetricsF metrics(m_label, m_page.printer);
        double widest = 0;
        for (const QString& label : labels) {
            widest = std::max(widest, metrics.horizontalAdvance(label) * 1000.0 / m_page.dpiX);
        }
        m_column = std::max<int>(kValueColumn, m_page.left + static_cast<int>(widest) + 40);
    }

    // Draws `text` with `font` at (x, y) in 1/1000 inch, wrapped at the right
    // margin; the depth it took.
    int Draw(const QFont& font, int x, int y, const QString& text) {
        if (text.isEmpty()) {
            return kLineHeight;
        }
        m_painter.setFont(font);
        const QRectF room(m_page.X(x), m_page.Y(y), m_page.X(std::max(m_page.right - x, 100)),
                          m_page.Y(m_page.printableHeight));
        QRectF used;
        m_painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
        return std::max(kLineHeight, static_cast<int>(used.height() * 1000.0 / m_page.dpiY + 0.5));
    }

    // A labelled line; the depth after it and `gap`.
    int Line(int y, const QString& label, const QString& value, int gap = kLineGap) {
        int depth = kLineHeight;
        if (!label.isEmpty()) {
            depth = Draw(m_label, m_page.left, y, label);
        }
        depth = std::max(depth, Draw(m_value, m_column, y, value));
        return y + depth + gap;
    }

    int Title(int y, const QString& title) {
        Draw(PrintFont(kTitleFont, kTitleHeight), m_page.left, y, title);
        const double ruleY = m_page.Y(y + kRuleBelowTitle);
        QPen pen(Qt::black);
        pen.setWidthF(m_page.Y(kRuleWidth));
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(m_page.X(m_page.left), ruleY),
                           QPointF(m_page.X(m_page.right), ruleY));
        m_painter.setPen(Qt::black);
        return y + kRuleBelowTitle + kGroupGap;
    }

    // A text across the whole width.
    int Paragraph(int y, const QString& text) {
        return y + Draw(m_value, m_page.left, y, text) + kLineGap;
    }

    void PageNumber(int page, int pages, bool firstPage) {
        const QPoint at = m_page.PageNumberAt(firstPage);
        Draw(m_value, at.x(), at.y(), QString::fromLatin1(kPageNumberFormat).arg(page).arg(pages));
    }

private:
    QPainter& m_painter;
    const PrintPage& m_page;
    QFont m_label;
    QFont m_value;
    int m_column = kValueColumn;
};

// Ends a job that went wrong: nothing of it stays, and the user is told.
PrintOutcome Fail(QWidget* owner, QPrinter& printer, QPainter& painter) {
    printer.abort();
    if (painter.isActive()) {
        painter.end();
    }
    if (!printer.outputFileName().isEmpty()) {
        QFile::remove(printer.outputFileName());
    }
    Notice notice;
    notice.owner = owner;
    notice.iconBitmap = kMessageIcon;
    notice.caption = std::string(LoadStringText(kStrPrintTitle));
    notice.text = kPrintErrorText;
    notice.buttons = kMessageButtonOk;
    notice.fallback = kMessageButtonOk;
    GetNotifier().Show(notice);
    return PrintOutcome::Failed;
}

// The dialog, then a printer ready for the job; null when cancelled.
std::unique_ptr<QPrinter> ChoosePrinter(QWidget* owner) {
    PrinterPort& port = GetPrinterPort();
    std::unique_ptr<QPrinter> printer = port.MakePrinter();
    if (printer == nullptr) {
        return nullptr;
    }
    printer->setDocName(Text(kStrPrintDocumentName));
    if (!port.ChoosePrinter(owner, *printer)) {
        return nullptr;
    }
    return printer;
}

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

PrintPage PrintPage::Of(QPrinter& printer) {
    PrintPage page;
    page.printer = &printer;
    page.dpiX = printer.logicalDpiX();
    page.dpiY = printer.logicalDpiY();
    const QRectF paper = printer.paperRect(QPrinter::Inch);
    const QRectF printable = printer.pageRect(QPrinter::Inch);
    page.offsetX = static_cast<int>(printable.left() * 1000 + 0.5);
    page.offsetY = static_cast<int>(printable.top() * 1000 + 0.5);
    page.paperWidth = static_cast<int>(paper.width() * 1000 + 0.5);
    page.paperHeight = static_cast<int>(paper.height() * 1000 + 0.5);
    page.printableWidth = static_cast<int>(printable.width() * 1000 + 0.5);
    page.printableHeight = static_cast<int>(printable.height() * 1000 + 0.5);
    page.left = 500 - page.offsetX;
    page.right = page.paperWidth - 500 - page.offsetX;
    return page;
}

QRectF PrintPage::BodyRect(bool firstPage, int headerEnd) const {
    const double left = TwipsToUnits(kBodyLeftTwips);
    // The body keeps inside the printable area: past it a printer drops
    // what it was given.
    const double right =
        std::min<double>(paperWidth - TwipsToUnits(kBodyRightTwips), printableWidth);
    // Later pages begin below their page-number line, which stands at the
    // top right where long body lines reach.
    const double laterTop = std::max<double>(TwipsToUnits(kBodyTopTwips),
                                             PageNumberAt(false).y() + kLineHeight + 2 * kLineGap);
    const double top = firstPage ? headerEnd - kBodyAboveHeaderEnd : laterTop;
    const double bottom = std::min<double>(paperHeight, printableHeight);
    return QRectF(X(left), Y(top), X(right - left), Y(std::max(0.0, bottom - top)));
}

QPoint PrintPage::PageNumberAt(bool firstPage) const {
    return QPoint(right - (right - left) / 6,
                  (firstPage ? kNumberFirstPage : kNumberLaterPage) + offsetY);
}

void PrintHeader(QPainter& painter, const CMessageRecord& record, PrintedMessage kind,
                 const PrintPage& page, int* position) {
    HeaderWriter writer(painter, page);
    const bool received = kind == PrintedMessage::Received;
    writer.FitLabels({Text(kStrReceiptTo), Text(kStrReceiptFrom), Text(kStrPrintCc),
                      Text(kStrReceiptPublicSubject), Text(kStrPrintAttachedFiles),
                      Text(kStrReceiptSentOn), Text(kStrPrintMessage)});
    painter.setPen(Qt::black);
    int y = *position;
    const uint32_t title = record.m_arrivedKind == kArrivedCertified ? kStrPrintCertifiedMailTitle
                           : record.m_arrivedKind == kArrivedCertifiedCopy
                               ? kStrPrintCertifiedCopyTitle
                               : kStrPrintTitle;
    y = writer.Title(y, Text(title));
    if (received) {
        y = writer.Line(y, Text(kStrReceiptFrom), FromUtf8(record.m_from));
        y = writer.Line(y, Text(kStrReceiptTo), FromUtf8(record.m_to));
    } else {
        y = writer.Line(y, Text(kStrReceiptTo), FromUtf8(record.m_to));
        y = writer.Line(y, Text(kStrReceiptFrom), FromUtf8(record.m_from));
    }
    y = writer.Line(y, Text(kStrPrintCc), FromUtf8(record.m_cc), kGroupGap);
    y = writer.Line(y, Text(kStrReceiptPublicSubject), FromUtf8(record.m_publicSubject), kGroupGap);
    if (record.Attachments().empty()) {
        y = writer.Line(y, Text(kStrPrintAttachedFiles), Text(kStrPrintNoAttachments), kGroupGap);
    } else {
        QString label = Text(kStrPrintAttachedFiles);
        const size_t count = record.Attachments().size();
        for (size_t i = 0; i < count; ++i) {
            const CAttachmentEntry& entry = *record.Attachments()[i];
            y = writer.Line(y, label, FromUtf8(entry.displayName),
                            i + 1 == count ? kGroupGap : kLineGap);
            label.clear();
        }
    }
    if (received) {
        y = writer.Line(
            y, Text(kStrReceiptSentOn),
            FromUtf8(QelEmailDoc::FormatReceiptTime(record.m_authorizationTime, false)) +
                Text(kStrReceiptGmt));
        y = writer.Line(y, QString(),
                        FromUtf8(QelEmailDoc::FormatReceiptTime(record.m_authorizationTime, true)) +
                            Text(kStrReceiptLocal),
                        kGroupGap);
    }
    y = writer.Line(y, Text(kStrPrintMessage), QString(), 0);
    *position = y;
}

PrintOutcome PrintMessage(const CMessageRecord& record, QWidget* owner, const QTextDocument* body,
                          PrintedMessage kind) {
    if (record.m_arrivedKind == kArrivedReturnReceipt ||
        record.m_arrivedKind == kArrivedCertifiedReceipt) {
        return PrintReceipt(record, owner);
    }
    std::unique_ptr<QPrinter> printer = ChoosePrinter(owner);
    if (printer == nullptr) {
        return PrintOutcome::Cancelled;
    }
    WaitCursor wait;
    QPainter painter;
    if (!painter.begin(printer.get())) {
        return Fail(owner, *printer, painter);
    }
    const PrintPage page = PrintPage::Of(*printer);
    int position = kFirstLine + page.offsetY;
    PrintHeader(painter, record, kind, page, &position);

    // Pass 1: where the pages of the body fall; nothing is drawn.
    const QRectF first = page.BodyRect(true, position);
    const QRectF later = page.BodyRect(false, position);
    CBodyLayout layout(body, printer.get(), later.width());
    std::vector<BodyPage> pages;
    if (!SplitIntoPages(layout.Lines(), first.height(), later.height(), &pages)) {
        return Fail(owner, *printer, painter);
    }
    // Pass 2: each page its part of the body and its number.
    HeaderWriter writer(painter, page);
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !printer->newPage()) {
            return Fail(owner, *printer, painter);
        }
        const QRectF& rect = i == 0 ? first : later;
        layout.DrawPage(painter, pages[static_cast<size_t>(i)], rect.topLeft());
        painter.setPen(Qt::black);
        writer.PageNumber(i + 1, count, i == 0);
    }
    if (!painter.end()) {
        return Fail(owner, *printer, painter);
    }
    return PrintOutcome::Printed;
}

PrintOutcome PrintMessage(const CMessageRecord& record, VantrelFormView* view,
                          PrintedMessage kind) {
    QTextEdit* body = view != nullptr ? view->GetBodyControl() : nullptr;
    return PrintMessage(record, view, body != nullptr ? body->document() : nullptr, kind);
}

PrintOutcome PrintReceipt(const CMessageRecord& record, QWidget* owner) {
    std::unique_ptr<QPrinter> printer = ChoosePrinter(owner);
    if (printer == nullptr) {
        return PrintOutcome::Cancelled;
    }
    WaitCursor wait;
    QPainter painter;
    if (!painter.begin(printer.get())) {
        return Fail(owner, *printer, painter);
    }
    const PrintPage page = PrintPage::Of(*printer);
    HeaderWriter writer(painter, page);
    writer.FitLabels({Text(kStrReceiptTo), Text(kStrReceiptFrom), Text(kStrPrintCc),
                      Text(kStrReceiptPublicSubject), Text(kStrReceiptSentOn),
                      Text(kStrReceiptOpenedOn), Text(kStrReceiptMessageId)});
    painter.setPen(Qt::black);
    auto when = [](uint32_t seconds, bool local) {
        return FromUtf8(QelEmailDoc::FormatReceiptTime(seconds, local)) +
               Text(local ? kStrReceiptLocal : kStrReceiptGmt);
    };
    int y = kFirstLine + page.offsetY;
    y = writer.Title(y,
                     Text(record.m_receiptKind == kReceiptKindReturn ? kStrReturnReceiptTitle
                                                                     : kStrCertifiedReceiptTitle));
    // A receipt comes back from the one the message went to: its To is the
    // receipt's sender.
    y = writer.Line(y, Text(kStrReceiptTo), FromUtf8(record.m_from));
    y = writer.Line(y, Text(kStrReceiptFrom), FromUtf8(record.m_to));
    y = writer.Line(y, Text(kStrPrintCc), FromUtf8(record.m_cc));
    y = writer.Line(y, Text(kStrReceiptPublicSubject), FromUtf8(record.m_publicSubject));
    y = writer.Line(y, Text(kStrReceiptSentOn), when(record.m_receiptTime, false));
    y = writer.Line(y, QString(), when(record.m_receiptTime, true));
    y = writer.Line(y, Text(kStrReceiptOpenedOn), when(record.m_authorizationTime, false));
    y = writer.Line(y, QString(), when(record.m_authorizationTime, true));
    std::string fingerprint;
    FormatKeyFingerprint(record.m_receiptId, fingerprint);
    y = writer.Line(y, Text(kStrReceiptMessageId), FromUtf8(fingerprint), kGroupGap);
    writer.Paragraph(y, Text(kStrReceiptMessageIdNote));
    if (!painter.end()) {
        return Fail(owner, *printer, painter);
    }
    return PrintOutcome::Printed;
}

}  // namespace vantrel
