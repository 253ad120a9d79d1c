// The proxy dialogs over the real proxy settings, and the login prompt asked
// from a worker thread.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <thread>

#include "foundation/ui/layout/ControlId.h"
#include "security/transport/ProxySettings.h"
#include "security/ui/ProxyAccessDlg.h"
#include "security/ui/ProxyDialogParts.h"
#include "security/ui/ProxyLoginDlg.h"
#include "security/ui/ProxyLoginPromptUi.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Null when the dialog has no such control or it is not a line edit.
QLineEdit* Edit(QWidget* dialog, int id) {
    return qobject_cast<QLineEdit*>(FindControl(dialog, id));
}

// Writes through a settings object of its own, so a dialog made afterwards can get the values only
// from the store. It must therefore run before the dialog is constructed.
void Store(std::string server, int port, std::string user, std::string password) {
    QVERIFY(CProxySettings().SetSettings(&server, port, &user, &password));
}

// Reads the store when constructed, so it has to be declared after the action under test. The port
// starts at -1, which can't be mistaken for an expected value if the read fails.
struct Read {
    std::string server, user, password;
    int port = -1;
    bool ok = false;
    Read() { ok = CProxySettings().GetSettings(&server, &port, &user, &password); }
};

// Sends a real mouse click, so the button's connection to the dialog is tested too, not just the
// handler.
void Click(QWidget* dialog, int id) {
    auto* button = qobject_cast<QPushButton*>(FindControl(dialog, id));
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

// Each test gets a fresh environment, so settings stored by one are not seen by the next.
class ProxyDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    void accessDialogWithNothingStoredShowsEmptyTextsAndPortZero() {
        CProxyAccessDlg dialog;
        dialog.show();
        QCOMPARE(Edit(&dialog, kProxyServerEdit)->text(), QString());
        QCOMPARE(Edit(&dialog, kProxyPortEdit)->text(), QStringLiteral("0"));
        QCOMPARE(Edit(&dialog, kProxyUserEdit)->text(), QString());
        QCOMPARE(Edit(&dialog, kProxyPasswordEdit)->text(), QString());
        QCOMPARE(Edit(&dialog, kProxyPasswordEdit)->echoMode(), QLineEdit::Password);
        // QApplication has no focus widget until the window is active, so the focus can't be
        // compared before this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), Edit(&dialog, kProxyServerEdit));
    }

    // The old values are checked first, which shows that the dialog loads the store; then all four
    // are replaced, so a field that was not written back would show its old value.
    void accessDialogOkStoresTheFourValues() {
        Store("old.example.com", 8080, "old", "old-pass");
        CProxyAccessDlg dialog;
        dialog.show();
        QCOMPARE(Edit(&dialog, kProxyServerEdit)->text(), QStringLiteral("old.example.com"));
        QCOMPARE(Edit(&dialog, kProxyPortEdit)->text(), QStringLiteral("8080"));
        QCOMPARE(Edit(&dialog, kProxyUserEdit)->text(), QStringLiteral("old"));
        Edit(&dialog, kProxyServerEdit)->setText(QStringLiteral("proxy.example.com"));
        Edit(&dialog, kProxyPortEdit)->setText(QStringLiteral("3128"));
        Edit(&dialog, kProxyUserEdit)->setText(QStringLiteral("alice"));
        Edit(&dialog, kProxyPasswordEdit)->setText(QStringLiteral("s3cret"));
        Click(&dialog, kOkButtonId);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        Read r;
        QVERIFY(r.ok);
        QCOMPARE(r.server, std::string("proxy.example.com"));
        QCOMPARE(r.port, 3128);
        QCOMPARE(r.user, std::string("alice"));
        QCOMPARE(r.password, std::string("s3cret"));
    }

    void accessDialogCancelAndRefusedCredentialsKeepTheOldValues() {
        Store("old.example.com", 8080, "old", "old-pass");
        {
            // Each dialog has its own scope and is destroyed before the next one loads the
            // settings.
            CProxyAccessDlg dialog;
            dialog.show();
            Edit(&dialog, kProxyServerEdit)->setText(QStringLiteral("new.example.com"));
            Click(&dialog, kCancelButtonId);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        {
            CProxyAccessDlg dialog;
            dialog.show();
            Edit(&dialog, kProxyServerEdit)->setText(QStringLiteral("new.example.com"));
            // The 130-character user and 120-character password are refused by the settings. The
            // new server name typed with them must not be stored either: the four values change
            // together or not at all.
            Edit(&dialog, kProxyUserEdit)->setText(QString(130, QLatin1Char('u')));
            Edit(&dialog, kProxyPasswordEdit)->setText(QString(120, QLatin1Char('p')));
            Click(&dialog, kOkButtonId);  // refused silently; the dialog closes
            // The dialog still ends as accepted, so its result doesn't tell whether anything was
            // stored; only the read below does.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        Read r;
        QCOMPARE(r.server, std::string("old.example.com"));
        QCOMPARE(r.port, 8080);
        QCOMPARE(r.user, std::string("old"));
    }

    void accessDialogTabsThroughTheFieldsInOrderAndMnemonicsReachThem() {
        CProxyAccessDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The first entry is where the focus starts, so the loop begins at index 1. Six tabs visit
        // the other five controls and wrap round to the server field.
        const int order[] = {kProxyServerEdit, kProxyPortEdit,  kProxyUserEdit,  kProxyPasswordEdit,
                             kOkButtonId,      kCancelButtonId, kProxyServerEdit};
        for (size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(GetControlId(QApplication::focusWidget()), order[i]);
        }
        // The focus is back on the server field by now, so each mnemonic has to move it.
        QTest::keyClick(&dialog, Qt::Key_O, Qt::AltModifier);
        QCOMPARE(GetControlId(QApplication::focusWidget()), kProxyPortEdit);
        QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(GetControlId(QApplication::focusWidget()), kProxyPasswordEdit);
    }

    void loginDialogOpensWithTheStoredCredentials() {
        Store("proxy", 3128, "bob", "pw");
        CProxyLoginDlg dialog;
        dialog.show();
        QCOMPARE(Edit(&dialog, kProxyLoginUserEdit)->text(), QStringLiteral("bob"));
        QCOMPARE(Edit(&dialog, kProxyLoginPasswordEdit)->text(), QStringLiteral("pw"));
        QCOMPARE(Edit(&dialog, kProxyLoginPasswordEdit)->echoMode(), QLineEdit::Password);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), Edit(&dialog, kProxyLoginUserEdit));
        // Only the user is changed, so the password returned below must be the one loaded from the
        // store.
        Edit(&dialog, kProxyLoginUserEdit)->setText(QStringLiteral("carol"));
        // Return is pressed inside an edit, which checks that it reaches the dialog's default
        // button.
        QTest::keyClick(Edit(&dialog, kProxyLoginPasswordEdit), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.User(), std::string("carol"));
        QCOMPARE(dialog.Password(), std::string("pw"));
    }

    void loginDialogCancelEmptiesBoth() {
        Store("proxy", 3128, "bob", "pw");
        CProxyLoginDlg dialog;
        dialog.show();
        // Escape takes the reject path. The dialog was opened with stored credentials, so the
        // empty results show that they are not handed to a caller after a cancel.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.User(), std::string());
        QCOMPARE(dialog.Password(), std::string());
    }

    void aWorkerIsAnsweredOnTheInterfaceThread() {
        CProxyLoginPromptUi prompt;
        Qt::HANDLE dialogThread = nullptr;
        // Stands in for the modal run: it fills in the dialog and closes it without a user. It
        // also notes the thread it runs on, which is compared with the test's own thread below.
        prompt.runDialog = [&](CProxyLoginDlg& dialog) {
            dialogThread = QThread::currentThreadId();
            dialog.show();
            Edit(&dialog, kProxyLoginUserEdit)->setText(QStringLiteral("worker-user"));
            Edit(&dialog, kProxyLoginPasswordEdit)->setText(QStringLiteral("worker-pass"));
            dialog.OnOK();
            return dialog.result();
        };
        // The worker writes answered before it sets done, and the test reads the results only
        // after the join, so the plain variables need no lock.
        std::atomic<bool> done{false};
        bool answered = false;
        std::string user = "stored", password;
        std::thread worker([&] {
            answered = prompt.AskProxyLogin(user, password);
            done = true;
        });
        // Waits while processing events. The worker's question is answered on this thread, so a
        // join here without the event loop would block both threads for good.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        worker.join();
        QVERIFY(answered);
        QCOMPARE(dialogThread, QThread::currentThreadId());
        QCOMPARE(user, std::string("worker-user"));
        QCOMPARE(password, std::string("worker-pass"));

        // The same prompt object is asked again, now with a dialog that is cancelled.
        prompt.runDialog = [](CProxyLoginDlg& dialog) {
            dialog.show();
            dialog.OnCancel();
            return dialog.result();
        };
        // Must be cleared before the second worker starts, or the wait below would end at once on
        // the old value.
        done = false;
        std::thread cancelled([&] {
            answered = prompt.AskProxyLogin(user, password);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        cancelled.join();
        QVERIFY(!answered);
        // The strings still hold the first answer, so a cancel must not overwrite the caller's
        // values with the dialog's empty ones.
        QCOMPARE(user, std::string("worker-user"));  // unchanged
    }
};

QTEST_MAIN(ProxyDialogsTest)
#include "ProxyDialogsTest.moc"
