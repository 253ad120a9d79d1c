// Printing to PDF files: the pages and their numbers, the header block in
// its order, a receipt's fields, Cancel, a body that fits no page, and the
// themed print dialog driven with the mouse. The files are read back with
// poppler's pdfinfo and pdftotext.
#include <QDialogButtonBox>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>
#include <filesystem>

#include "app/message/MessageRecord.h"
#include "app/read/print/BodyPages.h"
#include "app/read/print/PrinterPort.h"
#include "app/read/print/Printing.h"
#include "app/read/print/QelPrintDialog.h"
#include "app/seams/Notifier.h"
#include "app/shell/VantrelFormView.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Prints into one PDF file of the test's folder, through the real dialog
// (answered by ModalAnswers).
class PdfPort : public PrinterPort {
public:
    // Each call builds a new printer that belongs to the caller. It takes the file name from
    // `path` at that moment, so `path` has to be set before a test prints. The Letter size is
    // fixed because the page counts expected below depend on it.
    std::unique_ptr<QPrinter> MakePrinter() override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setOutputFileName(QString::fromStdString(path.string()));
        return printer;
    }
    fs::path path;
};

// Takes the place of the message boxes: it keeps the text of each notice and answers with the
// notice's own fallback, so no test waits for a click. Tests compare `texts` to see whether, and
// how often, the user was told something.
class Boxes : public Notifier {
public:
    unsigned Show(const Notice& notice) override {
        texts.push_back(notice.text);
        return notice.fallback;
    }
    std::vector<std::string> texts;
};

// Returns what the program wrote to its standard output. A timeout or a nonzero exit code gives a
// null string, which the callers then see as text without the expected parts.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // The limit is 30 seconds. waitForFinished also returns false when the program could not be
    // started, so a machine without poppler ends up here too.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns -1 when pdfinfo fails or prints no page count, a value that no expected count can equal.
int PdfPages(const fs::path& pdf) {
    const QString info = Run("pdfinfo", {QString::fromStdString(pdf.string())});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The text of page `page` (from 1), laid out as printed.
QString PdfPageText(const fs::path& pdf, int page) {
    // Ligatures of the fonts (an "fi" in one glyph) read back as letters.
    return Run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page),
                             QString::fromStdString(pdf.string()), "-"})
        .normalized(QString::NormalizationForm_KC);
}

// Whether `parts` appear in `text` in this order.
bool InOrder(const QString& text, const QStringList& parts) {
    // The search resumes behind the end of each match. For the parts "To:", "From:" and the text
    // "From: a To: b", "To:" is found at 8, the search goes on from 11, and the "From:" at 0 no
    // longer counts, so the result is false.
    qsizetype at = 0;
    for (const QString& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0) {
            qWarning() << "not found in order:" << part;
            return false;
        }
        at += part.size();
    }
    return true;
}

// Sets the addresses, subject and time that the tests share. The arrival kind and the attachments
// are left to the test, since they decide which title and which fields are printed.
void FillRecord(CMessageRecord& record) {
    record.m_to = "bob@example.org; carol@example.org";
    record.m_from = "ann@example.org";
    record.m_cc = "dave@example.org";
    record.m_publicSubject = "Quarterly figures";
    record.m_authorizationTime = 1700000000;  // November 14, 2023 @ 22:13 GMT
}

// A body of `lines` numbered paragraphs in a display-only body control.
void FillBody(CMessageTextCtrl& body, int lines) {
    QString text;
    for (int i = 1; i <= lines; ++i) {
        text += QStringLiteral("Body line %1 of the report\n").arg(i, 3, 10, QLatin1Char('0'));
    }
    body.SetText(text);
}

// A mail view whose body control printing reads.
class BodyView : public VantrelFormView {
public:
    // The view is handed to the control as its parent. Printing gets at the control through
    // GetBodyControl, because the PrintMessage overload that takes a view is given no document.
    BodyView() : VantrelFormView(nullptr, 0, 0), body(new CMessageTextCtrl(this, true)) {}
    QTextEdit* GetBodyControl() const override { return body; }
    CMessageTextCtrl* body;
};

}  // namespace

// Registers its own port and notifier for the whole run, so whatever the tests print lands in one
// known PDF and notices land in `boxes`. The port and the boxes are members, so they outlive the
// time during which the program holds pointers to them.
class PrintingTest : public QObject {
    Q_OBJECT

    PdfPort port;
    Boxes boxes;
    PrinterPort* previousPort = nullptr;
    Notifier* previousNotifier = nullptr;

private slots:
    // Runs once before the first test. Both setters return what was installed before, which is
    // kept for cleanupTestCase to put back.
    void initTestCase() {
        LoadTheme();
        previousPort = SetPrinterPort(&port);
        previousNotifier = SetNotifier(&boxes);
    }
    // The former port and notifier go back in while this object still exists; otherwise the
    // program would be left holding pointers to its destroyed members.
    void cleanupTestCase() {
        SetPrinterPort(previousPort);
        SetNotifier(previousNotifier);
        ReleaseTheme();
    }
    // Qt Test calls this before each test and before each data row. The path is built after the
    // fresh environment is entered, and the recorded texts are emptied because tests compare the
    // whole list.
    void init() {
        test::EnterFreshEnvironment();
        port.path = test::TestRoot() / "printed.pdf";
        boxes.texts.clear();
        ModalAnswers::Clear();
    }

    void pagesAreCutBetweenLines_data() {
        QTest::addColumn<std::vector<double>>("heights");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("later");
        QTest::addColumn<QString>("pages");  // lines per page; "!" a failed layout
        // An empty body still yields one page, with zero lines on it. A result without pages would
        // join to an empty string and fail against "0".
        QTest::newRow("empty body") << std::vector<double>{} << 50.0 << 100.0 << "0";
        QTest::newRow("one page") << std::vector<double>{10, 10, 10} << 50.0 << 100.0 << "3";
        // 25 + 25 is exactly the room of 50, so a line whose bottom touches the page's limit still
        // belongs on that page.
        QTest::newRow("exactly full") << std::vector<double>{25, 25} << 50.0 << 100.0 << "2";
        QTest::newRow("two pages") << std::vector<double>{20, 20, 20, 20} << 50.0 << 100.0 << "2 2";
        // With lines of 20, the first page holds two (a third would reach 60 of 50), the next
        // holds five (exactly 100), and one is left over: "2 5 1".
        QTest::newRow("later pages hold more")
            << std::vector<double>{20, 20, 20, 20, 20, 20, 20, 20} << 50.0 << 100.0 << "2 5 1";
        // The line of 80 exceeds the 50 of the first page but fits the 100 of a later one. The
        // first page stays without lines, and 80 + 10 = 90 go onto the second.
        QTest::newRow("tall line moves off the first page")
            << std::vector<double>{80, 10} << 50.0 << 100.0 << "0 2";
        // 150 is more than even a later page's 100, so no cut can place the line and the split
        // reports failure.
        QTest::newRow("line taller than any page")
            << std::vector<double>{10, 150} << 50.0 << 100.0 << "!";
        // With no room at all under the header the first page takes no line, and the body starts
        // on the second page.
        QTest::newRow("no room below the header")
            << std::vector<double>{10} << 0.0 << 100.0 << "0 1";
    }
    void pagesAreCutBetweenLines() {
        QFETCH(std::vector<double>, heights);
        QFETCH(double, first);
        QFETCH(double, later);
        QFETCH(QString, pages);
        std::vector<BodyLine> lines;
        double y = 0;
        for (double h : heights) {
            // Each line begins where the one before it ended, in one running coordinate that does
            // not restart on a new page. The page edges are compared in that same coordinate.
            lines.push_back({y, y + h});
            y += h;
        }
        std::vector<BodyPage> cut;
        const bool fits = SplitIntoPages(lines, first, later, &cut);
        if (pages == "!") {
            QVERIFY(!fits);
            return;
        }
        QVERIFY(fits);
        QStringList counts;
        size_t line = 0;
        for (const BodyPage& page : cut) {
            // Walks on through the lines as long as they lie wholly inside this page. A line cut
            // by a page edge belongs to neither page and stops the walk for good. The 1e-9 allows
            // for rounding in the summed heights.
            int n = 0;
            while (line < lines.size() && lines[line].top >= page.top &&
                   lines[line].bottom <= page.bottom + 1e-9) {
                ++line;
                ++n;
            }
            counts << QString::number(n);
        }
        // The walk has to reach the end; a line that was split or skipped between two pages leaves
        // it short.
        QCOMPARE(line, lines.size());
        QCOMPARE(counts.join(' '), pages);
    }

    void aThreePageBodyPrintsThreeNumberedPages() {
        CMessageRecord record;
        FillRecord(record);
        CMessageTextCtrl body(nullptr, true);
        // Wherever the fonts put the breaks, 150 lines of the 8.3 point body
        // take a little over two Letter pages below the header.
        FillBody(body, 150);
        // The answer must be queued before the call, because PrintMessage brings up the print
        // dialog and returns only after it has been answered.
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage::Received),
                 PrintOutcome::Printed);
        QCOMPARE(PdfPages(port.path), 3);
        QString all;
        for (int page = 1; page <= 3; ++page) {
            const QString text = PdfPageText(port.path, page);
            QVERIFY2(text.contains(QStringLiteral("Page %1 of 3").arg(page)), qPrintable(text));
            // The number stands at the top right, above the body.
            const QString firstLine = text.section('\n', 0, 3);
            // On page 1 the number comes after the title of the header block, so only the later
            // pages are held to these top lines.
            if (page > 1) {
                QVERIFY2(firstLine.contains(QStringLiteral("Page %1 of 3").arg(page)),
                         qPrintable(firstLine));
            }
            all += text;
        }
        // Every line once, in order, none lost at a page break.
        QStringList lines;
        // The blank after the number is part of the search text and matches the one before "of the
        // report".
        for (int i = 1; i <= 150; ++i) {
            lines << QStringLiteral("Body line %1 ").arg(i, 3, 10, QLatin1Char('0'));
        }
        QVERIFY(InOrder(all, lines));
        // InOrder would not notice a line printed twice, since it just looks for the next part.
        // Counting one line from the middle covers that.
        QCOMPARE(all.count(QStringLiteral("Body line 075")), 1);
        // Printing must leave the control's own document as it was.
        QVERIFY(body.toPlainText().startsWith(QStringLiteral("Body line 001")));
    }

    void theHeaderPrintsItsFieldsInOrder_data() {
        // The enum travels as an int, a type Qt's test data knows without registration, and the
        // test casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("arrived");
        QTest::addColumn<bool>("attachments");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("absent");
        // "None" stands for an empty attachment list, so it must not appear beside real file
        // names; the plain title must not contain "Certified".
        QTest::newRow("received") << int(PrintedMessage::Received) << 1 << true
                                  << QStringList{"Vantrel",
                                                 "Page 1 of 1",
                                                 "From:",
                                                 "ann@example.org",
                                                 "To:",
                                                 "bob@example.org; carol",
                                                 "Cc:",
                                                 "dave@example.org",
                                                 "Public Subject:",
                                                 "Quarterly figures",
                                                 "Attached Files:",
                                                 "figures.xls",
                                                 "notes.txt",
                                                 "Sent on:",
                                                 "November 14, 2023 @ 22:13 (GMT)",
                                                 "(Local)",
                                                 "Message:",
                                                 "Body line 001"}
                                  << QStringList{"None", "Certified"};
        // FillRecord has set a time here as well, so the missing "Sent on:" comes from the Written
        // kind and not from an empty field.
        QTest::newRow("being written: To before From, no sending time")
            << int(PrintedMessage::Written) << 0 << false
            << QStringList{"Vantrel",
                           "To:",
                           "bob@example.org",
                           "From:",
                           "ann@example.org",
                           "Cc:",
                           "Public Subject:",
                           "Attached Files:",
                           "None",
                           "Message:",
                           "Body line 001"}
            << QStringList{"Sent on:", "(GMT)"};
        // Arrival kind 2 selects the mail title and 5, in the next row, the copy title. Each row
        // forbids the other's title, so swapping the two kinds fails both.
        QTest::newRow("certified mail")
            << int(PrintedMessage::Received) << 2 << false
            << QStringList{"Vantrel Certified Mail", "From:"} << QStringList{"Certified Copy"};
        QTest::newRow("certified copy")
            << int(PrintedMessage::Received) << 5 << false
            << QStringList{"Vantrel Certified Copy", "From:"} << QStringList{"Certified Mail"};
    }
    void theHeaderPrintsItsFieldsInOrder() {
        QFETCH(int, kind);
        QFETCH(int, arrived);
        QFETCH(bool, attachments);
        QFETCH(QStringList, order);
        QFETCH(QStringList, absent);
        // The header prints the sending time in GMT and in local time; a fixed zone makes the
        // local part independent of the machine.
        qputenv("TZ", "UTC");
        CMessageRecord record;
        FillRecord(record);
        record.m_arrivedKind = arrived;
        if (attachments) {
            QCOMPARE(record.AddAttachment("figures.xls", "", ""), 0);
            QCOMPARE(record.AddAttachment("notes.txt", "", ""), 0);
        }
        CMessageTextCtrl body(nullptr, true);
        FillBody(body, 3);
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage(kind)),
                 PrintOutcome::Printed);
        QCOMPARE(PdfPages(port.path), 1);
        const QString text = PdfPageText(port.path, 1);
        QVERIFY2(InOrder(text, order), qPrintable(text));
        for (const QString& missing : absent) {
            QVERIFY2(!text.contains(missing), qPrintable(missing));
        }
        // Labels and values do not run into each other.
        QVERIFY2(text.contains(QRegularExpression("Public Subject:\\s+Quarterly figures")),
                 qPrintable(text));
    }

    void aViewPrintsTheBodyOfItsControl() {
        CMessageRecord record;
        FillRecord(record);
        // Many recipients wrap in the value column and push the next field
        // down instead of running over it.
        record.m_to.clear();
        // Each address is searched with its "@", so "recipient1@" cannot match inside
        // "recipient12@".
        for (int i = 1; i <= 12; ++i) {
            record.m_to += "recipient" + std::to_string(i) + "@example.org; ";
        }
        BodyView view;
        FillBody(*view.body, 2);
        ModalAnswers::SetNextAnswer(IDOK);
        // As a Written message the To field comes before From, so the long recipient list is what
        // pushes From and its value down.
        QCOMPARE(PrintMessage(record, &view, PrintedMessage::Written), PrintOutcome::Printed);
        const QString text = PdfPageText(port.path, 1);
        QVERIFY2(InOrder(text, {"To:", "recipient1@example.org", "recipient7@example.org",
                                "recipient12@example.org", "From:", "ann@example.org",
                                "Message:", "Body line 001", "Body line 002"}),
                 qPrintable(text));
        // Nothing but white space may stand between the label and its value, which fails if a
        // wrapped recipient ends up between them.
        QVERIFY2(text.contains(QRegularExpression("From:\\s+ann@example.org")), qPrintable(text));
    }

    // A receipt goes back to the sender, so the addresses change places: "To:" shows m_from (ann)
    // and "From:" shows bob from m_to.
    void aReceiptPrintsItsFieldsInsteadOfABody() {
        qputenv("TZ", "UTC");
        CMessageRecord record;
        FillRecord(record);
        record.m_arrivedKind = 3;
        record.m_receiptKind = kReceiptKindReturn;
        // "Sent on:" is printed from m_receiptTime and "Opened on:" from m_authorizationTime. The
        // second is 3600 seconds later, so the two lines read 22:13 and 23:13 and an exchange of
        // the fields would show.
        record.m_receiptTime = 1700000000;
        record.m_authorizationTime = 1700003600;
        // The same text goes into the record and into the control, so the check below catches a
        // body taken from either source.
        record.m_bodyText = "a body that is not printed";
        CMessageTextCtrl body(nullptr, true);
        body.SetText(QStringLiteral("a body that is not printed"));
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage::Received),
                 PrintOutcome::Printed);
        QCOMPARE(PdfPages(port.path), 1);
        const QString text = PdfPageText(port.path, 1);
        QVERIFY2(InOrder(text, {"Vantrel Return Receipt", "To:", "ann@example.org",
                                "From:", "bob@example.org", "Cc:", "dave@example.org",
                                "Public Subject:", "Quarterly figures",
                                "Sent on:", "November 14, 2023 @ 22:13 (GMT)",
                                "Opened on:", "November 14, 2023 @ 23:13 (GMT)",
                                "Message ID:", "The Message ID may be compared"}),
                 qPrintable(text));
        QVERIFY(!text.contains("not printed"));
        // A receipt carries no page number, unlike a message, where even a single page says "Page
        // 1 of 1".
        QVERIFY(!text.contains("Page 1"));

        // The first half reached the receipt through PrintMessage with arrival kind 3. Here
        // PrintReceipt is called directly with the other kind and prints to the same path again.
        record.m_arrivedKind = 4;
        record.m_receiptKind = kReceiptKindCertified;
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(PrintReceipt(record, nullptr), PrintOutcome::Printed);
        QVERIFY(PdfPageText(port.path, 1).contains("Vantrel Certified Receipt"));
    }

    void cancelPrintsNothing() {
        CMessageRecord record;
        FillRecord(record);
        CMessageTextCtrl body(nullptr, true);
        FillBody(body, 5);
        const QString before = body.toPlainText();
        ModalAnswers::SetNextAnswer(IDCANCEL);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage::Received),
                 PrintOutcome::Cancelled);
        // Arrival kind 3 leads to the receipt, so Cancel is checked on that way as well as for a
        // message.
        record.m_arrivedKind = 3;
        ModalAnswers::SetNextAnswer(IDCANCEL);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage::Received),
                 PrintOutcome::Cancelled);
        // Checked after both runs: not even an empty PDF may exist, and cancelling is not an error
        // that deserves a box.
        QVERIFY(!fs::exists(port.path));
        QVERIFY(boxes.texts.empty());
        QCOMPARE(body.toPlainText(), before);
    }

    void aLineThatFitsNoPageEndsTheJobWithTheError() {
        CMessageRecord record;
        FillRecord(record);
        CMessageTextCtrl body(nullptr, true);
        body.SetText(QStringLiteral("short line\n"));
        // A picture far taller than a Letter page.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        // The picture is registered under its name in the document itself, so the layout finds it
        // without a file on disk.
        body.document()->addResource(QTextDocument::ImageResource, QUrl("tall.png"), picture);
        QTextImageFormat tall;
        tall.setName("tall.png");
        tall.setWidth(40);
        // The format's height decides how tall the line becomes, so an image of 8 by 8 pixels is
        // enough to make a line of 4000.
        tall.setHeight(4000);
        QTextCursor cursor(body.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertImage(tall);
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(PrintMessage(record, nullptr, body.document(), PrintedMessage::Received),
                 PrintOutcome::Failed);
        // The whole list is compared, so the error has to be shown exactly once.
        QCOMPARE(boxes.texts, std::vector<std::string>{kPrintErrorText});
        // The short first line would have fitted, yet no PDF holding just the beginning may
        // remain.
        QVERIFY(!fs::exists(port.path));
    }

    void theDialogIsThemedAndAnswersItsButtons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        // The numbers are the ids that ThemedButton takes: 1 for OK, 2 for Cancel.
        QTest::newRow("OK prints") << 1 << int(QDialog::Accepted);
        QTest::newRow("Cancel") << 2 << int(QDialog::Rejected);
    }
    void theDialogIsThemedAndAnswersItsButtons() {
        QFETCH(int, button);
        QFETCH(int, result);
        std::string seed;
        // The settings must hold no seed at the start, either because the read fails or because
        // the value is empty. Without this the check after construction would prove nothing.
        QVERIFY(ReadConfigString(kConfigRandomNumber, seed) != 0 || seed.empty());
        std::unique_ptr<QPrinter> printer = port.MakePrinter();
        CQelPrintDialog dialog(printer.get(), nullptr);
        // The pool's seed went to the settings before the dialog came up.
        QCOMPARE(ReadConfigString(kConfigRandomNumber, seed), 0);
        QVERIFY(!seed.empty());
        // The dialog offers neither a selection nor a page range, so both options have to be off.
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintSelection));
        QVERIFY(!dialog.testOption(QAbstractPrintDialog::PrintPageRange));
        // show() instead of exec() lets the test go on, look at the buttons and click one itself.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QelBitmapButton* ok = dialog.ThemedButton(1);
        QelBitmapButton* cancel = dialog.ThemedButton(2);
        QVERIFY(ok != nullptr && cancel != nullptr);
        QVERIFY(ok->isVisible() && cancel->isVisible());
        QVERIFY(!ok->CurrentFace().isNull());
        // Being the default button makes Enter act as OK.
        QVERIFY(ok->isDefault());
        // Runs the event loop briefly, so that work posted while the dialog was coming up is done
        // before the standard buttons are examined.
        QTest::qWait(20);
        // Only direct children are searched, which keeps a button box nested in another widget
        // from being taken for the dialog's own. Its OK and Cancel still exist but must be hidden
        // behind the themed ones.
        auto* box = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(box != nullptr);
        QVERIFY(!box->button(QDialogButtonBox::Ok)->isVisible());
        QVERIFY(!box->button(QDialogButtonBox::Cancel)->isVisible());
        // This button may be absent, so it is checked only when found. It may be hidden only while
        // the widget that holds it is hidden too.
        if (QelBitmapButton* properties = dialog.ThemedButton(1025)) {
            QVERIFY(properties->isVisibleTo(&dialog) || !properties->parentWidget()->isVisible());
        }
        QTest::mouseClick(button == 1 ? ok : cancel, Qt::LeftButton);
        // Retries while events are processed, since the dialog need not be closed at the moment
        // the click returns.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
    }
};

// Supplies a main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
