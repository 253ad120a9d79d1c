// The encrypt-and-send pass over a scripted stage runner: batches, the rows
// each outcome leaves, the hand-over to SafeHandoff, cancel at every stage
// and the subject prefixes.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "compose/send/rules/SendEncryptPass.h"
#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

class Rows : public IListRows {
public:
    const char* GetListName() const override { return "SendCompletionStatusList"; }
    int GetColumnCount() const override { return 3; }
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    // Out of range gives null; otherwise the list keeps ownership and lends the pointer.
    CListItem* GetItem(int row) const override {
        return row >= 0 && row < GetItemCount() ? rows[static_cast<size_t>(row)].get() : nullptr;
    }
    int InsertItem(std::unique_ptr<CListItem> item) override {
        rows.push_back(std::move(item));
        return GetItemCount() - 1;
    }
    // An unchecked cast, valid while the pass inserts nothing but CSendStatusItem rows.
    const CSendStatusItem& Row(int i) const {
        return static_cast<const CSendStatusItem&>(*rows[static_cast<size_t>(i)]);
    }
    std::vector<std::unique_ptr<CListItem>> rows;
};

// One stage answer waiting for delivery. The fields are the three arguments of OnStageMessage; the
// runner's methods leave message at 0 and Answer fills it in.
struct Pending {
    uint32_t message, type;
    Result code;
};

// Answers each stage at once from its script; Pump delivers the answers the
// way the step's message loop would.
class ScriptedRunner : public ISendStageRunner {
public:
    void StartFetch(const SendFetchRequest& r) override {
        fetches.push_back(r);
        // A successful look-up answers with the reported count as its code, so here a nonzero code
        // does not by itself mean failure; the type decides.
        Answer(kStageFetching, WM_SEND_STAGE_FETCHED,
               fetchFails ? Pending{0, kStageFailed, 5}
                          : Pending{0, kStageSucceeded, r.reportedCount});
    }
    void StartSign() override {
        ++signs;
        Answer(
            kStageSigning, WM_SEND_STAGE_SIGNED,
            signResult ? Pending{0, kStageSignFailed, signResult} : Pending{0, kStageSucceeded, 0});
    }
    void StartEncrypt(const SendEncryptRequest& r) override {
        encrypts.push_back(r);
        // The count check comes first because operator[] would add an entry for a recipient the
        // script does not mention.
        const Result code = encryptCodes.count(r.recipient) ? encryptCodes[r.recipient] : 0;
        Answer(kStageEncrypting, WM_SEND_STAGE_ENCRYPTED,
               Pending{0, code ? kStageFailed : kStageSucceeded, code});
    }
    void StartSend(const SendTransmitRequest& r) override {
        sends.push_back(r);
        // Once set, the relay flag stays up for the rest of this runner's life, so a test that
        // needs both routes needs a second runner.
        if (relayFrom.count(r.recipient))
            relay = true;
        const bool fails = sendFails.count(r.recipient) > 0;
        Answer(kStageSending, WM_SEND_STAGE_SENT,
               fails ? Pending{0, kStageFailed, kSendStageFailed} : Pending{0, kStageSucceeded, 0});
    }
    // The flag is only recorded. A scripted cancel gets its answer from Answer, not from this
    // flag.
    void Cancel() override { cancelled = true; }
    void ResetCancel() override { cancelled = false; }
    bool RelayUsed() const override { return relay; }
    void FetchFailure(std::string* text, uint32_t* caption) const override {
        *text = fetchFails ? "Cannot connect" : "";
        *caption = kStrKeyServerCaption;
    }
    void DropEncrypted() override { ++drops; }
    void EndPass() override { ++ends; }

    // Cancel confirmed while the n-th run of `stage` works: it answers as
    // the library operations do once the flag is up.
    void CancelDuring(int stage, int nth) {
        cancelStage = stage;
        cancelNth = nth;
    }

    // The pass takes the runner in its constructor, so this pointer back can only be set
    // afterwards. It must be set before Start when a cancel is scripted, because Answer calls
    // through it.
    CSendEncryptPass* pass = nullptr;
    // Room for one answer is enough because the pass runs one stage at a time; a second Start
    // before delivery would overwrite the first answer.
    std::optional<Pending> pending;
    std::vector<SendFetchRequest> fetches;
    std::vector<SendEncryptRequest> encrypts;
    std::vector<SendTransmitRequest> sends;
    std::map<std::string, Result> encryptCodes;
    // Only the presence of a key counts in these two maps; the bool is not read, so an entry set
    // to false would still take effect.
    std::map<std::string, bool> sendFails, relayFrom;
    int signs = 0, drops = 0, ends = 0;
    bool fetchFails = false, relay = false, cancelled = false;
    Result signResult = 0;

private:
    void Answer(int stage, uint32_t message, Pending answer) {
        answer.message = message;
        // The run counter sits behind the stage test, so it counts runs of the cancelled stage
        // alone: with nth 2, the first run answers normally and the second is cut off.
        if (stage == cancelStage && ++runs[stage] == cancelNth) {
            // The cancel reaches the pass while it is still inside its call to start the stage,
            // before any answer exists, so the pass has to wait for the answer stored below.
            pass->Cancel();
            if (stage == kStageFetching)
                answer = {message, kStageFailed, 5};
            else if (stage == kStageSigning)
                answer = {message, kStageSignFailed, E_CANCELLED};
            else if (stage == kStageEncrypting)
                answer = {message, kStageFailed, E_CANCELLED};
            else
                answer = {message, kStageSucceeded, E_CANCELLED};
        }
        // The answer is stored, not delivered, because calling the pass from here would re-enter
        // it in the middle of starting a stage.
        pending = answer;
    }
    int cancelStage = -1, cancelNth = 0;
    std::map<int, int> runs;
};

class RecordingView : public ISendPassView {
public:
    void ShowStage(int stage) override { stages.push_back(stage); }
    void ShowBatchLine(const std::string& text) override { batchLines.push_back(text); }
    void ShowRecipientLine(const std::string& text) override { recipientLines.push_back(text); }
    // An error holds the pass until OnErrorHoldEnded. The flag tells the test's loop to make that
    // call, in place of the step's timer.
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        holding = true;
    }
    // Unlike ShowError this sets no hold: the pass carries on as soon as the call returns.
    void ShowMessage(const std::string& text, uint32_t caption) override {
        messages.push_back(text);
        captions.push_back(caption);
    }
    void SetBusy(bool b) override { busy = b; }
    // Kept as a list, not a single value, so that a pass which reports its end twice is caught.
    void PassDone(uint32_t type, Result code) override { done.push_back({type, code}); }

    std::vector<int> stages;
    std::vector<std::string> batchLines, recipientLines, errors, messages;
    std::vector<uint32_t> captions;
    std::vector<std::pair<uint32_t, Result>> done;
    bool holding = false, busy = false;
};

std::string Nth(int i) {
    return "r" + std::to_string(i) + "@example.org";
}

class EncryptPass : public testing::Test {
protected:
    void SetUp() override {
        // Mode 1 makes a failed recipient leave a row; modes 2 and 3 hand that recipient to
        // SafeHandoff instead. The setting is stored outside the fixture, so it is written again
        // before each test.
        ASSERT_EQ(WriteSafeHandoffMenuMode(1), 0);
        runner.pass = &pass;
        pass.SetCompletionList(&rows);
        record.m_from = "ann@example.org";
        record.m_publicSubject = "Figures";
    }
    void AddRecipients(int n) {
        for (int i = 1; i <= n; ++i)
            record.m_addresses.push_back(Nth(i));
    }
    // Stands in for the message loop: it starts the pass, then ends error holds and delivers
    // answers until neither is left. It checks for exactly one end report, so it can run once per
    // fixture.
    void Run() {
        pass.Start({"/tmp/p", "/tmp/p.copy", &record});
        // The bound stops a pass that would go round for ever; the check on Running then fails the
        // test instead of hanging it.
        for (int guard = 0; guard < 100000; ++guard) {
            if (view.holding) {
                view.holding = false;
                pass.OnErrorHoldEnded();
            } else if (runner.pending) {
                // Copied and cleared before delivery, because OnStageMessage usually starts the
                // next stage, which stores a new answer. Clearing afterwards would throw that one
                // away.
                const Pending p = *runner.pending;
                runner.pending.reset();
                pass.OnStageMessage(p.message, p.type, p.code);
            } else {
                break;
            }
        }
        ASSERT_FALSE(pass.Running());
        ASSERT_EQ(view.done.size(), 1u);
        EXPECT_EQ(runner.ends, 1);
    }
    std::string Status(int i) const { return rows.Row(i).GetColumnText(0, nullptr); }
    std::string Method(int i) const { return rows.Row(i).GetColumnText(1, nullptr); }

    // The pass comes last because it holds pointers to the runner and the view, which must be
    // built before it and outlive it.
    CMessageRecord record;
    Rows rows;
    ScriptedRunner runner;
    RecordingView view;
    CSendEncryptPass pass{&runner, &view};
};

// The seals each look-up announced, in order: what the workers seal ahead
// must be what the pass asks for, recipient by recipient.
void ExpectAnnouncedSealsAsked(const ScriptedRunner& runner) {
    // Both sides are flattened across batches, so a missing, extra or reordered recipient fails
    // the comparison. It suits passes that seal for everyone announced, not ones cut short.
    std::vector<std::string> announced, asked;
    for (const auto& fetch : runner.fetches)
        for (const auto& seal : fetch.seals)
            announced.push_back(seal.recipient);
    for (const auto& encrypt : runner.encrypts)
        asked.push_back(encrypt.recipient);
    EXPECT_EQ(announced, asked);
}

std::vector<size_t> Sizes(const std::vector<SendFetchRequest>& fetches) {
    std::vector<size_t> out;
    for (const auto& f : fetches)
        out.push_back(f.addresses.size());
    return out;
}

TEST_F(EncryptPass, OneHundredTwentyRecipientsTakeThreeLookupsAndThreeSignatures) {
    AddRecipients(120);
    Run();
    // A batch holds at most 50 addresses: 120 = 50 + 50 + 20, so the second starts at r51. Each
    // batch is signed once, which gives the three signatures.
    EXPECT_EQ(Sizes(runner.fetches), (std::vector<size_t>{50, 50, 20}));
    EXPECT_EQ(runner.fetches[1].addresses.front(), Nth(51));
    EXPECT_EQ(runner.fetches[2].addresses.back(), Nth(120));
    EXPECT_TRUE(runner.fetches[0].firstBatch);
    EXPECT_FALSE(runner.fetches[1].firstBatch);
    EXPECT_EQ(runner.signs, 3);
    ExpectAnnouncedSealsAsked(runner);
    ASSERT_EQ(view.batchLines.size(), 3u);
    EXPECT_NE(view.batchLines[0].find("( 1 - 50 of 120)"), std::string::npos) << view.batchLines[0];
    EXPECT_NE(view.batchLines[1].find("( 51 - 100 of 120)"), std::string::npos);
    EXPECT_NE(view.batchLines[2].find("( 101 - 120 of 120)"), std::string::npos);
    // The recipient number runs on across batches: index 119 is the 120th line, not the 20th of
    // the third batch.
    EXPECT_EQ(view.recipientLines[119], "Vantrel 120 of 120 to: <B> r120@example.org </B>");
    ASSERT_EQ(rows.GetItemCount(), 120);
    EXPECT_EQ(Status(0), "sent encrypted");
    EXPECT_EQ(Method(0), "SMTP");
    EXPECT_EQ(runner.sends.size(), 120u);
    EXPECT_EQ(view.done[0], (std::pair<uint32_t, Result>{kPassFinished, 0}));
    EXPECT_FALSE(pass.Failed());
}

// The mailbox is the deployment's relay mailbox setting.
TEST_F(EncryptPass, CertifiedMailPutsTheMailboxFirstAndFortyNineInABatch) {
    // Written before Run, since the pass needs the mailbox when it builds its look-ups.
    ASSERT_TRUE(WriteDeploymentString("RelayMailboxAddress", "relay@vantrel.example"));
    AddRecipients(120);
    record.m_deliveryFlags = kDeliveryCertifiedReceipt;
    Run();
    // The mailbox takes one of the 50 places in each batch, which leaves 49 recipients: 49 + 49 +
    // 22 = 120, and the last look-up has 22 + 1 = 23 addresses. The second batch therefore starts
    // at r50, at index 1 behind the mailbox.
    EXPECT_EQ(Sizes(runner.fetches), (std::vector<size_t>{50, 50, 23}));
    for (const auto& fetch : runner.fetches) {
        EXPECT_EQ(fetch.addresses.front(), "relay@vantrel.example");
        EXPECT_EQ(fetch.receiptOptions, 0x32u);
    }
    EXPECT_EQ(runner.fetches[1].addresses[1], Nth(50));
    EXPECT_NE(view.batchLines[1].find("( 50 - 98 of 120)"), std::string::npos);
    EXPECT_NE(view.batchLines[2].find("( 99 - 120 of 120)"), std::string::npos);
    EXPECT_EQ(runner.signs, 3);
    EXPECT_TRUE(runner.encrypts[0].certified);
    EXPECT_EQ(runner.fetches[0].seals.size(), 49u) << "the mailbox is looked up, not sealed for";
    EXPECT_TRUE(runner.fetches[0].seals[0].certified);
    ExpectAnnouncedSealsAsked(runner);
    EXPECT_EQ(LookupReceiptOptions(1 | kDeliveryTrackingOnly | kDeliveryCopyToSender), 0x17u);
}

TEST_F(EncryptPass, EachOutcomeLeavesItsRowOrHandsTheRecipientToSafeHandoff) {
    struct Case {
        int mode;
        Result encryptCode;  // 0: sealed, then sent
        bool sendFails;
        bool relay;
        const char* status;  // nullptr: handed over, no row
        const char* method;
        bool rowFailed;
        bool passFailed;
    };
    // Read the rows in pairs: the same failure leaves a red row in mode 1 and hands the recipient
    // over in mode 2 or 3. A missing key that is handed over does not fail the pass, but code 4 or
    // a failed send does, even when SafeHandoff takes the recipient.
    const Case cases[] = {
        {1, 0, false, false, "sent encrypted", "SMTP", false, false},
        {2, 0, false, true, "sent encrypted", "Orvek Mail Relay", false, false},
        {1, kEncryptNoKeyNoHandoffCode, false, false, "Orvek Signature not found", "not sent", true,
         true},
        {2, kEncryptNoKeyCode, false, false, nullptr, nullptr, false, false},
        {3, kEncryptNoKeyCode, false, false, nullptr, nullptr, false, false},
        {1, 4, false, false, "Orvek Signature found", "not sent", true, true},
        {1, E_APP_KEY_NOT_FOUND, false, false, "Orvek Signature found", "not sent", true, true},
        {2, 4, false, false, nullptr, nullptr, false, true},
        {1, 0, true, false, "SMTP Host Failed", "not sent", true, true},
        {1, 0, true, true, "Orvek Mail Relay Failed", "not sent", true, true},
        {2, 0, true, false, nullptr, nullptr, false, true},
        {3, 0, true, false, nullptr, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " code " << c.encryptCode
                                        << " send fails " << c.sendFails);
        ASSERT_EQ(WriteSafeHandoffMenuMode(c.mode), 0);
        // Everything is new for each case, because the counts of rows, drops and end reports are
        // checked from zero.
        CMessageRecord one;
        one.m_from = "ann@example.org";
        one.m_addresses = {"bob@example.org"};
        Rows list;
        ScriptedRunner script;
        RecordingView seen;
        CSendEncryptPass run(&script, &seen);
        script.pass = &run;
        run.SetCompletionList(&list);
        if (c.encryptCode)
            script.encryptCodes["bob@example.org"] = c.encryptCode;
        if (c.sendFails)
            script.sendFails["bob@example.org"] = true;
        if (c.relay)
            script.relayFrom["bob@example.org"] = true;
        run.Start({"/tmp/p", "/tmp/p.copy", &one});
        while (script.pending || seen.holding) {
            // An error hold is ended before the next answer is taken, in the same order as in Run.
            if (seen.holding) {
                seen.holding = false;
                run.OnErrorHoldEnded();
                continue;
            }
            const Pending p = *script.pending;
            script.pending.reset();
            run.OnStageMessage(p.message, p.type, p.code);
        }
        ASSERT_EQ(seen.done.size(), 1u);
        EXPECT_EQ(seen.done[0].first, kPassFinished);
        EXPECT_EQ(run.Failed(), c.passFailed);
        // Any failed seal or send shows one error line, including a missing key that is then
        // handed over.
        EXPECT_EQ(seen.errors.size(), c.encryptCode == 0 && !c.sendFails ? 0u : 1u);
        EXPECT_EQ(script.drops, 1) << "the sealed file goes whatever became of it";
        if (!c.status) {
            EXPECT_EQ(list.GetItemCount(), 0);
            // A recipient who is handed over sits in the record's unsigned list, from which the
            // SafeHandoff step takes its recipients; a row here would list the same person twice.
            ASSERT_EQ(one.GetUnsignedCount(), 1);
            // The record returns a C string, so the texts are compared and not the pointers.
            EXPECT_STREQ(one.GetUnsignedRecipient(0), "bob@example.org");
            continue;
        }
        ASSERT_EQ(list.GetItemCount(), 1);
        EXPECT_EQ(one.GetUnsignedCount(), 0);
        EXPECT_EQ(list.Row(0).GetColumnText(0, nullptr), c.status);
        EXPECT_EQ(list.Row(0).GetColumnText(1, nullptr), c.method);
        EXPECT_EQ(list.Row(0).Failed(), c.rowFailed);
    }
}

TEST_F(EncryptPass, TheSecondPassSendsOnceToTheServiceAndRowsEachSafeHandoffRecipient) {
    AddRecipients(2);
    ASSERT_EQ(record.AddSafeHandoffRecipient("dave@example.org", 86400, 0), 0);
    ASSERT_EQ(record.AddSafeHandoffRecipient("eve@example.org", 86400, 0), 0);
    Run();
    ASSERT_EQ(runner.fetches.size(), 1u);
    // With SafeHandoff recipients in the record the pass looks up the service's address alone; r1
    // and r2 are not looked up or sealed for again.
    EXPECT_EQ(runner.fetches[0].addresses, (std::vector<std::string>{GetSafeHandoffAddress()}));
    EXPECT_EQ(runner.fetches[0].reportedCount, 2);
    ASSERT_EQ(runner.encrypts.size(), 1u);
    EXPECT_TRUE(runner.encrypts[0].secondPass);
    ExpectAnnouncedSealsAsked(runner);
    ASSERT_EQ(runner.sends.size(), 1u);
    EXPECT_EQ(runner.sends[0].recipient, GetSafeHandoffAddress());
    // One message went out, yet dave and eve each get a row, because the rows name the people and
    // not the service.
    ASSERT_EQ(rows.GetItemCount(), 2);
    EXPECT_EQ(rows.Row(1).Address(), "eve@example.org");
    EXPECT_EQ(Method(1), "SafeHandoff");
    EXPECT_EQ(Status(1), "sent encrypted");
}

TEST_F(EncryptPass, ASelfOnlyPassSendsOnlyTheSendersCopy) {
    AddRecipients(2);
    // The sender is put last among three addresses, so the test shows that the other two are
    // skipped and not merely that sending stops early.
    record.m_addresses.push_back("ann@example.org");
    record.m_selfOnly = 1;
    record.m_selfCopy = 1;
    Run();
    ASSERT_EQ(runner.sends.size(), 1u);
    EXPECT_EQ(runner.sends[0].recipient, "ann@example.org");
    EXPECT_EQ(runner.sends[0].subject, "QCC: Figures");
    EXPECT_TRUE(runner.encrypts[0].toSender);
    ExpectAnnouncedSealsAsked(runner);
    ASSERT_EQ(rows.GetItemCount(), 1);
}

TEST_F(EncryptPass, AFailedLookupShowsOneMessageAndAbortsWithoutRows) {
    AddRecipients(3);
    // The look-up answers with a failure, and the text shown comes from the runner's FetchFailure.
    // The pass stops before signing, so no recipient has an outcome to list.
    runner.fetchFails = true;
    Run();
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Cannot connect"}));
    EXPECT_EQ(view.done[0].first, kPassAborted);
    EXPECT_EQ(rows.GetItemCount(), 0);
    EXPECT_EQ(runner.signs, 0);
}

TEST_F(EncryptPass, AFailedSignatureNamesTheSenderThroughTheMarkupEscape) {
    record.m_from = "a<b>@example.org";
    AddRecipients(3);
    runner.signResult = 6;
    Run();
    ASSERT_EQ(view.messages.size(), 1u);
    // The message is shown as markup, like the <B> in the recipient line, so a raw "<b>" in an
    // address would be taken for a tag. The test wants the unescaped form gone from the text.
    EXPECT_EQ(view.messages[0].find("a<b>"), std::string::npos);
    EXPECT_EQ(view.captions[0], kStrSenderKeyCaption);
    EXPECT_EQ(LoadStringText(kStrSenderKeyCaption), "Sender's Key Not Valid");
    // The signer's code, 6, is passed through as the code of the abort.
    EXPECT_EQ(view.done[0], (std::pair<uint32_t, Result>{kPassAborted, 6}));
    EXPECT_TRUE(runner.encrypts.empty());
}

TEST_F(EncryptPass, CancelAtEachStageEndsThePassAndMarksWhatIsLeft) {
    struct Case {
        int stage;
        uint32_t doneType;
        std::vector<std::string> statuses;  // rows in order
        std::vector<bool> failed;
    };
    // A cancel during look-up or signing aborts without rows, even for dave. From sealing on, the
    // pass counts as finished and everyone gets a row. r2 is "Send Canceled" when stopped while
    // sealing, but a red "not sent" when stopped while sending.
    const Case cases[] = {
        {kStageFetching, kPassAborted, {}, {}},
        {kStageSigning, kPassAborted, {}, {}},
        // r1 sent; r2 stopped while sealing; r3 never started; dave from
        // the options step.
        {kStageEncrypting,
         kPassFinished,
         {"sent encrypted", "Send Canceled", "Send Canceled", "Send Canceled"},
         {false, false, false, true}},
        {kStageSending,
         kPassFinished,
         {"sent encrypted", "not sent", "Send Canceled", "Send Canceled"},
         {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage);
        CMessageRecord three;
        three.m_from = "ann@example.org";
        three.m_addresses = {Nth(1), Nth(2), Nth(3)};
        // Dave is put in the unsigned list before the pass starts, as a recipient already meant
        // for SafeHandoff.
        three.AddUnsignedRecipient("dave@example.org");
        Rows list;
        ScriptedRunner script;
        RecordingView seen;
        CSendEncryptPass run(&script, &seen);
        script.pass = &run;
        run.SetCompletionList(&list);
        // Sealing and sending are cut off in their second run, so r1 is through and r2 is at work.
        // Look-up and signing run once for three recipients, so the first run is the one to hit.
        script.CancelDuring(c.stage, c.stage >= kStageEncrypting ? 2 : 1);
        run.Start({"/tmp/p", "/tmp/p.copy", &three});
        // This loop has no branch for an error hold: a cancelled pass must not show an error,
        // which is checked below.
        while (script.pending) {
            const Pending p = *script.pending;
            script.pending.reset();
            run.OnStageMessage(p.message, p.type, p.code);
        }
        ASSERT_EQ(seen.done.size(), 1u);
        EXPECT_EQ(seen.done[0].first, c.doneType);
        EXPECT_TRUE(seen.messages.empty()) << "a cancel is not a failure to report";
        EXPECT_TRUE(seen.errors.empty());
        EXPECT_FALSE(run.Running());
        EXPECT_TRUE(run.Cancelled());
        EXPECT_EQ(script.ends, 1);
        // One send when the cancel hits the sealing of r2, two when it hits the sending of r2, and
        // none in the earlier stages.
        EXPECT_LE(script.sends.size(), 2u) << "nothing starts after the cancel";
        ASSERT_EQ(list.GetItemCount(), static_cast<int>(c.statuses.size()));
        for (size_t i = 0; i < c.statuses.size(); ++i) {
            EXPECT_EQ(list.Row(static_cast<int>(i)).GetColumnText(0, nullptr), c.statuses[i]) << i;
            EXPECT_EQ(list.Row(static_cast<int>(i)).Failed(), c.failed[i]) << i;
        }
        if (c.doneType == kPassFinished) {
            // A cancelled pass counts as failed although its end type is kPassFinished.
            EXPECT_TRUE(run.Failed());
            EXPECT_EQ(list.Row(3).GetColumnText(1, nullptr), "SafeHandoff");
        }
    }
}

TEST_F(EncryptPass, CancelDuringTheErrorDisplayEndsThePassAtOnce) {
    AddRecipients(3);
    // Code 4 for r1 in mode 1 leaves a row and shows an error. The loop below ends there, since
    // during the hold no stage is running and no answer is pending.
    runner.encryptCodes[Nth(1)] = 4;
    pass.Start({"/tmp/p", "/tmp/p.copy", &record});
    while (runner.pending) {
        const Pending p = *runner.pending;
        runner.pending.reset();
        pass.OnStageMessage(p.message, p.type, p.code);
    }
    ASSERT_TRUE(view.holding);
    EXPECT_EQ(pass.Stage(), kStageErrorShown);
    EXPECT_EQ(pass.ErrorText(), "");  // code 4 keeps the line's previous text
    // No worker is busy during the hold, so no answer will come to finish the pass; Cancel has to
    // end it before returning.
    pass.Cancel();
    EXPECT_FALSE(pass.Running());
    ASSERT_EQ(view.done.size(), 1u);
    ASSERT_EQ(rows.GetItemCount(), 3);
    // The recipient whose error was on display keeps the real outcome; the cancel marks those who
    // had not been started.
    EXPECT_EQ(Status(0), "Orvek Signature found");
    EXPECT_EQ(Status(2), "Send Canceled");
    pass.OnErrorHoldEnded();  // the timer that fires late does nothing
    EXPECT_EQ(view.done.size(), 1u);
}

TEST(SubjectPrefix, CopiesGetQccOthersQelUnlessTheFourthCharacterIsAColon) {
    struct Case {
        const char* subject;
        const char* cc;
        uint32_t selfCopy;
        const char* recipient;
        const char* expected;
    };
    // The colon must be at index 3: "QRE:" and "abc:" keep their subject, while "Re: " has a space
    // there and gets the prefix. Trailing blanks go, so an empty subject becomes "QEL:". A copy
    // gets "QCC:" even before "QRE:". Cc entries are matched whole, without regard to case, spaces
    // around them or an empty last entry.
    const Case cases[] = {
        {"Figures", "", 0, "bob@x.com", "QEL: Figures"},
        {"QRE: Figures", "", 0, "bob@x.com", "QRE: Figures"},
        {"Re: Figures", "", 0, "bob@x.com", "QEL: Re: Figures"},
        {"abc:", "", 0, "bob@x.com", "abc:"},
        {"", "", 0, "bob@x.com", "QEL:"},
        {"Figures  ", "", 0, "bob@x.com", "QEL: Figures"},
        {"QRE: Figures", "carol@x.com", 0, "carol@x.com", "QCC: QRE: Figures"},
        {"Figures", "dan@x.com; Carol@X.com ;", 0, "carol@x.com", "QCC: Figures"},
        {"Figures", "", 1, "al@x.com", "QCC: Figures"},
        {"Figures", "", 0, "al@x.com", "QEL: Figures"},
        // A Cc address that merely contains the recipient is someone else.
        {"Figures", "val@x.com", 0, "al@x.com", "QEL: Figures"},
    };
    for (const Case& c : cases) {
        CMessageRecord record;
        record.m_from = "al@x.com";
        record.m_publicSubject = c.subject;
        record.m_cc = c.cc;
        record.m_selfCopy = c.selfCopy;
        EXPECT_EQ(SubjectForRecipient(record, c.recipient), c.expected)
            << c.subject << " / " << c.cc << " / " << c.recipient;
    }
}

}  // namespace
}  // namespace vantrel
