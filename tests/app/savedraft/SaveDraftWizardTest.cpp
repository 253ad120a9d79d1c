// The save-as-draft wizard driven as a user drives it: clicks on its radio
// buttons, its check box and its CONTINUE and CANCEL buttons, a phrase typed
// into the edit, Esc. Every way out is 2, 4023 or 4024.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/drafts/SaveDraftRules.h"
#include "app/savedraft/DraftOptionStep.h"
#include "app/savedraft/DraftPassPhraseStep.h"
#include "app/savedraft/SaveDraftFrame.h"
#include "app/seams/Notifier.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Runs a CSaveDraftFrame through widget clicks and key presses and checks the code it ends with.
// Some tests show the frame and read result() directly; those that call DoModal() queue their
// clicks on a zero timer beforehand, because DoModal() does not return until the wizard ends.
// Around each test, init() and cleanup() set up and take down a fresh environment with boxes as
// the notifier, so a notice the wizard raises is recorded and answered at once. Tests that type
// the phrase for acceptance write a key file for kAnn first.
constexpr char kAnn[] = "ann@example.org";
constexpr char kPhrase[] = "the right phrase";

class Boxes : public Notifier {
public:
    // Answers with the notice's own fallback, so nothing waits for a user and the test can go on
    // to read what was recorded.
    unsigned Show(const Notice& notice) override {
        shown.push_back(notice);
        return notice.fallback;
    }
    std::vector<Notice> shown;
};

// A failed QVERIFY returns from this helper only: a null button is recorded as a failure and the
// calling test carries on.
void Click(QAbstractButton* button) {
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace

class SaveDraftWizardTest : public QObject {
    Q_OBJECT

    Boxes boxes;
    // What SetNotifier() gave back in init(), kept so that cleanup() can reinstall it.
    Notifier* previous = nullptr;

    // The key in the file opens with kPhrase. Status 1 is the active signature; the wizard has to
    // accept the phrase for status 2 as well.
    static void KeyFile(uint32_t status = 1) {
        const CPrivateKeyInfo key = test::TestKey(0, test::DayAgo(), test::InAYear());
        test::WriteOwnKeyFile(kAnn, {key}, kPhrase, status);
    }
    static void Continue(QMSElement* step) { Click(step->Button(kStepContinueId)); }
    // 2 is the id of CANCEL on both steps.
    static void Cancel(QMSElement* step) { Click(step->Button(2)); }
    // Chooses encrypted, leaves or clears the new-draft box, CONTINUE.
    static void ChooseEncrypted(CSaveDraftFrame& frame, bool clearBox) {
        CDraftOptionStep* option = frame.OptionStep();
        Click(option->EncryptedButton());
        QVERIFY(option->EncryptedButton()->isChecked());
        // The box starts checked, so a single click clears it.
        if (clearBox)
            Click(option->SaveAsNewBox());
        Continue(option);
        // The encrypted choice does not end the wizard, it swaps the steps. isVisible() also needs
        // every ancestor shown, so the frame must be on screen before this helper is called.
        QVERIFY(option->isHidden());
        QVERIFY(frame.PassPhraseStep()->isVisible());
    }
    static void TypePhrase(const char* phrase) {
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        // With everything selected the first key replaces the old content, so a phrase can be
        // typed over an earlier one.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(phrase));
    }

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() {
        test::EnterFreshEnvironment();
        // One test object serves all the tests, so notices left by the last one must go before the
        // record is installed again.
        boxes = Boxes();
        previous = SetNotifier(&boxes);
    }
    void cleanup() {
        ForgetPassPhrase();
        SetNotifier(previous);
        ModalAnswers::Clear();
        test::LeaveEnvironment();
    }

    void theDefaultsSaveUnencryptedAsANewDraft() {
        CSaveDraftFrame frame(nullptr, kAnn);
        int result = 0;
        // Fires once the modal loop inside DoModal() is running. With the frame as context, the
        // call is dropped if the frame is destroyed first.
        QTimer::singleShot(0, &frame, [&] {
            QCOMPARE(frame.windowTitle(), QStringLiteral("Save As Draft"));
            // 506 x 344 with the window frame: the client area is what the frame sizes.
            QCOMPARE(frame.size(), frame.ClientSize());
            // The window frame takes 6 of the width and 25 of the height: 506 - 6 = 500 and 344 -
            // 25 = 319.
            QCOMPARE(frame.ClientSize(), QSize(500, 319));
            QVERIFY(frame.OptionStep()->PlainButton()->isChecked());
            QVERIFY(frame.OptionStep()->SaveAsNewBox()->isChecked());
            Continue(frame.OptionStep());
        });
        result = frame.DoModal();
        QCOMPARE(result, kSaveDraftPlain);
        QVERIFY(frame.SaveAsNew());
        QVERIFY(boxes.shown.empty());
    }

    void theBoxClearedGivesChoiceZero() {
        CSaveDraftFrame frame(nullptr, kAnn);
        frame.show();
        Click(frame.OptionStep()->SaveAsNewBox());
        Continue(frame.OptionStep());
        // The plain choice sets the result within the click itself, so it can be compared without
        // waiting.
        QCOMPARE(frame.result(), kSaveDraftPlain);
        QVERIFY(!frame.SaveAsNew());
    }

    void anEncryptedDraftNeedsTheRightPhrase_data() {
        QTest::addColumn<uint32_t>("status");
        QTest::newRow("active signature") << 1u;
        QTest::newRow("signature not active") << 2u;
    }
    void anEncryptedDraftNeedsTheRightPhrase() {
        QFETCH(uint32_t, status);
        KeyFile(status);
        CSaveDraftFrame frame(nullptr, kAnn);
        frame.show();
        ChooseEncrypted(frame, true);
        QCOMPARE(PassPhraseLabel()->text(), QString::fromLatin1(kAnn));
        QCOMPARE(frame.PassPhraseStep()->Address(), std::string(kAnn));
        TypePhrase(kPhrase);
        Continue(frame.PassPhraseStep());
        // Keeps the event loop turning until the result arrives, so an acceptance that finishes
        // after the click is still seen.
        QTRY_COMPARE(frame.result(), kSaveDraftEncrypted);
        QVERIFY(!frame.SaveAsNew());
        QVERIFY(boxes.shown.empty());
    }

    void aWrongPhraseKeepsTheStepAndCancelEndsWithTwo() {
        KeyFile();
        CSaveDraftFrame frame(nullptr, kAnn);
        int result = 0;
        QTimer::singleShot(0, &frame, [&] {
            ChooseEncrypted(frame, false);
            TypePhrase("not it");
            Continue(frame.PassPhraseStep());
            // Gives queued events 20 ms, so a close posted by the click would show in the checks
            // that follow.
            QTest::qWait(20);
            QVERIFY(frame.isVisible());
            QVERIFY(frame.PassPhraseStep()->isVisible());
            QCOMPARE(boxes.shown.size(), size_t(1));
            QCOMPARE(boxes.shown[0].caption, std::string("Orvek Error"));
            QCOMPARE(boxes.shown[0].buttons, 0x200u);
            QVERIFY(boxes.shown[0].text.find("for <B>ann@example.org</B>.") != std::string::npos);
            // The refused phrase stays selected, so the user's next key replaces it.
            QCOMPARE(PassPhraseEdit()->selectedText(), QStringLiteral("not it"));
            // The wrong phrase has left the wizard open; this click is what lets DoModal() return.
            Cancel(frame.PassPhraseStep());
        });
        result = frame.DoModal();
        QCOMPARE(result, kSaveDraftCancelled);
    }

    void aSenderWithoutAKeyFileIsToldSo() {
        // KeyFile() is deliberately not called here, so even the right phrase has nothing to open.
        CSaveDraftFrame frame(nullptr, kAnn);
        frame.show();
        ChooseEncrypted(frame, false);
        TypePhrase(kPhrase);
        Continue(frame.PassPhraseStep());
        QTest::qWait(20);
        QVERIFY(frame.isVisible());
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].caption, std::string("Orvek Signature Error"));
        QVERIFY(boxes.shown[0].text.find("Cannot be found on this computer") != std::string::npos);
    }

    // Every way out of the wizard.
    void everyWayOutIsTwoOr4023Or4024_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("expected");
        QTest::newRow("CANCEL on the option step") << 0 << kSaveDraftCancelled;
        QTest::newRow("Esc on the option step") << 1 << kSaveDraftCancelled;
        QTest::newRow("Esc on the pass-phrase step") << 2 << kSaveDraftCancelled;
        QTest::newRow("closing the window") << 3 << kSaveDraftCancelled;
        QTest::newRow("CONTINUE unencrypted") << 4 << kSaveDraftPlain;
        QTest::newRow("the phrase accepted") << 5 << kSaveDraftEncrypted;
    }
    void everyWayOutIsTwoOr4023Or4024() {
        QFETCH(int, way);
        QFETCH(int, expected);
        // Written for every row, though only way 5 needs it, so the rows differ in nothing but the
        // way out.
        KeyFile();
        CSaveDraftFrame frame(nullptr, kAnn);
        QTimer::singleShot(0, &frame, [&] {
            switch (way) {
                case 0:
                    Cancel(frame.OptionStep());
                    break;
                case 1:
                    QTest::keyClick(frame.OptionStep(), Qt::Key_Escape);
                    break;
                case 2:
                    ChooseEncrypted(frame, false);
                    // Sent to the edit and not to the step, so Esc has to work from the child that
                    // takes the typing.
                    QTest::keyClick(PassPhraseEdit(), Qt::Key_Escape);
                    break;
                case 3:
                    frame.close();
                    break;
                case 4:
                    Continue(frame.OptionStep());
                    break;
                case 5:
                    ChooseEncrypted(frame, false);
                    TypePhrase(kPhrase);
                    Continue(frame.PassPhraseStep());
                    break;
            }
        });
        QCOMPARE(frame.DoModal(), expected);
    }

    void theBitmapsStandRightOfTheRadioButtons() {
        CSaveDraftFrame frame(nullptr, kAnn);
        frame.show();
        CDraftOptionStep* option = frame.OptionStep();
        const QRect plain = option->PlainBitmapRect();
        const QRect encrypted = option->EncryptedBitmapRect();
        QVERIFY(!plain.isEmpty());
        QCOMPARE(plain.x(), encrypted.x());
        // Measured from sizeHint(), the width the button's label asks for, so the bitmap cannot
        // cover the text.
        QVERIFY(plain.x() >=
                option->PlainButton()->x() + option->PlainButton()->sizeHint().width());
        // QRect::center() is in whole pixels, so rectangles whose heights differ by an odd number
        // can miss each other by one.
        QVERIFY(qAbs(plain.center().y() - option->PlainButton()->geometry().center().y()) <= 1);
        QVERIFY(
            option->ToolTipText(kDraftPlainRadioId).contains(QStringLiteral("without requiring")));
    }
};

QTEST_MAIN(SaveDraftWizardTest)
#include "SaveDraftWizardTest.moc"
