// The recipient edit and the Edit Email ID dialog, driven by keys and
// clicks as a user drives them.
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "compose/view/AttachFileList.h"
#include "compose/view/EmailIdDlg.h"
#include "compose/view/RecipientEdit.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyIds.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;

namespace {

constexpr char kAnn[] = "ann@example.org";

// The middle of character `index` of the edit's text, where a click on the
// edit's text area lands.
QPoint PointAt(CRecipientEdit& edit, int index) {
    const int keep = edit.cursorPosition();
    edit.setCursorPosition(index);
    const QRect caret = edit.cursorRect();
    edit.setCursorPosition(keep);
    return QPoint(caret.center().x() + 1, caret.center().y());
}

// Answers the next message box with its only button and keeps its text.
void AnswerNextBox(QString& text) {
    QTimer::singleShot(0, [&text] {
        if (CMessageDialog* box = test::OpenBox()) {
            text = box->MessageText();
            box->done(kMessageButtonOk);
        }
    });
}

}  // namespace

class ComposeWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    // One table of what a user does in a recipient field and what it holds
    // after: a click, typing over the clicked recipient, space, Delete.
    void recipientEdit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("clickAt");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");
        const QString list = QStringLiteral("ann@a.org; bob@b.org; cy@c.org");
        QTest::newRow("click selects the recipient")
            << list << 14 << QString() << list << QStringLiteral(" bob@b.org;");
        QTest::newRow("click on the first")
            << list << 3 << QString() << list << QStringLiteral("ann@a.org;");
        QTest::newRow("type over keeps the separators")
            << list << 14 << QStringLiteral("dan@d.org")
            << QStringLiteral("ann@a.org; dan@d.org; cy@c.org") << QString();
        QTest::newRow("type over the last")
            << list << 25 << QStringLiteral("eve") << QStringLiteral("ann@a.org; bob@b.org; eve")
            << QString();
        QTest::newRow("space deletes the selected recipient")
            << list << 14 << QStringLiteral(" ") << QStringLiteral("ann@a.org; cy@c.org")
            << QString();
        QTest::newRow("space deletes the last and tidies the end")
            << list << 25 << QStringLiteral(" ") << QStringLiteral("ann@a.org; bob@b.org")
            << QString();
        QTest::newRow("space deletes the first and tidies the start")
            << list << 3 << QStringLiteral(" ") << QStringLiteral("bob@b.org; cy@c.org")
            << QString();
        QTest::newRow("Delete at the end tidies a trailing separator")
            << QStringLiteral("ann@a.org; bob@b.org;") << 21 << QStringLiteral("\x7f")
            << QStringLiteral("ann@a.org; bob@b.org") << QString();
    }
    void recipientEdit() {
        QFETCH(QString, text);
        QFETCH(int, clickAt);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        CRecipientEdit edit;
        edit.resize(400, 24);
        edit.setText(text);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, PointAt(edit, clickAt));
        for (const QChar c : keys) {
            if (c == QChar(0x7f)) {
                QTest::keyClick(&edit, Qt::Key_Delete);
            } else {
                QTest::keyClick(&edit, c.toLatin1());
            }
        }
        QCOMPARE(edit.text(), after);
        QCOMPARE(edit.selectedText(), selected);
    }

    // Ctrl+Right and Ctrl+Left step from recipient to recipient.
    void recipientEditMovesByRecipient() {
        CRecipientEdit edit;
        edit.setText(QStringLiteral("ann@a.org; bob@b.org;cy"));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setCursorPosition(0);
        QTest::keyClick(&edit, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(edit.cursorPosition(), 11);
        QTest::keyClick(&edit, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(edit.selectedText(), QStringLiteral("bob@b.org;"));
        edit.setCursorPosition(23);
        QTest::keyClick(&edit, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(edit.cursorPosition(), 21);
    }

    // The stored text is shown, the caret at its end; what the user types is
    // written back on OK.
    void emailIdEditsTheStoredText() {
        QCOMPARE(WriteEmailIdFile(kAnn, "Ann Smith\nSales"), S_OK);
        CEmailIdDlg dlg(nullptr);
        dlg.SetAddress(kAnn);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.Edit()->toPlainText(), QStringLiteral("Ann Smith\nSales"));
        QVERIFY(dlg.Edit()->hasFocus());
        QVERIFY(dlg.Edit()->textCursor().atEnd());
        QTest::keyClicks(dlg.Edit(), QStringLiteral(", North"));
        QTest::mouseClick(FindControl(&dlg, 1), Qt::LeftButton);
        QCOMPARE(dlg.result(), 1);
        std::string stored;
        QCOMPARE(ReadEmailIdFile(kAnn, stored), S_OK);
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("Ann Smith\nSales, North"));
    }

    // With no text yet the placeholder is offered; Cancel writes nothing.
    void emailIdOffersThePlaceholder() {
        CEmailIdDlg dlg(nullptr);
        dlg.SetAddress(kAnn);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.Edit()->toPlainText(), QStringLiteral("<Name>"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        std::string stored = "unchanged";
        QCOMPARE(ReadEmailIdFile(kAnn, stored), S_OK);
        QCOMPARE(QString::fromStdString(stored), QStringLiteral("unchanged"));
    }

    // A damaged file is reported and the dialog ends without writing.
    void emailIdReportsADamagedFile() {
        QCOMPARE(WriteEmailIdFile(kAnn, "x"), S_OK);
        const std::string path = KeyPathOfAddress(kAnn) + kEmailIdExtension;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "not an id file";
        CEmailIdDlg dlg(nullptr);
        dlg.SetAddress(kAnn);
        QString shown;
        AnswerNextBox(shown);
        dlg.show();
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), 2);
        QVERIFY(shown.contains(QStringLiteral("Key file was not found or key file is invalid.")));
    }

    // A list file chosen in Attach File List gives its paths, CR LF and
    // relative lines resolved against the list's own folder.
    void attachFileListReadsTheChosenList() {
        const QString folder = QString::fromStdString(test::TestRoot().string()) + "/lists";
        QVERIFY(QDir().mkpath(folder));
        {
            std::ofstream list((folder + "/send.txt").toStdString(), std::ios::binary);
            list << "/srv/a.pdf\r\n\r\nb.doc\r\n";
        }
        CAttachFileList dlg(nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Attach File List"));
        ModalAnswers::SetNextFileName(folder + "/send");  // ".txt" is added
        QCOMPARE(dlg.DoModal(), IDOK);
        QCOMPARE(dlg.Paths(),
                 (std::vector<std::string>{"/srv/a.pdf", (folder + "/b.doc").toStdString()}));
    }

    // A list that is not one is refused as a whole and the reason shown; a
    // missing one is named, its name escaped in the markup.
    void attachFileListRefusesWithTheReason() {
        const QString folder = QString::fromStdString(test::TestRoot().string());
        {
            std::ofstream list((folder + "/long.txt").toStdString(), std::ios::binary);
            list << "/srv/a.pdf\n/" << std::string(260, 'x') << "\n";
        }
        CAttachFileList dlg(nullptr);
        QString shown;
        AnswerNextBox(shown);
        ModalAnswers::SetNextFileName(folder + "/long.txt");
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QVERIFY(dlg.Paths().empty());
        QVERIFY(shown.startsWith(QStringLiteral("Not all files from the list could be found.")));

        shown.clear();
        AnswerNextBox(shown);
        ModalAnswers::SetNextFileName(folder + "/<b>gone.txt");
        QCOMPARE(dlg.DoModal(), IDCANCEL);
        QVERIFY2(shown.endsWith(QStringLiteral("/<<b>gone.txt")), qPrintable(shown));
    }

    void emailIdWriteErrors() {
        QCOMPARE(EmailIdWriteErrorString(E_KEY_NOT_ON_MACHINE), 8145u);
        QCOMPARE(EmailIdWriteErrorString(E_KEY_READ), 8146u);
        QCOMPARE(EmailIdWriteErrorString(E_KEY_WRITE), 8147u);
        QCOMPARE(EmailIdWriteErrorString(E_FAIL), 8144u);
    }
};

QTEST_MAIN(ComposeWidgetsTest)
#include "ComposeWidgetsTest.moc"
