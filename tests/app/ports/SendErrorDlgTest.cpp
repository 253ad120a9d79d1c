// The Error Sending dialog and the relay question asked from a worker: the
// texts, the layout, the answer, and a cancel while the question is open.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/ports/SendErrorDlg.h"
#include "app/ports/WidgetRelayPort.h"
#include "app/ports/WidgetWaitBox.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/messagebox/WaitMessageBox.h"
#include "foundation/ui/theme/Theme.h"

using namespace vantrel;

namespace {

// Finds the dialog by scanning the application's top-level widgets, because a dialog the port
// opens for a worker is never handed to the test. Hidden dialogs are skipped, so null means that
// none is on screen, not that none exists.
CSendErrorDlg* OpenDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<CSendErrorDlg*>(w); d != nullptr && d->isVisible())
            return d;
    }
    return nullptr;
}

QWidget* Child(QWidget* parent, int id) {
    return FindControl(parent, id);
}

}  // namespace

class SendErrorDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }

    void textsSayWhatTheServerAnswered() {
        // The leading blanks and the line end must go, and the "<" of the address must come out
        // doubled.
        CSendErrorDlg reply(nullptr, "ann@example.org", "smtp.example.org",
                            "  550 <bob@example.net> refused \n");
        QCOMPARE(reply.SignatureText(), QString("For Signature: <B>ann@example.org</B>"));
        // The server's text is trimmed, and its "<" cannot start markup.
        QVERIFY(reply.ServerText().startsWith(
            "Your specified SMTP mail server <B>(smtp.example.org)</B> returned"));
        QVERIFY(reply.ServerText().contains("<B>550 <<bob@example.net> refused</B>"));
        // An answer of blanks and a tab trims to nothing, which selects the "not currently
        // available" wording, with the server name in bold at the end instead of in brackets.
        CSendErrorDlg down(nullptr, "ann@example.org", "smtp.example.org", " \t ");
        QCOMPARE(down.ServerText(),
                 QString("Your specified SMTP mail server is not currently available:  "
                         "<B>smtp.example.org</B>"));
        QVERIFY(down.RelayText().startsWith("You may use the Vantrel HTTP/SMTP mail relay"));
    }

    void labelsStackAboveTheButtons() {
        CSendErrorDlg dialog(nullptr, "ann@example.org", "smtp.example.org",
                             "421 Service not available, closing transmission channel");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* a = Child(&dialog, kSendErrorSignatureLabel);
        QWidget* b = Child(&dialog, kSendErrorServerLabel);
        QWidget* c = Child(&dialog, kSendErrorRelayLabel);
        QWidget* ok = Child(&dialog, 1);
        QWidget* cancel = Child(&dialog, 2);
        QVERIFY(a && b && c && ok && cancel);
        QCOMPARE(a->pos(), QPoint(26, 26));
        // The layout helper's gap counts from the pixel below the reference.
        QCOMPARE(b->y(), a->y() + a->height() + 1 + 12);
        QCOMPARE(c->y(), b->y() + b->height() + 1 + 12);
        QVERIFY(c->geometry().right() <= dialog.width() - 26);
        QVERIFY(ok->y() > c->geometry().bottom());
        // QRect::right() is the last pixel inside the widget, x + width - 1. The expected value
        // therefore leaves exactly 26 free pixels at the dialog's right edge, the same margin as
        // at the left.
        QCOMPARE(cancel->geometry().right(), dialog.width() - 26 - 1);
        QVERIFY(ok->geometry().right() < cancel->x());
    }

    void workerGetsTheAnswerClicked() {
        CWidgetRelayPort port;
        port.dialogOpened = [](CSendErrorDlg& dialog) {
            // The click is queued, not made at once, so that it arrives from the event loop after
            // this hook has returned. With the dialog as context, the timer is dropped if the
            // dialog is destroyed first.
            QTimer::singleShot(0, &dialog, [&dialog] {
                QTest::mouseClick(FindControl(&dialog, 1), Qt::LeftButton);
            });
        };
        std::atomic<bool> done{false};
        // Starts as the answer that is not expected, so a port that never delivers one fails the
        // comparison below.
        RelayAnswer answer = RelayAnswer::kKeepError;
        std::thread worker([&] {
            RelayQuestion q{nullptr, "ann@example.org", "smtp.example.org", "550 no"};
            answer = port.AskRelay(q, nullptr);
            done = true;
        });
        // The wait runs the event loop on the UI thread, which the dialog and the queued click
        // need. Joining the worker first would stop that loop while the worker waits for its
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        worker.join();
        // Reading the plain variable is sound only after the join, which orders the worker's write
        // before it.
        QCOMPARE(int(answer), int(RelayAnswer::kUseRelay));
        QTRY_VERIFY(OpenDialog() == nullptr);
    }

    void cancelWhileTheQuestionIsOpenEndsTheWaitAndClosesTheDialog() {
        CWidgetRelayPort port;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        RelayAnswer answer = RelayAnswer::kUseRelay;
        std::thread worker([&] {
            RelayQuestion q{nullptr, "ann@example.org", "smtp.example.org", ""};
            answer = port.AskRelay(q, &cancel);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(OpenDialog() != nullptr, 5000);
        // Started once the dialog is visible, so that only the reaction to the cancel is measured
        // and not the time to open.
        QElapsedTimer timer;
        timer.start();
        cancel = true;
        // The worker looks at its flag every 50 ms; the UI thread does not
        // have to do anything for it to go on.
        while (!done.load() && timer.elapsed() < 1000)
            std::this_thread::yield();
        // Taken before the join. The loop above gives up at 1000 ms, well past the 300 ms limit
        // below, so a slow worker shows up as a failed limit.
        const qint64 waited = timer.elapsed();
        worker.join();
        QCOMPARE(int(answer), int(RelayAnswer::kCancelled));
        QVERIFY2(
            waited < 300,
            qPrintable(QString::number(waited)));  // a few polls, with room for a loaded machine
        // The loop above handled no events, so the dialog gets its chance to close only here,
        // where events run again.
        QTRY_VERIFY(OpenDialog() == nullptr);
    }

    void waitBoxShowsUntilClosedAndForItsTime() {
        CWidgetWaitBox box;
        box.Open(nullptr, "Sending Receipt", "Creating Return Receipt.  Please wait.");
        QVERIFY(box.Box() != nullptr);
        QVERIFY(box.Box()->isVisible());
        QCOMPARE(box.Box()->windowTitle(), QString("Sending Receipt"));
        box.Close();
        QVERIFY(box.Box() == nullptr);

        QElapsedTimer timer;
        timer.start();
        bool seen = false;
        // Fires 10 ms into the 60 ms that ShowFor takes. It can set the flag only if ShowFor keeps
        // handling events while it waits and the box is on screen by then.
        QTimer::singleShot(10, [&] { seen = box.Box() != nullptr && box.Box()->isVisible(); });
        box.ShowFor(nullptr, "Certified Mail", "Opening Vantrel. Receipt previously sent.", 60);
        QVERIFY(seen);
        QVERIFY(timer.elapsed() >= 60);
        QVERIFY(box.Box() == nullptr);
    }
};

QTEST_MAIN(SendErrorDlgTest)
#include "SendErrorDlgTest.moc"
