// The send wizard's options, SafeHandoff and completion steps in a scripted
// frame, driven by keys and clicks as a user drives them.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest>

#include "app/seams/Notifier.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSESendPrivate.h"
#include "compose/send/rules/SafeHandoffDefaults.h"
#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

constexpr char kAnn[] = "ann@example.org";
constexpr char kPhrase[] = "the right phrase";

// Stands in for the real message boxes: it keeps what would have been shown and answers with the
// notice's own fallback, so no test blocks on a dialog.
class Boxes : public Notifier {
public:
    unsigned Show(const Notice& notice) override {
        captions.push_back(notice.caption);
        texts.push_back(notice.text);
        return notice.fallback;
    }
    std::vector<std::string> captions, texts;
};

// One step message as the frame received it. In these tests type 3 comes from Continue or OK and
// type 1 from Cancel.
struct Posted {
    uint32_t message;
    WParam type;
    LParam value;
};

// The send frame as the steps see it: it records what they report.
class ScriptFrame : public QMSFrame {
public:
    ScriptFrame() : QMSFrame(nullptr, 596, 440) {}
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override {
        // The steps' reports are caught by number range and not passed to QMSFrame, so the wizard
        // stays where it is and the test alone decides what happens next. A new step message has
        // to fall between these two constants to be recorded.
        if (message >= WM_SEND_OPTIONS_DONE && message <= WM_SAFEHANDOFF_STEP_DONE) {
            posted.push_back({message, wParam, lParam});
            return 0;
        }
        return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
    std::vector<Posted> posted;
};

// The options step current in a scripted frame, its prompt made.
struct OptionsWizard {
    // The step is built with the address of frame, which works because frame is declared first and
    // members are constructed in declaration order. Swapping the two members would hand the step
    // an unconstructed frame.
    explicit OptionsWizard(CMessageRecord* record) : step(new QelMSESendOptions(&frame, record)) {
        frame.AddStep(step);
        frame.show();
        step->Activate();
    }
    ScriptFrame frame;
    QelMSESendOptions* step;
};

// Gives null when the id is missing or the control has another type, so the type a test names is
// checked along with the id.
template <typename T>
T* Control(QWidget* step, int id) {
    return qobject_cast<T*>(FindControl(step, id));
}

}  // namespace

// The boxes and the record are members shared by the tests, so init() has to empty them each time;
// the frames and steps are local to each test.
class SendStepsTest : public QObject {
    Q_OBJECT

    Boxes boxes;
    Notifier* previous = nullptr;
    CMessageRecord record;

    // Two recipients, with the list built from the To text at once, since the steps are run here
    // without the frame that would otherwise prepare the record.
    void MakeRecord() {
        record.m_from = kAnn;
        record.m_to = "bob@example.org; cy@example.org";
        QCOMPARE(record.BuildRecipientList(), 0);
    }

    static void TypePhrase(const char* phrase) {
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        // Selecting first makes the typed phrase replace what the field already holds instead of
        // adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(phrase));
    }

private slots:
    void initTestCase() { LoadTheme(); }
    void cleanupTestCase() { ReleaseTheme(); }
    void init() {
        test::EnterFreshEnvironment();
        // The notifier in place before is kept so that cleanup() can put it back.
        previous = SetNotifier(&boxes);
        // The contents are replaced but the object stays at its address, so the pointer just given
        // to SetNotifier remains valid.
        boxes = Boxes();
        // The record is destroyed and built again in place, which gives each test a new one at the
        // same address. Between these two lines no record exists, so nothing may be put there that
        // touches it.
        record.~CMessageRecord();
        new (&record) CMessageRecord();
    }
    void cleanup() {
        ForgetPassPhrase();
        SetNotifier(previous);
        test::LeaveEnvironment();
    }

    void theRightPhrasePostsContinueWithTheFlags() {
        // The key runs from a day ago to a year ahead, so it is valid now and the phrase alone
        // decides the outcome.
        test::WriteOwnKeyFile(kAnn, {test::TestKey(0, test::DayAgo(), test::InAYear())}, kPhrase);
        MakeRecord();
        OptionsWizard wizard(&record);
        ScriptFrame& frame = wizard.frame;
        QelMSESendOptions* step = wizard.step;
        QCOMPARE(PassPhraseLabel()->text(), QString::fromLatin1(kAnn));
        QTest::mouseClick(Control<QRadioButton>(step, kOptionReturnReceiptId), Qt::LeftButton);
        QTest::mouseClick(Control<QCheckBox>(step, kOptionCopyToMeId), Qt::LeftButton);
        // The return receipt shows the pickup box checked but not to be changed.
        QVERIFY(Control<QCheckBox>(step, kOptionPickupReceiptId)->isChecked());
        QVERIFY(!Control<QCheckBox>(step, kOptionPickupReceiptId)->isEnabled());
        QTest::keyClicks(Control<QLineEdit>(step, kOptionTrackingInfoId), "case 12");
        TypePhrase(kPhrase);
        QTest::mouseClick(step->Button(1), Qt::LeftButton);
        // The step's report may arrive through the event loop, so the test waits for it instead of
        // checking at once.
        QTRY_COMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].message, WM_SEND_OPTIONS_DONE);
        QCOMPARE(frame.posted[0].type, WParam(3));
        // 0x06 is 0x02 + 0x04. The SafeHandoff test below shares the "copy to me" click and gets
        // 0x104, so 0x04 goes with that click and 0x02 with the return receipt.
        QCOMPARE(frame.posted[0].value, LParam(0x06));
        QVERIFY(boxes.texts.empty());
        QCOMPARE(record.m_trackingInfo, std::string("case 12"));
        // Once the phrase is accepted, the prompt's field is gone.
        QVERIFY(PassPhraseEdit() == nullptr);
    }

    void aWrongPhraseIsSaidAndTheStepStays() {
        test::WriteOwnKeyFile(kAnn, {test::TestKey(0, test::DayAgo(), test::InAYear())}, kPhrase);
        MakeRecord();
        OptionsWizard wizard(&record);
        ScriptFrame& frame = wizard.frame;
        TypePhrase("not it");
        // Enter in the phrase field does the same as a click on Continue.
        QTest::keyClick(PassPhraseEdit(), Qt::Key_Return);
        // Events are run before the check, so a report that was wrongly posted would have arrived
        // by now.
        QCoreApplication::processEvents();
        QVERIFY(frame.posted.empty());
        QCOMPARE(boxes.captions, std::vector<std::string>{"Orvek Error"});
        QVERIFY(boxes.texts[0].find("for <B>ann@example.org</B>.") != std::string::npos);
        // The rejected phrase stays in the field and selected, so the user's next typing replaces
        // it.
        QCOMPARE(PassPhraseEdit()->selectedText(), QStringLiteral("not it"));
    }

    // No key file is written, so even the right phrase cannot let the step go on, and the box
    // names the missing signature instead of a wrong phrase.
    void noKeyFileIsSaid() {
        MakeRecord();
        OptionsWizard wizard(&record);
        ScriptFrame& frame = wizard.frame;
        QelMSESendOptions* step = wizard.step;
        TypePhrase(kPhrase);
        QTest::mouseClick(step->Button(1), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(frame.posted.empty());
        QCOMPARE(boxes.captions, std::vector<std::string>{"Orvek Signature Error"});
        QVERIFY(boxes.texts[0].find("Cannot be found on this computer") != std::string::npos);
    }

    // Choosing SafeHandoff locks the receipt choices and opens the hold days. With the copy to ann
    // added, the step reports 0x100 + 0x04 = 0x104.
    void safeHandoffWithACopyToMeIsSelfOnly() {
        test::WriteOwnKeyFile(kAnn, {test::TestKey(0, test::DayAgo(), test::InAYear())}, kPhrase);
        MakeRecord();
        OptionsWizard wizard(&record);
        ScriptFrame& frame = wizard.frame;
        QelMSESendOptions* step = wizard.step;
        QTest::mouseClick(Control<QCheckBox>(step, kOptionSafeHandoffId), Qt::LeftButton);
        QVERIFY(!Control<QRadioButton>(step, kOptionReturnReceiptId)->isEnabled());
        QVERIFY(!Control<QRadioButton>(step, kOptionTrackingOnlyId)->isEnabled());
        QVERIFY(Control<QLineEdit>(step, kOptionHoldDaysId)->isEnabled());
        QTest::mouseClick(Control<QCheckBox>(step, kOptionCopyToMeId), Qt::LeftButton);
        TypePhrase(kPhrase);
        QTest::mouseClick(step->Button(1), Qt::LeftButton);
        QTRY_COMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].value, LParam(0x104));
        QCOMPARE(record.m_selfOnly, 1u);
        QCOMPARE(record.GetSafeHandoffCount(), 0);
        // Both recipients are now in the unsigned list, the one the SafeHandoff step works from,
        // while the SafeHandoff list itself is still empty.
        QCOMPARE(record.GetUnsignedCount(), 2);
    }

    void clearingTheHoldDaysIsSaidAndGivesSeven() {
        MakeRecord();
        OptionsWizard wizard(&record);
        QelMSESendOptions* step = wizard.step;
        QTest::mouseClick(Control<QCheckBox>(step, kOptionSafeHandoffId), Qt::LeftButton);
        QLineEdit* days = Control<QLineEdit>(step, kOptionHoldDaysId);
        days->setFocus();
        days->selectAll();
        // Deleting the selection empties the field, which is refused at once: the box appears and
        // 7 is put in.
        QTest::keyClick(days, Qt::Key_Delete);
        QCOMPARE(days->text(), QStringLiteral("7"));
        QCOMPARE(boxes.captions, std::vector<std::string>{"Invalid Hold Time"});
        days->selectAll();
        // The first digit replaces the selected 7 in one edit, so the field is not left empty on
        // the way to 12, and the count of boxes stays at one.
        QTest::keyClicks(days, "12");
        QCOMPARE(days->text(), QStringLiteral("12"));
        QCOMPARE(boxes.captions.size(), size_t(1));
    }

    // Enter must press the focused button, not the default Continue. There is no key file, so a
    // wrong route through Continue would bring a box, and the empty list of texts rules that out.
    void enterWithCancelFocusedCancels() {
        MakeRecord();
        OptionsWizard wizard(&record);
        ScriptFrame& frame = wizard.frame;
        QelMSESendOptions* step = wizard.step;
        step->Button(kSendCancelButtonId)->setFocus();
        QTest::keyClick(step->Button(kSendCancelButtonId), Qt::Key_Return);
        QTRY_COMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].type, WParam(1));
        QCOMPARE(frame.posted[0].value, LParam(0));
        QVERIFY(boxes.texts.empty());
    }

    void modeAlwaysPassesTheSafeHandoffStepWithoutAClick() {
        MakeRecord();
        record.AddUnsignedRecipient("bob@example.org");
        record.AddUnsignedRecipient("cy@example.org");
        // The mode and the defaults are written before the frame is shown, because showing makes
        // the step current and the step then acts on them without a click.
        QCOMPARE(WriteSafeHandoffMenuMode(3), 0);
        QCOMPARE(SaveSafeHandoffDefaults("", kHandoffDefaultAnonymous, 5), 0);
        ScriptFrame frame;
        auto* step = new QelMSESendPrivate(&frame, &record);
        frame.AddStep(step);
        frame.show();  // the frame makes its first step current
        QTRY_COMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].message, WM_SAFEHANDOFF_STEP_DONE);
        QCOMPARE(frame.posted[0].type, WParam(3));
        QCOMPARE(record.GetSafeHandoffCount(), 2);
        // Five days are stored as seconds: 5 * 86400 = 432000.
        QCOMPARE(record.SafeHandoffList().GetAt(1)->GetSeconds(), 5u * 86400u);
        QCOMPARE(record.SafeHandoffList().GetAt(1)->GetFlags(), kHandoffAnonymous);
    }

    void theSafeHandoffStepWaitsAndCancelGivesRedRows() {
        MakeRecord();
        record.AddUnsignedRecipient("bob@example.org");
        record.AddUnsignedRecipient("cy@example.org");
        ScriptFrame frame;
        auto* complete = new QelMSESendComplete(&frame);
        auto* step = new QelMSESendPrivate(&frame, &record);
        // The SafeHandoff step is added first, so it is the one made current, though the
        // completion step was constructed before it.
        frame.AddStep(step);
        frame.AddStep(complete);
        frame.show();
        complete->Create(&frame);
        // The list is handed over before Activate(), since Cancel writes its rows into the
        // completion step's list.
        step->SetCompletionList(complete->List());
        step->Activate();
        QCoreApplication::processEvents();
        QVERIFY(frame.posted.empty());
        auto* list = Control<QListWidget>(step, kHandoffListId);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("bob@example.org"));
        QTest::mouseClick(step->Button(kSendCancelButtonId), Qt::LeftButton);
        QTRY_COMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].type, WParam(1));
        // Cancel leaves a failed row for both recipients, in list order, and moves neither to the
        // SafeHandoff list.
        QCOMPARE(complete->List()->GetItemCount(), 2);
        const auto* row = static_cast<const CSendStatusItem*>(complete->List()->GetItem(1));
        QCOMPARE(row->GetColumnText(2, nullptr), std::string("cy@example.org"));
        QVERIFY(row->Failed());
        QCOMPARE(record.GetSafeHandoffCount(), 0);
    }

    void theCompletionStepOffersOneDraftChoiceAndNeverSelectsARow() {
        ScriptFrame frame;
        auto* step = new QelMSESendComplete(&frame);
        frame.AddStep(step);
        frame.show();
        CListItem::InsertInto(
            step->List(), std::make_unique<CSendStatusItem>("bob@example.org", kStatusSentEncrypted,
                                                            kStrMethodSmtp, 0));
        CListItem::InsertInto(step->List(), std::make_unique<CSendStatusItem>(
                                                "cy@example.org", kStatusNotSent, kStrNotSent, 1));
        // true stands for a send with failures and brings up the draft choices; false, further
        // down, hides them.
        step->Start(true);
        auto* unencrypted = Control<QCheckBox>(step, kDraftUnencryptedId);
        auto* encrypted = Control<QCheckBox>(step, kDraftEncryptedId);
        QVERIFY(unencrypted->isVisible() && encrypted->isVisible());
        QTest::mouseClick(encrypted, Qt::LeftButton);
        QTest::mouseClick(unencrypted, Qt::LeftButton);
        // The last click wins: choosing the second kind of draft clears the first, so at most one
        // is saved.
        QVERIFY(unencrypted->isChecked());
        QVERIFY(!encrypted->isChecked());
        const QRect firstRow = step->List()->visualRect(step->List()->model()->index(0, 0));
        QTest::mouseClick(step->List()->viewport(), Qt::LeftButton, {}, firstRow.center());
        QCOMPARE(step->List()->GetSelectedRow(), -1);
        QTest::mouseClick(step->Button(1), Qt::LeftButton);
        // Checked without waiting: this step's report reaches the frame before the click returns.
        QCOMPARE(frame.posted.size(), size_t(1));
        QCOMPARE(frame.posted[0].message, WM_SEND_COMPLETE_CLOSED);
        QCOMPARE(frame.posted[0].type, WParam(3));
        // The value carries the draft choice, here 8 for the unencrypted one; with nothing to save
        // it is 0, as checked below.
        QCOMPARE(frame.posted[0].value, LParam(8));

        // Everything sent: no choices, OK closes with 0.
        step->Start(false);
        QVERIFY(!unencrypted->isVisible() && !encrypted->isVisible());
        QTest::mouseClick(step->Button(1), Qt::LeftButton);
        QCOMPARE(frame.posted.back().value, LParam(0));
    }
};

// Each test slot runs between its own init() and cleanup(), so the order of the slots carries no
// state from one to the next.
QTEST_MAIN(SendStepsTest)
#include "SendStepsTest.moc"
