// The send frame's rules: what the options make of To, Cc and the body, the
// package of each pass, where each report leads, and that every way out
// gives the caller's record back as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "compose/send/rules/SendFrameRules.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/files/TempFiles.h"

namespace vantrel {
namespace {

// A row holds the record before the options step (to, cc, from, flags) and what the step must
// leave (newCc, newTo). The header field tells whether the body gains the To and CC lines, which
// happens in the rows whose Cc is not empty afterwards.
struct OptionsCase {
    const char* name;
    const char* to;
    const char* cc;
    const char* from;
    uint32_t flags;
    const char* newCc;
    const char* newTo;
    bool header;
};

class SendFrame : public testing::Test {
protected:
    void Fill(const char* to, const char* cc, const char* from) {
        record.m_to = to;
        record.m_cc = cc;
        record.m_from = from;
        record.m_publicSubject = "Figures  ";
        record.m_bodyText = "The figures.";
    }
    CMessageRecord record;
};

TEST_F(SendFrame, OptionsPutTheSenderIntoCcAndCcIntoTo) {
    const OptionsCase cases[] = {
        {"plain", "bob@x.com", "", "al@x.com", 0, "", "bob@x.com", false},
        {"copy, empty Cc", "bob@x.com", "", "al@x.com", kDeliveryCopyToSender, "al@x.com",
         "bob@x.com; al@x.com", true},
        {"copy, Cc ending in ;", "bob@x.com", "carol@x.com;", "al@x.com", kDeliveryCopyToSender,
         "carol@x.com;al@x.com", "bob@x.com; carol@x.com;al@x.com", true},
        {"copy, From already a Cc token", "bob@x.com", "AL@x.com", "al@x.com",
         kDeliveryCopyToSender, "AL@x.com", "bob@x.com; AL@x.com", true},
        {"copy, From only inside another Cc address", "bob@x.com", "val@x.com", "al@x.com",
         kDeliveryCopyToSender, "val@x.com; al@x.com", "bob@x.com; val@x.com; al@x.com", true},
        {"Cc without a copy", "bob@x.com", "carol@x.com", "al@x.com", kDeliveryCertifiedReceipt,
         "carol@x.com", "bob@x.com; carol@x.com", true},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageRecord r;
        r.m_to = c.to;
        r.m_cc = c.cc;
        r.m_from = c.from;
        r.m_bodyText = "Body";
        CSendFrameRules rules(&r);
        SendFrameNotice notice;
        // An ASSERT leaves the whole test, not just this row, so a failure here also keeps the
        // later rows from running.
        ASSERT_TRUE(rules.PrepareRecord(&notice));
        EXPECT_EQ(rules.OnOptionsDone(kSendStepContinue, c.flags), SendFrameAction::StartPass);
        EXPECT_EQ(r.m_cc, c.newCc);
        EXPECT_EQ(r.m_to, c.newTo);
        // m_secondTo keeps To as the caller typed it, because m_to now holds the joined list.
        EXPECT_EQ(r.m_secondTo, c.to);
        // Just the low byte of the flags reaches the record; a bit such as 0x100 would be cut off
        // here.
        EXPECT_EQ(r.m_deliveryFlags, c.flags & 0xFF);
        EXPECT_EQ(r.m_selfCopy, (c.flags & kDeliveryCopyToSender) ? 1u : 0u);
        // The header names the To from before the join. Built from m_to it would list the Cc
        // addresses twice, once on each line.
        const std::string header = std::string("To: ") + c.to + "\r\nCC: " + c.newCc + "\r\n\r\n";
        EXPECT_EQ(r.m_bodyText, c.header ? header + "Body" : "Body");
        // The addresses the pass goes to: each once.
        EXPECT_EQ(r.GetAddressCount(), static_cast<int>(RecipientTokens(c.newTo).size()));
        EXPECT_EQ(rules.Finish(false), kSendFrameOk);
        EXPECT_EQ(r.m_to, c.to);
        EXPECT_EQ(r.m_bodyText, "Body");
        EXPECT_EQ(r.m_selfCopy, 0u);
    }
}

// With no To address the join must not put a separator in front, so m_to is exactly the Cc text
// and yields one address, not an empty one plus carol.
TEST_F(SendFrame, AnEmptyToTakesCcAlone) {
    Fill("", "carol@x.com", "al@x.com");
    CSendFrameRules rules(&record);
    SendFrameNotice notice;
    ASSERT_TRUE(rules.PrepareRecord(&notice));
    EXPECT_EQ(record.m_to, "carol@x.com");  // the start-up joins every address into To
    EXPECT_EQ(rules.OnOptionsDone(kSendStepContinue, 0), SendFrameAction::StartPass);
    EXPECT_EQ(record.m_to, "carol@x.com");
    EXPECT_EQ(record.GetAddressCount(), 1);
    // The To line is still written, with nothing after it, since it shows the caller's To and not
    // the joined one.
    EXPECT_EQ(record.m_bodyText, "To: \r\nCC: carol@x.com\r\n\r\nThe figures.");
    EXPECT_EQ(rules.Finish(false), kSendFrameOk);
    EXPECT_EQ(record.m_to, "");
    EXPECT_EQ(record.m_bodyText, "The figures.");
}

TEST_F(SendFrame, ASecondRoundOfTheOptionsAddsTheHeaderAndTheSenderOnce) {
    Fill("bob@x.com", "carol@x.com", "al@x.com");
    CSendFrameRules rules(&record);
    SendFrameNotice notice;
    ASSERT_TRUE(rules.PrepareRecord(&notice));
    rules.OnOptionsDone(kSendStepContinue, kDeliveryCopyToSender);
    rules.OnEncryptDone(kPassFinished);
    rules.OnOptionsDone(kSendStepContinue, kDeliveryCopyToSender);
    EXPECT_EQ(record.m_cc, "carol@x.com; al@x.com");
    EXPECT_EQ(record.m_bodyText, "To: bob@x.com\r\nCC: carol@x.com; al@x.com\r\n\r\nThe figures.");
    EXPECT_EQ(record.GetAddressCount(), 3);
}

// PrepareRecord runs while the body is still empty, so a body saved at that moment is the wrong
// one to give back. The text to restore is the one present when the options step reports, whether
// it continues or cancels.
TEST_F(SendFrame, AStoredDraftSendsTheBodyTheOptionsStepLoaded) {
    // The drafts list hands over the public part; the options step loads
    // the body after the start-up checks.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "sent");
        CMessageRecord r;
        r.m_to = "bob@x.com";
        r.m_cc = "carol@x.com";
        r.m_from = "al@x.com";
        r.m_storedDraft = 1;
        CSendFrameRules rules(&r);
        SendFrameNotice notice;
        ASSERT_TRUE(rules.PrepareRecord(&notice));
        // These two lines play the part of the options step, which loads the draft and clears the
        // stored mark before OnOptionsDone is called.
        r.m_bodyText = "The figures.";
        r.m_storedDraft = 0;
        if (cancelled) {
            EXPECT_EQ(rules.OnOptionsDone(kSendStepCancelled, 0), SendFrameAction::EndCancel);
        } else {
            ASSERT_EQ(rules.OnOptionsDone(kSendStepContinue, 0), SendFrameAction::StartPass);
            EXPECT_EQ(r.m_bodyText, "To: bob@x.com\r\nCC: carol@x.com\r\n\r\nThe figures.");
            rules.OnEncryptDone(kPassFinished);
            // The second round starts from the loaded text again, so the body carries one header
            // as before.
            rules.OnOptionsDone(kSendStepContinue, 0);
            EXPECT_EQ(r.m_bodyText, "To: bob@x.com\r\nCC: carol@x.com\r\n\r\nThe figures.");
        }
        rules.Finish(cancelled);
        EXPECT_EQ(r.m_bodyText, "The figures.");
    }
}

// A refused start-up still needs Finish, which puts To and the body back and returns the cancel
// code even though it is called with false. The notice is filled only for the missing recipients;
// for the bad address the false return is the sole sign.
TEST_F(SendFrame, StartUpEndsWithoutRecipientsOrWithABadOneAndGivesTheRecordBack) {
    struct Case {
        const char* to;
        const char* cc;
        bool notice;
        const char* textPart;
    };
    const Case cases[] = {
        {"", "", true, "There are no recipients"},
        {"bob@x.com; not an address", "", false, nullptr},  // the record's own box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        CMessageRecord r;
        r.m_to = c.to;
        r.m_cc = c.cc;
        r.m_bodyText = "Body";
        // Set beforehand to show that m_selfCopy is cleared at the end, not put back to the value
        // it had.
        r.m_selfCopy = 1;
        CSendFrameRules rules(&r);
        SendFrameNotice notice;
        EXPECT_FALSE(rules.PrepareRecord(&notice));
        EXPECT_EQ(!notice.text.empty(), c.notice);
        if (c.textPart) {
            EXPECT_NE(notice.text.find(c.textPart), std::string::npos);
        }
        EXPECT_EQ(rules.Finish(false), kSendFrameCancel);
        EXPECT_EQ(r.m_to, c.to);
        EXPECT_EQ(r.m_bodyText, "Body");
        EXPECT_EQ(r.m_selfCopy, 0u);
    }
}

// A finished pass asks for SafeHandoff when recipients without a key exist and the SafeHandoff
// list is empty. Once that list has an entry the same report leads to the completion, which keeps
// the step from being offered again after its own pass.
TEST_F(SendFrame, EachReportLeadsWhereItShouldAndRestoresTheRecord) {
    struct Case {
        const char* name;
        uint32_t type;
        int unsignedCount;
        int handoffCount;
        SendFrameAction action;
    };
    const Case cases[] = {
        {"all sent", kPassFinished, 0, 0, SendFrameAction::ShowCompletion},
        {"some without a key", kPassFinished, 1, 0, SendFrameAction::ShowSafeHandoff},
        {"after the SafeHandoff pass", kPassFinished, 1, 1, SendFrameAction::ShowCompletion},
        {"aborted", kPassAborted, 0, 0, SendFrameAction::EndCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageRecord r;
        r.m_to = "bob@x.com";
        r.m_cc = "carol@x.com";
        r.m_from = "al@x.com";
        r.m_bodyText = "Body";
        CSendFrameRules rules(&r);
        SendFrameNotice notice;
        ASSERT_TRUE(rules.PrepareRecord(&notice));
        rules.OnOptionsDone(kSendStepContinue, kDeliveryCopyToSender);
        // The lists are filled between the options and the report, as OnEncryptDone chooses its
        // answer from their counts at the time of the call.
        for (int i = 0; i < c.unsignedCount; ++i)
            r.AddUnsignedRecipient("dave@x.com");
        for (int i = 0; i < c.handoffCount; ++i)
            r.AddSafeHandoffRecipient("dave@x.com", 86400, 0);
        EXPECT_EQ(rules.OnEncryptDone(c.type), c.action);
        // These checks stand before Finish on purpose: the report itself has already restored the
        // record.
        EXPECT_EQ(r.m_to, "bob@x.com");
        EXPECT_EQ(r.m_bodyText, "Body");
        EXPECT_EQ(r.m_selfCopy, 0u);
        EXPECT_EQ(rules.Finish(false), c.type == kPassAborted ? kSendFrameCancel : kSendFrameOk);
    }
    CMessageRecord r;
    CSendFrameRules rules(&r);
    // Cancelling the SafeHandoff step leads to the completion, whereas cancelling the options ends
    // the frame with cancel.
    EXPECT_EQ(rules.OnSafeHandoffDone(kSendStepContinue), SendFrameAction::StartPass);
    EXPECT_EQ(rules.OnSafeHandoffDone(kSendStepCancelled), SendFrameAction::ShowCompletion);
    EXPECT_EQ(rules.OnOptionsDone(kSendStepCancelled, 0), SendFrameAction::EndCancel);
    EXPECT_EQ(rules.Finish(false), kSendFrameCancel);
    // A new rules object has no cancelled step behind it, so the cancel code comes from the true
    // argument.
    CSendFrameRules ok(&r);
    EXPECT_EQ(ok.Finish(true), kSendFrameCancel) << "a failed recipient ends with IDCANCEL";
}

// Each PreparePass removes the package files of the pass before and writes new ones, and the
// destructor of the rules removes the last pair. Paths taken from a job are therefore good only
// until the next pass or the end of the rules object.
TEST_F(SendFrame, EachPassBuildsAFreshPackageAndTheLastOneIsWipedFirst) {
    Fill("bob@x.com", "", "al@x.com");
    std::string first, firstCopy;
    {
        // The inner block ends the life of the rules, so the checks after it see what the
        // destructor did.
        CSendFrameRules rules(&record);
        SendFrameNotice notice;
        ASSERT_TRUE(rules.PrepareRecord(&notice));
        rules.OnOptionsDone(kSendStepContinue, 0);
        CSendJob job;
        ASSERT_EQ(rules.PreparePass(&job, &notice), 0) << notice.text;
        // The paths are copied out because the next PreparePass fills the same job again.
        first = job.packagePath;
        firstCopy = job.packageCopyPath;
        ASSERT_TRUE(std::filesystem::exists(first));
        ASSERT_TRUE(std::filesystem::exists(firstCopy));
        EXPECT_EQ(std::filesystem::file_size(first), std::filesystem::file_size(firstCopy));
        EXPECT_EQ(job.record->GetAddressCount(), 1);
        EXPECT_EQ(job.handoverRecord, &record);
        ASSERT_EQ(rules.PreparePass(&job, &notice), 0);
        EXPECT_FALSE(std::filesystem::exists(first)) << "the first pass's package stays";
        EXPECT_FALSE(std::filesystem::exists(firstCopy));
        // Taken anew so that the checks after the block look at the second pair; the first is
        // already gone and would prove nothing.
        first = job.packagePath;
        firstCopy = job.packageCopyPath;
    }
    EXPECT_FALSE(std::filesystem::exists(first)) << "the frame's end leaves the package";
    EXPECT_FALSE(std::filesystem::exists(firstCopy));
}

// Ending without a draft is a success with nothing to save. The other two kinds need a document
// behind the record, and a negative result is the failure.
TEST_F(SendFrame, AFailedDraftSaveIsReported) {
    Fill("bob@x.com", "", "al@x.com");
    CSendFrameRules rules(&record);
    SendFrameNotice notice;
    ASSERT_TRUE(rules.PrepareRecord(&notice));
    EXPECT_EQ(rules.SaveDraft(kCompleteNoDraft), 0);
    // No drafts store behind this record: the save fails and says so.
    EXPECT_LT(rules.SaveDraft(kCompleteEncryptedDraft), 0);
    EXPECT_LT(rules.SaveDraft(kCompleteUnencryptedDraft), 0);
}

}  // namespace
}  // namespace vantrel
