// The send wizard driven as a user drives it, by keys and clicks, over
// scripted stage workers that post their stage messages as the real ones
// do: the steps in order, Cancel and Esc at each step, the cancel question
// answered both ways, the error line that leaves the window responsive,
// and the failed draft save that keeps the completion step up.
#include <QLineEdit>
#include <QtTest>
#include <deque>
#include <map>
#include <optional>
#include <set>

#include "app/seams/Notifier.h"
#include "compose/send/QelMSESendComplete.h"
#include "compose/send/QelMSESendEncrypt.h"
#include "compose/send/QelMSESendOptions.h"
#include "compose/send/QelMSESendPrivate.h"
#include "compose/send/QelMSFSend.h"
#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/MessageButtons.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

constexpr char kAnn[] = "ann@example.org";
constexpr char kBob[] = "bob@example.org";
constexpr char kCy[] = "cy@example.org";
constexpr char kPhrase[] = "the right phrase";

// What the scripted workers do: every stage answers at once unless it is
// the held one, which answers when released (or, once cancelled, as the
// library operations answer a raised cancel flag).
struct Script {
    // A recipient that is not listed encrypts with code 0, which is success; another code makes
    // that one stage fail.
    std::map<std::string, Result> encryptCodes;
    std::set<std::string> sendFails;
    bool fetchFails = false;
    // -1 matches no stage, so by default nothing is held.
    int holdStage = -1;
    // Which run of the held stage waits, counted from 1 and separately for each runner.
    int holdNth = 1;
    std::vector<std::string> log;
    // Set when an answer is being held, so tests wait for it to become non-null to know that the
    // pass stands still. Cancel() clears it again.
    std::function<void()> release;
    int cancels = 0;
    // Counts the runners made; a pass for SafeHandoff after the first pass raises it to 2.
    int runners = 0;
};

// Takes the place of the real workers. Each Start method logs its request and hands an outcome to
// Answer(), which posts the stage message to the step, or keeps it back for the test to release.
class ScriptRunner : public ISendStageRunner {
public:
    ScriptRunner(QObject* step, Script* script) : m_step(step), m_script(script) {
        ++m_script->runners;
    }
    // Logs the addresses in one line, so a test can see that the keys are fetched together and not
    // one recipient at a time. On success the answer carries the requested count; on failure it
    // carries code 5.
    void StartFetch(const SendFetchRequest& r) override {
        std::string line = "fetch";
        for (const std::string& a : r.addresses)
            line += " " + a;
        m_script->log.push_back(line);
        Answer(kStageFetching, WM_SEND_STAGE_FETCHED,
               m_script->fetchFails ? kStageFailed : kStageSucceeded,
               m_script->fetchFails ? 5 : r.reportedCount);
    }
    void StartSign() override {
        m_script->log.push_back("sign");
        Answer(kStageSigning, WM_SEND_STAGE_SIGNED, kStageSucceeded, 0);
    }
    // The outcome depends on the recipient in the request, so scripting a code for one address
    // leaves the others to succeed.
    void StartEncrypt(const SendEncryptRequest& r) override {
        m_script->log.push_back("encrypt " + r.recipient);
        const auto code = m_script->encryptCodes.find(r.recipient);
        const Result c = code == m_script->encryptCodes.end() ? 0 : code->second;
        Answer(kStageEncrypting, WM_SEND_STAGE_ENCRYPTED, c ? kStageFailed : kStageSucceeded, c);
    }
    void StartSend(const SendTransmitRequest& r) override {
        // The subject is logged as well, because its prefix is added by the step, not by the
        // test's record.
        m_script->log.push_back("send " + r.recipient + " " + r.subject);
        const bool fails = m_script->sendFails.count(r.recipient) > 0;
        Answer(kStageSending, WM_SEND_STAGE_SENT, fails ? kStageFailed : kStageSucceeded,
               fails ? kSendStageFailed : 0);
    }
    // With an answer held back, a cancel posts the cancelled form of it at once, so the step is
    // not left waiting. With nothing held, just the count and the flag change.
    void Cancel() override {
        m_cancelled = true;
        ++m_script->cancels;
        if (m_held) {
            // The stage is copied before m_held is reset, and release is dropped so that the test
            // cannot post a second answer for the same stage.
            const int stage = *m_held;
            m_held.reset();
            m_script->release = nullptr;
            PostCancelled(stage);
        }
    }
    void ResetCancel() override { m_cancelled = false; }
    bool RelayUsed() const override { return false; }
    // The text depends on the script, while the caption is filled in both cases. The step shows
    // this text once in a box when the fetch has failed.
    void FetchFailure(std::string* text, uint32_t* caption) const override {
        *text = m_script->fetchFails ? std::string(LoadStringText(kStrKeyDirectoryUnreachable))
                                     : std::string();
        *caption = kStrKeyServerCaption;
    }
    void DropEncrypted() override {}
    // The logged "end" lets a test check that the pass was closed, and that this came after the
    // last send.
    void EndPass() override { m_script->log.push_back("end"); }

private:
    // Indexed by the stage number, so the order here must follow the order of the stage constants.
    static constexpr uint32_t kMessages[4] = {WM_SEND_STAGE_FETCHED, WM_SEND_STAGE_SIGNED,
                                              WM_SEND_STAGE_ENCRYPTED, WM_SEND_STAGE_SENT};
    // Every stage reports a cancel in its own shape: the fetch as a plain failure with code 5,
    // signing with a failure type of its own, encryption as failed with E_CANCELLED, and sending
    // as succeeded with E_CANCELLED in the value. A step that looked at the type alone would take
    // a cancelled send for a finished one.
    void PostCancelled(int stage) {
        const uint32_t message = kMessages[stage];
        if (stage == kStageFetching)
            PostWindowMessage(m_step, message, kStageFailed, 5);
        else if (stage == kStageSigning)
            PostWindowMessage(m_step, message, kStageSignFailed, static_cast<LParam>(E_CANCELLED));
        else if (stage == kStageEncrypting)
            PostWindowMessage(m_step, message, kStageFailed, static_cast<LParam>(E_CANCELLED));
        else
            PostWindowMessage(m_step, message, kStageSucceeded, static_cast<LParam>(E_CANCELLED));
    }
    // Posting, rather than calling the step, lets the Start method return before the answer
    // arrives, as with a worker on its own thread.
    void Answer(int stage, uint32_t message, uint32_t type, Result code) {
        // The && counts runs of the held stage alone: with kStageEncrypting and holdNth 2, bob's
        // encryption would pass and cy's would wait.
        if (stage == m_script->holdStage && ++m_runs == m_script->holdNth) {
            m_held = stage;
            // The lambda captures this, so a test may call it just while the runner that made it
            // is alive.
            m_script->release = [this, message, type, code] {
                m_held.reset();
                PostWindowMessage(m_step, message, type, static_cast<LParam>(code));
            };
            return;
        }
        PostWindowMessage(m_step, message, type, static_cast<LParam>(code));
    }

    QObject* m_step;
    Script* m_script;
    std::optional<int> m_held;
    bool m_cancelled = false;
    int m_runs = 0;
};

// A document whose draft saves fail for one kind.
class DraftDocument : public RecordDocument {
public:
    Result LoadDraft(CMessageRecord&) override { return 0; }
    // The attempt is recorded before the outcome is decided, so a failed save can be seen too. A
    // save fails when its kind equals failEncrypted: with the default true, the encrypted draft
    // fails and the unencrypted one is saved.
    Result SaveDraft(CMessageRecord& record, bool encrypted) override {
        saved.push_back({encrypted, record.m_to});
        return encrypted == failEncrypted ? E_FAIL : 0;
    }
    Result DeleteDraft(CMessageRecord&) override { return 0; }
    bool failEncrypted = true;
    std::vector<std::pair<bool, std::string>> saved;
};

std::vector<std::string> RowTexts(QelMSESendComplete* step) {
    std::vector<std::string> rows;
    IListRows* list = step->List();
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const auto* row = dynamic_cast<const CSendStatusItem*>(list->GetItem(i));
        rows.push_back(row->Address() + " | " + row->GetColumnText(0, list) + " | " +
                       row->GetColumnText(1, list) + (row->Failed() ? " | red" : ""));
    }
    return rows;
}

// A hidden label gives an empty string just like a missing one, so a test cannot pass on a text
// the user does not see.
QString LineText(QWidget* step, int id) {
    auto* label = qobject_cast<CMarkupLabel*>(FindControl(step, id));
    return label != nullptr && label->isVisible() ? label->Text() : QString();
}

}  // namespace

// The real wizard and steps run here; the workers, the message boxes and, in two tests, the
// document are scripted. The runner reads script through a pointer and the wizard holds the
// record, so both have to outlive the wizard.
class SendWizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScriptedNotifier> boxes;
    Script script;
    SendStageRunnerFactory previousFactory;
    std::unique_ptr<CMessageRecord> record;
    std::unique_ptr<QelMSFSend> wizard;
    int previousHold = 0;

    void MakeRecord(const char* to, const char* cc = "") {
        record = std::make_unique<CMessageRecord>();
        record->m_from = kAnn;
        record->m_to = to;
        record->m_cc = cc;
        record->m_publicSubject = "Figures";
        record->m_bodyText = "The figures.";
    }

    // The wizard shown on the record, its options step current.
    void Open() {
        wizard = std::make_unique<QelMSFSend>(nullptr, record.get());
        QVERIFY(wizard->Prepare());
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
        // QCOMPARE needs the same type on both sides, hence the casts to the base class here and
        // in the later tests.
        QCOMPARE(wizard->CurrentStep(), static_cast<QMSElement*>(wizard->OptionsStep()));
    }

    void TypePhraseAndContinue() {
        QLineEdit* edit = PassPhraseEdit();
        QVERIFY(edit != nullptr);
        QTest::keyClicks(edit, QString::fromLatin1(kPhrase));
        QTest::mouseClick(wizard->OptionsStep()->Button(1), Qt::LeftButton);
    }

    // Waits through the event loop for up to QTRY_COMPARE's default of five seconds, well above
    // the 300 ms error hold set in initTestCase().
    void WaitForCompletion() {
        QTRY_COMPARE(wizard->CurrentStep(), static_cast<QMSElement*>(wizard->CompletionStep()));
    }

    void ClickOkOnCompletion() {
        QTest::mouseClick(wizard->CompletionStep()->Button(1), Qt::LeftButton);
    }

    // The wizard changes the record while it sends, so whichever way it ends, the caller must find
    // the recipients, the body and the copy flag as they were.
    void ExpectRecordAsItCame(const char* to) {
        QCOMPARE(record->m_to, std::string(to));
        QCOMPARE(record->m_bodyText, std::string("The figures."));
        QCOMPARE(record->m_selfCopy, 0u);
    }

private slots:
    void initTestCase() {
        LoadTheme();
        // A hold of 300 ms keeps the tests short and still leaves time to look at the error line
        // and click while it is up.
        previousHold = QelMSESendEncrypt::SetErrorHoldMs(300);
        // The factory is program-wide and its lambda captures this, so cleanupTestCase() has to
        // put the former one back before the test object goes.
        previousFactory =
            QelMSESendEncrypt::SetRunnerFactory([this](QelMSESendEncrypt& step, const CSendJob&) {
                return std::make_unique<ScriptRunner>(&step, &script);
            });
    }
    void cleanupTestCase() {
        QelMSESendEncrypt::SetRunnerFactory(previousFactory);
        QelMSESendEncrypt::SetErrorHoldMs(previousHold);
        ReleaseTheme();
    }
    void init() {
        test::EnterFreshEnvironment();
        // Mode 1 keeps the SafeHandoff step out of the way, so a recipient who cannot be sent to
        // stays as a failed row; the one test that needs the step sets mode 2.
        QVERIFY(WriteSafeHandoffMenuMode(1) == 0);
        test::WriteOwnKeyFile(kAnn, {test::TestKey(0, test::DayAgo(), test::InAYear())}, kPhrase);
        boxes = std::make_unique<test::ScriptedNotifier>();
        // Assigned in place, because the factory and the runners keep the address of this member.
        script = Script();
    }
    void cleanup() {
        // The wizard goes first, since it still points to the record, and the boxes go after both.
        wizard.reset();
        record.reset();
        ForgetPassPhrase();
        boxes.reset();
        test::LeaveEnvironment();
    }

    void theStepsFollowInOrderAndASentMessageEndsWithOk() {
        MakeRecord("bob@example.org; cy@example.org");
        Open();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Sending Vantrel"));
        QCOMPARE(wizard->StepCount(), 4);
        QCOMPARE(wizard->Step(0), static_cast<QMSElement*>(wizard->OptionsStep()));
        QCOMPARE(wizard->Step(1), static_cast<QMSElement*>(wizard->SafeHandoffStep()));
        QCOMPARE(wizard->Step(2), static_cast<QMSElement*>(wizard->EncryptStep()));
        QCOMPARE(wizard->Step(3), static_cast<QMSElement*>(wizard->CompletionStep()));
        TypePhraseAndContinue();
        WaitForCompletion();
        // One fetch covers both recipients and one signature serves the whole message; then each
        // recipient is encrypted and sent before the next one starts, and "end" closes the pass.
        QCOMPARE(script.log,
                 (std::vector<std::string>{
                     "fetch bob@example.org cy@example.org", "sign", "encrypt bob@example.org",
                     "send bob@example.org QEL: Figures", "encrypt cy@example.org",
                     "send cy@example.org QEL: Figures", "end"}));
        QCOMPARE(RowTexts(wizard->CompletionStep()),
                 (std::vector<std::string>{"bob@example.org | sent encrypted | SMTP",
                                           "cy@example.org | sent encrypted | SMTP"}));
        QVERIFY(!wizard->CompletionStep()->DraftChoicesShown());
        // Index 2 is the encrypt step in the order checked above.
        QCOMPARE(wizard->Controller().State(2), int(kStepCompleted));
        QVERIFY(boxes->texts.empty());
        ClickOkOnCompletion();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDOK);
        ExpectRecordAsItCame("bob@example.org; cy@example.org");
    }

    // The rows are numbered so that the test can pick the way out: 0 clicks the button, 1 presses
    // Esc in the phrase field and 2 closes the window.
    void everyWayOutOfTheOptionsStepCancels_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close button") << 2;
    }
    void everyWayOutOfTheOptionsStepCancels() {
        QFETCH(int, way);
        MakeRecord(kBob);
        Open();
        QelMSESendOptions* options = wizard->OptionsStep();
        if (way == 0)
            QTest::mouseClick(options->Button(7009), Qt::LeftButton);
        if (way == 1)
            QTest::keyClick(PassPhraseEdit(), Qt::Key_Escape);
        if (way == 2)
            wizard->close();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDCANCEL);
        // No worker was started, not even the key fetch, because the user left before Continue.
        QVERIFY(script.log.empty());
        ExpectRecordAsItCame(kBob);
    }

    void theCancelQuestionAnsweredNoLetsThePassGoOn_data() {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Esc") << true;
    }
    void theCancelQuestionAnsweredNoLetsThePassGoOn() {
        QFETCH(bool, byEsc);
        MakeRecord(kBob);
        // Holding the encryption keeps the pass standing still, so the question can be answered
        // while a stage is truly under way.
        script.holdStage = kStageEncrypting;
        Open();
        TypePhraseAndContinue();
        QelMSESendEncrypt* encrypt = wizard->EncryptStep();
        QTRY_VERIFY(script.release != nullptr);
        QCOMPARE(wizard->CurrentStep(), static_cast<QMSElement*>(encrypt));
        QCOMPARE(encrypt->Stage(), int(kStageEncrypting));
        QVERIFY(LineText(encrypt, kEncryptRecipientLineId).contains("bob@example.org"));
        // The answer is queued before the key or click, because the box is shown and answered
        // inside that call.
        boxes->answers = {kMessageButtonNo};
        if (byEsc)
            QTest::keyClick(encrypt, Qt::Key_Escape);
        else
            QTest::mouseClick(encrypt->Button(7009), Qt::LeftButton);
        QCOMPARE(boxes->captions, std::vector<std::string>{"Cancel Send"});
        QCOMPARE(boxes->texts, std::vector<std::string>{"Do you really want to cancel send?"});
        // No must leave the runner alone; the held answer is then released and the pass ends as if
        // nothing had been asked.
        QCOMPARE(script.cancels, 0);
        QVERIFY(wizard->isVisible());
        script.release();
        WaitForCompletion();
        QCOMPARE(RowTexts(wizard->CompletionStep()),
                 std::vector<std::string>{"bob@example.org | sent encrypted | SMTP"});
        ClickOkOnCompletion();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDOK);
    }

    void yesToTheCancelQuestionCancelsTheRestOfThePass() {
        MakeRecord("bob@example.org; cy@example.org");
        script.holdStage = kStageEncrypting;
        Open();
        TypePhraseAndContinue();
        QelMSESendEncrypt* encrypt = wizard->EncryptStep();
        QTRY_VERIFY(script.release != nullptr);
        // The window's close button while the pass runs is the same question.
        boxes->answers = {kMessageButtonYes};
        wizard->close();
        // Closing is refused while a pass runs: the window stays up until the cancelled stage has
        // answered and the rows are shown.
        QVERIFY(wizard->isVisible());
        QCOMPARE(boxes->captions, std::vector<std::string>{"Cancel Send"});
        // The cancel makes the runner post the held answer in its cancelled form, so release is
        // not called in this test.
        QCOMPARE(script.cancels, 1);
        // Disabled after Yes, so the question cannot be put a second time for the same pass.
        QVERIFY(!encrypt->Button(7009)->isEnabled());
        WaitForCompletion();
        // bob's stage was interrupted and cy's was not begun, but both rows read the same, and
        // neither is red, since a cancel is not a failure.
        QCOMPARE(RowTexts(wizard->CompletionStep()),
                 (std::vector<std::string>{"bob@example.org | Send Canceled | not sent",
                                           "cy@example.org | Send Canceled | not sent"}));
        QVERIFY(wizard->CompletionStep()->DraftChoicesShown());
        QVERIFY(std::find(script.log.begin(), script.log.end(), "encrypt cy@example.org") ==
                script.log.end());
        ClickOkOnCompletion();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDCANCEL);
        ExpectRecordAsItCame("bob@example.org; cy@example.org");
    }

    void theErrorLineLeavesTheWindowResponsive() {
        MakeRecord("bob@example.org; cy@example.org");
        // One failing recipient brings up the error line; cy has no code and succeeds after it.
        script.encryptCodes[kBob] = 4;
        Open();
        TypePhraseAndContinue();
        QelMSESendEncrypt* encrypt = wizard->EncryptStep();
        QTRY_VERIFY(encrypt->ErrorHoldActive());
        QCOMPARE(encrypt->Stage(), int(kStageErrorShown));
        // The error line takes the place of the encrypting line and the recipient's progress bar.
        QVERIFY(FindControl(encrypt, kEncryptErrorLineId)->isVisible());
        QVERIFY(!FindControl(encrypt, kEncryptEncryptingLineId)->isVisible());
        QVERIFY(!encrypt->RecipientBar()->isVisible());
        // While the error is up, the window answers: a click on Cancel asks.
        boxes->answers = {kMessageButtonNo};
        QTest::mouseClick(encrypt->Button(7009), Qt::LeftButton);
        QCOMPARE(boxes->captions, std::vector<std::string>{"Cancel Send"});
        // Answering No leaves the hold running, so the pass is neither stopped nor restarted by
        // the question.
        QVERIFY(encrypt->ErrorHoldActive());
        // The pass then goes on by itself with the next recipient.
        WaitForCompletion();
        QCOMPARE(
            RowTexts(wizard->CompletionStep()),
            (std::vector<std::string>{"bob@example.org | Orvek Signature found | not sent | red",
                                      "cy@example.org | sent encrypted | SMTP"}));
        QVERIFY(wizard->CompletionStep()->DraftChoicesShown());
    }

    // Here the question is answered while no stage is running and just the error hold is pending,
    // so there is no worker answer to wait for; the pass must end from the hold itself.
    void yesDuringTheErrorLineEndsThePassAtOnce() {
        MakeRecord("bob@example.org; cy@example.org");
        script.encryptCodes[kBob] = kEncryptNoKeyNoHandoffCode;
        Open();
        TypePhraseAndContinue();
        QelMSESendEncrypt* encrypt = wizard->EncryptStep();
        QTRY_VERIFY(encrypt->ErrorHoldActive());
        QCOMPARE(LineText(encrypt, kEncryptErrorLineId),
                 QStringLiteral("Orvek Signature not found"));
        boxes->answers = {kMessageButtonYes};
        QTest::keyClick(encrypt, Qt::Key_Escape);
        WaitForCompletion();
        // bob keeps the error he already had, in red, and cy, who was not reached, is marked as
        // cancelled.
        QCOMPARE(RowTexts(wizard->CompletionStep()),
                 (std::vector<std::string>{
                     "bob@example.org | Orvek Signature not found | not sent | red",
                     "cy@example.org | Send Canceled | not sent"}));
    }

    // The encrypted save fails and the unencrypted one works, which is the default of
    // DraftDocument. cy's failed send is what brings up the draft choices.
    void aFailedDraftSaveIsShownAndTheOtherKindCanBeChosen() {
        MakeRecord("bob@example.org; cy@example.org");
        DraftDocument document;
        record->SetDocument(&document);
        script.sendFails.insert(kCy);
        Open();
        TypePhraseAndContinue();
        WaitForCompletion();
        QelMSESendComplete* complete = wizard->CompletionStep();
        QVERIFY(complete->DraftChoicesShown());
        QTest::mouseClick(qobject_cast<QAbstractButton*>(FindControl(complete, kDraftEncryptedId)),
                          Qt::LeftButton);
        ClickOkOnCompletion();
        // Still visible right after the click: a failed save keeps the completion step current so
        // the user can choose again.
        QVERIFY(wizard->isVisible());
        QVERIFY(complete->DraftSaveFailedShown());
        QCOMPARE(wizard->CurrentStep(), static_cast<QMSElement*>(complete));
        QCOMPARE(document.saved.size(), size_t(1));
        // The record the draft gets is the one the user wrote.
        QCOMPARE(document.saved[0].second, std::string("bob@example.org; cy@example.org"));
        // Choosing the other kind replaces the first choice, so OK makes one more save attempt,
        // not two.
        QTest::mouseClick(
            qobject_cast<QAbstractButton*>(FindControl(complete, kDraftUnencryptedId)),
            Qt::LeftButton);
        ClickOkOnCompletion();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(document.saved.size(), size_t(2));
        // first is the encrypted flag, so false shows that the second attempt was for the
        // unencrypted kind.
        QCOMPARE(document.saved[1].first, false);
        QCOMPARE(wizard->Answer(), IDCANCEL);
    }

    // The record has no document here, so no kind of draft can be saved. Esc must then still close
    // the wizard, or the user would be held in it.
    void aFailedSaveStillLetsTheWizardClose() {
        MakeRecord(kBob);
        script.sendFails.insert(kBob);
        Open();
        TypePhraseAndContinue();
        WaitForCompletion();
        QelMSESendComplete* complete = wizard->CompletionStep();
        QTest::mouseClick(
            qobject_cast<QAbstractButton*>(FindControl(complete, kDraftUnencryptedId)),
            Qt::LeftButton);
        ClickOkOnCompletion();
        // No document: the save fails and is said.
        QVERIFY(complete->DraftSaveFailedShown());
        QTest::keyClick(complete, Qt::Key_Escape);
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDCANCEL);
        ExpectRecordAsItCame(kBob);
    }

    void aRecipientWithoutAKeyGoesThroughTheSafeHandoffStep() {
        QVERIFY(WriteSafeHandoffMenuMode(2) == 0);
        MakeRecord("bob@example.org; cy@example.org");
        // This code moves cy to the unsigned list instead of giving a red row, because mode 2 lets
        // the SafeHandoff step take such recipients.
        script.encryptCodes[kCy] = kEncryptNoKeyCode;
        Open();
        TypePhraseAndContinue();
        QTRY_COMPARE(wizard->CurrentStep(), static_cast<QMSElement*>(wizard->SafeHandoffStep()));
        QCOMPARE(record->GetUnsignedCount(), 1);
        QTest::mouseClick(wizard->SafeHandoffStep()->Button(1), Qt::LeftButton);
        WaitForCompletion();
        // The SafeHandoff pass gets a runner of its own. cy's address is still scripted to fail,
        // so that pass can succeed only if its request names another recipient.
        QCOMPARE(script.runners, 2);
        QCOMPARE(RowTexts(wizard->CompletionStep()),
                 (std::vector<std::string>{"bob@example.org | sent encrypted | SMTP",
                                           "cy@example.org | sent encrypted | SafeHandoff"}));
        ClickOkOnCompletion();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDOK);
    }

    void aFailedKeyFetchIsSaidOnceAndEndsWithoutCompletion() {
        MakeRecord(kBob);
        script.fetchFails = true;
        Open();
        TypePhraseAndContinue();
        QTRY_VERIFY(!wizard->isVisible());
        QCOMPARE(wizard->Answer(), IDCANCEL);
        QCOMPARE(boxes->captions, std::vector<std::string>{"Server Connection Error"});
        // Index 3 is the completion step; it stays pending because a failed fetch closes the
        // wizard without a list of rows.
        QCOMPARE(wizard->Controller().State(3), int(kStepPending));
        ExpectRecordAsItCame(kBob);
    }

    // With no recipient, RunSendWizard says so and returns before a step is shown. If it did show
    // the window, this call would block, as nothing here clicks.
    void noRecipientIsSaidAndNoStepShows() {
        MakeRecord("");
        QCOMPARE(RunSendWizard(nullptr, record.get()), IDCANCEL);
        QCOMPARE(boxes->captions, std::vector<std::string>{"Send Mail Recipients"});
        QVERIFY(script.log.empty());
    }

    void aQueuedAnswerIsReturnedWithoutShowing() {
        MakeRecord(kBob);
        // The queued answer is handed back in place of running the wizard, so code that calls
        // RunSendWizard can be tested without driving the window.
        ModalAnswers::SetNextAnswer(IDOK);
        QCOMPARE(RunSendWizard(nullptr, record.get()), IDOK);
        QVERIFY(boxes->captions.empty());
    }

    void runSendWizardRunsTheWizardModally() {
        MakeRecord(kBob);
        DraftDocument document;
        // Driven from inside the wizard's own loop, as the compose view runs it.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(PassPhraseEdit() != nullptr);
            QTest::keyClicks(PassPhraseEdit(), QString::fromLatin1(kPhrase));
            QTest::keyClick(PassPhraseEdit(), Qt::Key_Return);
        });
        // The frame is made inside RunSendWizard and the test has no pointer to it, so this timer
        // looks for it among the top-level windows every 20 ms and clicks OK once the completion
        // step is current. After the close the frame is no longer visible, so the clicks stop.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* frame = qobject_cast<QelMSFSend*>(w);
                if (frame != nullptr && frame->isVisible() &&
                    frame->CurrentStep() == frame->CompletionStep())
                    QTest::mouseClick(frame->CompletionStep()->Button(1), Qt::LeftButton);
            }
        });
        closer.start(20);
        QCOMPARE(RunSendWizard(nullptr, record.get(), &document), IDOK);
        // The document passed as the third argument stays attached to the record after the wizard
        // has closed.
        QCOMPARE(record->GetDocument(), static_cast<RecordDocument*>(&document));
        ExpectRecordAsItCame(kBob);
    }
};

// The main made here creates the application object that widgets need before the first slot runs.
QTEST_MAIN(SendWizardTest)
#include "SendWizardTest.moc"
