// The signature-phrase and SMTP Server Setup dialogs against real key files
// and SMTP setup files.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <ctime>
#include <filesystem>

#include "app/shell/dialogs/SignaturePhraseDlg.h"
#include "app/shell/dialogs/SmtpServerSetupDlg.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/theme/Theme.h"
#include "security/codec/SignatureStatus.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyFileRewrite.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

using namespace vantrel;

namespace {

// MakeIdentity protects each key with this phrase, so typing it is the right answer in the
// signature phrase tests.
const std::string kPassPhrase = "correct horse battery";

// Makes the identity's key file; `path` gets its name.
void MakeIdentity(const std::string& address, std::string* path = nullptr) {
    CNoKeyPublisher publisher;
    std::string made;
    // Dating the key one minute back puts its start before any clock reading that the dialogs make
    // later in the test.
    const auto now = static_cast<uint32_t>(std::time(nullptr)) - 60;
    // A failed QCOMPARE returns from this helper alone: the calling test runs on, and its path
    // stays as it was.
    QCOMPARE(CreateIdentity(address, kPassPhrase, now, kDefaultKeyLifetime, publisher, made), 0);
    if (path != nullptr) {
        *path = made;
    }
}

// What AnswerNextBox noted about a box. While shown is false no box was handled and both texts are
// empty.
struct Seen {
    QString caption;
    QString text;
    bool shown = false;
};

// Answers the next message box with OK, noting what it said.
void AnswerNextBox(Seen& seen) {
    // The timer fires only when an event loop runs, which is normally the loop of the message box
    // itself. Arm it directly before the step that raises the box, because an earlier loop would
    // find no box. The lambda keeps a reference, so seen must live until the timer has fired.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.text = box->MessageText();
        // Escape ends the modal loop and lets the call that raised the box return to the test.
        // Caption and text are copied first, since the box may be gone after this key.
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

// One SMTP setup file as read from disk. The other fields mean something only when result is 0.
struct Stored {
    std::string server;
    uint16_t port = 0;
    uint32_t mode = 0;
    Result result = 0;
};
// Goes to the file and not to the dialog's controls, so the checks see what was really saved.
Stored ReadStored(const std::string& address) {
    Stored s;
    s.result = ReadSmtpSetupFile(address, s.server, s.port, s.mode);
    return s;
}

// Gives null when the id is not found or the control has another type. The tests use the pointer
// unchecked, so a wrong id crashes the test instead of failing a comparison.
template <typename T>
T* Control(QWidget* dialog, int id) {
    return qobject_cast<T*>(FindControl(dialog, id));
}

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test function, and around each
// row of those that have a _data slot.
class ShellDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    // Files and a remembered pass phrase would otherwise carry over from one case to the next and
    // make the results depend on their order.
    void init() {
        test::EnterFreshEnvironment();
        ForgetPassPhrase();
    }
    // Runs after a failed check too, so a prompt left behind by a test that ended early is still
    // destroyed. The environment is left last.
    void cleanup() {
        DestroyPassPhrasePrompt();
        ForgetPassPhrase();
        test::LeaveEnvironment();
    }

    // --- SMTP Server Setup ---------------------------------------------

    void selectionShowsEachIdentitysStoredSettings() {
        // The identities are made out of alphabetical order, so finding ann at index 0 and zoe at
        // index 2 shows that the list is sorted.
        MakeIdentity("zoe@example.org");
        MakeIdentity("ann@example.org");
        MakeIdentity("bob@example.org");
        // Only bob gets a setup file. Its port 587 and mode 7 differ from the 25 and 0 shown for
        // an identity without one, so the two cases cannot be confused.
        QCOMPARE(WriteSmtpSetupFile("bob@example.org", "mail.example.org", 587, 7), 0);
        CSmtpServerSetupDlg dialog(nullptr, QStringLiteral("bob@example.org"));
        dialog.show();
        auto* combo = Control<QComboBox>(&dialog, kSmtpIdentityCombo);
        auto* server = Control<QLineEdit>(&dialog, kSmtpServerEdit);
        auto* port = Control<QLineEdit>(&dialog, kSmtpPortEdit);
        auto* relay = Control<QRadioButton>(&dialog, kSmtpRelayRadio);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("ann@example.org"));
        QCOMPARE(combo->itemText(2), QStringLiteral("zoe@example.org"));
        QCOMPARE(combo->currentText(), QStringLiteral("bob@example.org"));
        QCOMPARE(server->text(), QStringLiteral("mail.example.org"));
        QCOMPARE(port->text(), QStringLiteral("587"));
        QVERIFY(server->isEnabled() && !relay->isChecked());
        QCOMPARE(dialog.Mode(), 7u);

        // Unsaved changes are dropped; the other identity has no file.
        server->setText(QStringLiteral("typed.example.org"));
        // Index 2 is zoe. With no file to read, the dialog falls back to an empty name, port 25,
        // mode 0 and relay, which disables both edits.
        combo->setCurrentIndex(2);
        QCOMPARE(dialog.Address(), QStringLiteral("zoe@example.org"));
        QCOMPARE(server->text(), QString());
        QCOMPARE(port->text(), QStringLiteral("25"));
        QVERIFY(relay->isChecked() && !server->isEnabled() && !port->isEnabled());
        QCOMPARE(dialog.Mode(), 0u);
        // Back at bob, the name comes from the file again, which shows that the typed one was
        // neither remembered nor written when the selection changed.
        combo->setCurrentIndex(1);
        QCOMPARE(server->text(), QStringLiteral("mail.example.org"));
        QCOMPARE(port->text(), QStringLiteral("587"));
        QCOMPARE(dialog.Mode(), 7u);

        // A stored port of 0 shows the usual port.
        QCOMPARE(WriteSmtpSetupFile("ann@example.org", "", 0, 0), 0);
        combo->setCurrentIndex(0);
        QCOMPARE(port->text(), QStringLiteral("25"));
        QVERIFY(relay->isChecked());
    }

    // The two blocks share one setup file: the second dialog starts from the empty name, port 2525
    // and mode 3 that the first one saved.
    void savingInEachMode() {
        MakeIdentity("ann@example.org");
        QCOMPARE(WriteSmtpSetupFile("ann@example.org", "old.example.org", 25, 3), 0);
        {
            // Relay: the name is emptied, the shown port and the mode kept.
            CSmtpServerSetupDlg dialog(nullptr, QString());
            dialog.show();
            // The port is set first because the relay click disables its edit. The value in the
            // disabled edit is still the one stored.
            Control<QLineEdit>(&dialog, kSmtpPortEdit)->setText(QStringLiteral("2525"));
            Control<QRadioButton>(&dialog, kSmtpRelayRadio)->click();
            QVERIFY(!Control<QLineEdit>(&dialog, kSmtpPortEdit)->isEnabled());
            // The dialog is shown without exec, so OnOK is called directly and the outcome is read
            // from result().
            dialog.OnOK();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            const Stored s = ReadStored("ann@example.org");
            QCOMPARE(s.result, 0);
            QCOMPARE(s.server, std::string());
            QCOMPARE(s.port, uint16_t(2525));
            QCOMPARE(s.mode, 3u);
        }
        {
            CSmtpServerSetupDlg dialog(nullptr, QStringLiteral("ANN@example.org"));
            dialog.show();
            Control<QRadioButton>(&dialog, kSmtpServerRadio)->click();
            // The spaces around the name are trimmed before it is stored.
            Control<QLineEdit>(&dialog, kSmtpServerEdit)
                ->setText(QStringLiteral(" smtp.example.org "));
            // 65535 is the highest port accepted; the next test has 65536 refused.
            Control<QLineEdit>(&dialog, kSmtpPortEdit)->setText(QStringLiteral("65535"));
            dialog.OnOK();
            const Stored s = ReadStored("ann@example.org");
            QCOMPARE(s.server, std::string("smtp.example.org"));
            QCOMPARE(s.port, uint16_t(65535));
        }
    }

    // The accepted range is 1 to 65535, and 0 and 65536 lie just outside it. The text 25x must not
    // pass as 25, and -1 must not wrap round to 65535.
    void portOutsideTheRangeKeepsTheDialogOpen_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("past the top") << QStringLiteral("65536");
        QTest::newRow("not a number") << QStringLiteral("25x");
        QTest::newRow("empty") << QString();
        QTest::newRow("negative") << QStringLiteral("-1");
    }
    void portOutsideTheRangeKeepsTheDialogOpen() {
        QFETCH(QString, port);
        MakeIdentity("ann@example.org");
        CSmtpServerSetupDlg dialog(nullptr, QString());
        dialog.show();
        // An identity without a setup file starts in relay mode with the edits disabled, so server
        // mode has to be chosen first.
        Control<QRadioButton>(&dialog, kSmtpServerRadio)->click();
        // A valid name leaves the port as the only reason for a refusal.
        Control<QLineEdit>(&dialog, kSmtpServerEdit)->setText(QStringLiteral("smtp.example.org"));
        Control<QLineEdit>(&dialog, kSmtpPortEdit)->setText(port);
        Seen seen;
        // Armed before OnOK, which does not return until the box is answered.
        AnswerNextBox(seen);
        dialog.OnOK();
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, QStringLiteral("SMTP Server Setup"));
        QVERIFY(seen.text.contains(QStringLiteral("65535")));
        QVERIFY(dialog.isVisible());
        // The read fails because a refused port must not create a setup file.
        QCOMPARE(ReadStored("ann@example.org").result, E_KEY_READ);
    }

    // A server name that is no host name ("mail example org") is refused
    // with a box that says what is wanted; the dialog stays open, stores
    // nothing, and keeps the name for mending.
    void aServerNameThatIsNoHostKeepsTheDialogOpen() {
        MakeIdentity("ann@example.org");
        CSmtpServerSetupDlg dialog(nullptr, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Control<QRadioButton>(&dialog, kSmtpServerRadio)->click();
        auto* server = Control<QLineEdit>(&dialog, kSmtpServerEdit);
        // Checked before typing, since key events sent to a disabled edit would not change its
        // text.
        QVERIFY(Control<QRadioButton>(&dialog, kSmtpServerRadio)->isChecked());
        QVERIFY(server->isEnabled());
        server->clear();
        QTest::keyClicks(server, QStringLiteral("mail example org"));
        QCOMPARE(server->text(), QStringLiteral("mail example org"));
        Seen seen;
        AnswerNextBox(seen);
        QTest::keyClick(server, Qt::Key_Return);  // OK is the default button
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, QStringLiteral("SMTP Server Setup"));
        QVERIFY(seen.text.contains(QStringLiteral("host name")));
        QVERIFY(dialog.isVisible());
        QCOMPARE(server->text(), QStringLiteral("mail example org"));
        QCOMPARE(ReadStored("ann@example.org").result, E_KEY_READ);

        // The same dialog goes on after the refusal: with the name mended, Return saves it and
        // closes the window.
        server->clear();
        QTest::keyClicks(server, QStringLiteral("mail.example.org"));
        QTest::keyClick(server, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReadStored("ann@example.org").server, std::string("mail.example.org"));
    }

    void withoutIdentitiesNothingCanBeSaved() {
        CSmtpServerSetupDlg dialog(nullptr, QStringLiteral("nobody@example.org"));
        dialog.show();
        QCOMPARE(Control<QComboBox>(&dialog, kSmtpIdentityCombo)->count(), 0);
        // The button is disabled, but that does not stop a direct call to OnOK, so the call itself
        // must also leave the dialog open and write nothing.
        QVERIFY(!FindControl(&dialog, 1)->isEnabled());
        dialog.OnOK();
        QVERIFY(dialog.isVisible());
        // Neither the empty selection nor the address passed to the constructor may end up with a
        // file.
        QCOMPARE(ReadStored("").result, E_KEY_READ);
        QCOMPARE(ReadStored("nobody@example.org").result, E_KEY_READ);
    }

    void aFailedSaveIsReportedAndTheDialogCloses() {
        MakeIdentity("ann@example.org");
        CSmtpServerSetupDlg dialog(nullptr, QString());
        dialog.show();
        Seen seen;
        AnswerNextBox(seen);
        {
            // The limit lasts for this block only: the save inside it cannot write its data, and
            // the checks that follow run without it.
            test::FileSizeLimit full(0);
            dialog.OnOK();
        }
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, QStringLiteral("SMTP Error"));
        QVERIFY(seen.text.contains(QStringLiteral("User's SMTP settings not saved.")));
        // A failed write closes the dialog as accepted, unlike a refused port or name, which keeps
        // it open for correction.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // --- Signature phrase ----------------------------------------------

    void phraseResults_data() {
        // The first three columns prepare the key file and its status, typed is the phrase
        // entered, and the rest is the outcome. An empty caption means that no message box may
        // appear.
        QTest::addColumn<bool>("makeKey");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("textPart");
        QTest::newRow("right phrase")
            << true << false << false << QString::fromStdString(kPassPhrase) << int(IDOK)
            << QString() << QString();
        // An inactive signature does not block the phrase: the row expects IDOK and no box, just
        // as for an active one.
        QTest::newRow("signature not active")
            << true << true << false << QString::fromStdString(kPassPhrase) << int(IDOK)
            << QString() << QString();
        QTest::newRow("wrong phrase")
            << true << false << false << QStringLiteral("nope") << int(IDCANCEL)
            << QStringLiteral("Orvek Error") << QStringLiteral("for <B>ann@example.org</B>.");
        QTest::newRow("no key here") << false << false << false << QStringLiteral("nope")
                                     << int(IDCANCEL) << QStringLiteral("Orvek Signature Error")
                                     << QStringLiteral("Cannot be found on this computer.");
        // The key file is there but cut short: it cannot be read, whatever
        // the phrase.
        QTest::newRow("damaged key file")
            << true << false << true << QString::fromStdString(kPassPhrase) << int(IDCANCEL)
            << QStringLiteral("Orvek Signature Error") << QStringLiteral("Cannot be read.");
    }
    void phraseResults() {
        QFETCH(bool, makeKey);
        QFETCH(bool, inactive);
        QFETCH(bool, damaged);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        QFETCH(QString, caption);
        QFETCH(QString, textPart);
        const std::string address = "ann@example.org";
        std::string keyFile;
        if (makeKey) {
            MakeIdentity(address, &keyFile);
        }
        // Needs makeKey as well, because without an identity keyFile is empty and there is nothing
        // to cut short.
        if (damaged) {
            QVERIFY(std::filesystem::is_regular_file(keyFile));
            std::filesystem::resize_file(keyFile, 40);
        }
        if (inactive) {
            // The status is stored under the address hash and key id, so both are looked up first,
            // which works only once the identity has been made.
            CBigNumber128 keyId, addressKeyHash, addressHash;
            QCOMPARE(GetAddressKeyIds(address, keyId, addressKeyHash, addressHash), 0);
            QCOMPARE(UpdateContactKeyStatus(addressHash, keyId, CSignatureStatus(2)), 0);
        }
        CSignaturePhraseDlg dialog(nullptr, QString::fromStdString(address), kOpenDraftTitle,
                                   kOpenDraftHeading);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Open Draft"));
        // PassPhraseEdit gives the edit of the prompt now in use. It must exist and have the focus
        // while the dialog is up, and be null again at the end of the test, once the dialog has
        // closed.
        QVERIFY(PassPhraseEdit() != nullptr);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(PassPhraseEdit()));
        QTest::keyClicks(PassPhraseEdit(), typed);
        Seen seen;
        // Armed only when a box is expected. Otherwise the timer would fire later, find no box and
        // fail the test.
        if (!caption.isEmpty()) {
            AnswerNextBox(seen);
        }
        QTest::keyClick(PassPhraseEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), expected);
        QCOMPARE(seen.shown, !caption.isEmpty());
        QCOMPARE(seen.caption, caption);
        // An empty textPart is contained in any text, so the rows without a box pass here.
        QVERIFY(seen.text.contains(textPart));
        QCOMPARE(PassPhraseEdit(), nullptr);
    }

    void enterOnCancelCancelsWithoutChecking() {
        MakeIdentity("ann@example.org");
        CSignaturePhraseDlg dialog(nullptr, QStringLiteral("ann@example.org"), kDeleteDraftTitle,
                                   kDeleteDraftHeading);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(PassPhraseEdit(), QStringLiteral("wrong"));
        // OnOK cancels when this control has the focus. No answer is armed for a box, so a check
        // of the wrong phrase would raise one and leave the test waiting.
        FindControl(&dialog, 2)->setFocus();
        dialog.OnOK();
        QCOMPARE(dialog.result(), int(IDCANCEL));
    }

    void aHostileAddressIsEscapedInTheMessage() {
        const QString address = QStringLiteral("<B>x</B>@example.org");
        CSignaturePhraseDlg dialog(nullptr, address, kOpenDraftTitle, kOpenDraftHeading);
        dialog.show();
        Seen seen;
        // No key was made for this address, so OnOK raises the message that quotes it.
        AnswerNextBox(seen);
        dialog.OnOK();
        // Each opening angle bracket of the address arrives doubled, which makes it plain text in
        // a message that uses markup of its own.
        QVERIFY(seen.text.contains(QStringLiteral("<<B>x<</B>@example.org")));
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(ShellDialogsTest)
#include "ShellDialogsTest.moc"
