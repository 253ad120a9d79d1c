// The document's draft operations: the save-as-draft wizard through its port,
// the save-modified question with the save passing and failing, replacing the
// current record, and the drafts list handed over by the views (hint 512).
#include <gtest/gtest.h>

#include <filesystem>

#include "app/document/QelEmailDoc.h"
#include "foundation/settings/SettingsStore.h"
#include "tests/app/drafts/DraftsTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

class ScriptedWizard final : public SaveDraftWizardPort {
public:
    int RunSaveDraftWizard(NoticeOwner, const std::string& sender, bool* saveAsNew) override {
        // Kept so that a test can tell both which sender was passed and how often the wizard ran.
        senders.push_back(sender);
        *saveAsNew = asNew;
        return answer;
    }
    int answer = kSaveDraftPlain;
    bool asNew = true;
    std::vector<std::string> senders;
};

// The drafts view: answers hint 512 with its rows and keeps new drafts.
class DraftsView final : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override {
        // Recorded before it is handled, so the order of the hints can be checked even for those
        // this view does nothing with.
        hints.push_back(hint);
        if (hint == kHintDraftList)
            static_cast<DraftListRequest*>(object)->list = &rows;
        if (hint == kHintDraftStored) {
            rows.InsertItem(std::move(*static_cast<std::unique_ptr<CMessageRecord>*>(object)));
        }
    }
    std::vector<int> hints;
    CDraftRowList rows;
};

class DocumentDraftsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(test::MakeDraftIdentity().empty());
        MakeDocument();
    }
    void MakeDocument() {
        // The old document goes first, before the folder with its drafts file is removed.
        document.reset();
        view.hints.clear();
        while (view.rows.GetItemCount() > 0)
            view.rows.DeleteItem(0);
        // With the folder gone the new document starts from an empty store, so its first draft
        // gets id 1 again.
        std::filesystem::remove_all(std::filesystem::path(DraftsFolder()));
        document = std::make_unique<QelEmailDoc>();
        ASSERT_TRUE(document->Drafts().IsOpen());
        document->SetViewHub(&view);
        document->SetSaveDraftWizardPort(&wizard);
        // The current record gets a copy, so the prepared record may end with this function.
        auto record = test::MakeDraftRecord({100});
        document->CurrentRecord().CopyFrom(*record);
    }
    std::string DraftsPath() const { return document->Drafts().Path(); }
    static std::string DraftsFolder() {
        std::string folder;
        GetDraftsFolder(folder);
        return folder;
    }

    // Members are destroyed in reverse order, so the document goes before the view and the wizard
    // it holds pointers to.
    test::RecordingNotifier notifier;
    DraftsView view;
    ScriptedWizard wizard;
    std::unique_ptr<QelEmailDoc> document;
};

TEST_F(DocumentDraftsTest, SaveAsDraftRunsTheWizardForTheRecordsSender) {
    wizard.answer = kSaveDraftEncrypted;
    // The record has no stored draft yet, so it is stored as a new one even though the wizard does
    // not ask for that.
    wizard.asNew = false;
    document->SetModifiedFlag();
    ASSERT_EQ(document->SaveAsDraft(), S_OK);
    EXPECT_EQ(wizard.senders, std::vector<std::string>{test::kDraftAddress});
    // The views must put their fields into the record before anything is saved; a later hint would
    // leave the last edits out of the draft.
    EXPECT_EQ(view.hints.front(), kHintStoreFields);
    EXPECT_FALSE(document->IsModified());
    ASSERT_EQ(view.rows.GetItemCount(), 1);
    EXPECT_TRUE(view.rows.Record(0)->IsEncryptedDraft());
    EXPECT_EQ(view.rows.Record(0)->GetDocument(), document.get());
    // The id comes back into the current record, and this is what lets the next save find the same
    // draft.
    EXPECT_EQ(document->CurrentRecord().m_draftId, "1");

    // Saved again without the new-draft choice: the same draft is replaced.
    wizard.answer = kSaveDraftPlain;
    ASSERT_EQ(document->SaveAsDraft(), S_OK);
    EXPECT_EQ(view.hints.back(), kHintDraftReplaced);
    EXPECT_EQ(view.rows.GetItemCount(), 1);
    EXPECT_FALSE(view.rows.Record(0)->IsEncryptedDraft());

    wizard.answer = kSaveDraftCancelled;
    // The file is compared as a whole, so a cancelled wizard may not even rewrite it with equal
    // content.
    const auto before = test::ReadFileBytes(DraftsPath());
    EXPECT_EQ(document->SaveAsDraft(), 1);
    EXPECT_EQ(test::ReadFileBytes(DraftsPath()), before);

    // A record's hooks reach the document.
    CMessageRecord& row = *view.rows.Record(0);
    ASSERT_EQ(row.LoadDraft(), S_OK);
    EXPECT_EQ(row.m_bodyText, document->CurrentRecord().m_bodyText);
    // This also takes the row out of the list, so the reference is not used after the call.
    row.DeleteDraft();
    EXPECT_EQ(view.rows.GetItemCount(), 0);
}

// A record on its own (not the document's, not a row of the list) cannot
// touch the drafts file; once it belongs to the document its save lands in
// the file and the list, encrypted as asked.
TEST_F(DocumentDraftsTest, ARecordReachesTheDraftsOnlyThroughTheDocument) {
    std::unique_ptr<CMessageRecord> record = test::MakeDraftRecord({10});
    record->SetDocument(nullptr);
    const auto before = test::ReadFileBytes(DraftsPath());
    // Without a document both calls report E_FAIL. DeleteDraft returns nothing, so its lack of
    // effect is seen from the file and the list.
    EXPECT_EQ(record->SaveDraft(true), E_FAIL);
    EXPECT_EQ(record->LoadDraft(), E_FAIL);
    record->DeleteDraft();
    EXPECT_EQ(test::ReadFileBytes(DraftsPath()), before);
    EXPECT_EQ(view.rows.GetItemCount(), 0);

    record->SetDocument(document.get());
    ASSERT_EQ(record->SaveDraft(true), S_OK);
    EXPECT_NE(test::ReadFileBytes(DraftsPath()), before);
    ASSERT_EQ(view.rows.GetItemCount(), 1);
    EXPECT_TRUE(view.rows.Record(0)->IsEncryptedDraft());
}

// Yes / No / Cancel, with the save passing and failing.
TEST_F(DocumentDraftsTest, SaveModifiedAnswers) {
    // The result tells the caller whether it may go on. It is true after a passed save or a No,
    // and false when the save fails, the wizard is cancelled or the question is cancelled; in
    // those three cases the document stays modified.
    struct Row {
        const char* name;
        unsigned answer;
        int wizardAnswer;
        bool saveFails;
        bool result;
        bool modifiedAfter;
        size_t draftsAfter;
        size_t boxes;
    };
    const std::vector<Row> rows = {
        {"Yes, the save passes", kNoticeYes, kSaveDraftPlain, false, true, false, 1, 1},
        {"Yes, the save fails", kNoticeYes, kSaveDraftPlain, true, false, true, 0, 2},
        {"Yes, the wizard cancelled", kNoticeYes, kSaveDraftCancelled, false, false, true, 0, 1},
        {"No", kNoticeNo, kSaveDraftPlain, false, true, false, 0, 1},
        {"Cancel", 0x1000, kSaveDraftPlain, false, false, true, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MakeDocument();
        notifier.shown.clear();
        notifier.answers = {row.answer};
        wizard.answer = row.wizardAnswer;
        // The fault makes the write stop early, which adds the "Draft Not Saved" box to the
        // question and brings the count to 2.
        if (row.saveFails)
            document->Drafts().File()->InjectWriteFault(10);
        document->SetModifiedFlag();
        EXPECT_EQ(document->SaveModified(), row.result);
        EXPECT_EQ(document->IsModified(), row.modifiedAfter);
        CDraftRowList list;
        // Asked from the document into a separate list, so the count does not rest on what the
        // view was told.
        EXPECT_EQ(static_cast<size_t>(document->FillDraftList(&list)), row.draftsAfter);
        ASSERT_EQ(notifier.shown.size(), row.boxes);
        EXPECT_EQ(notifier.shown[0].caption, "Save As Draft");
        EXPECT_EQ(notifier.shown[0].text, "Do you want to save your current message as a draft?");
        EXPECT_EQ(notifier.shown[0].buttons, kNoticeYes | kNoticeNo | 0x1000u);
        if (row.boxes > 1) {
            EXPECT_NE(notifier.shown[1].text.find("Draft Not Saved"), std::string::npos);
        }
        document->Drafts().File()->InjectWriteFault(std::nullopt);
    }
    MakeDocument();
    // Not modified: nothing is asked.
    notifier.shown.clear();
    // MakeDocument has just built an unmodified document, so the call must return true without a
    // box.
    EXPECT_TRUE(document->SaveModified());
    EXPECT_TRUE(notifier.shown.empty());
}

TEST_F(DocumentDraftsTest, ReplaceCurrentRecordAsksFirstWhenModified) {
    CMessageRecord other;
    other.m_publicSubject = "the other message";
    document->SetModifiedFlag();
    notifier.answers = {0x1000};
    EXPECT_FALSE(document->ReplaceCurrentRecord(&other));
    EXPECT_EQ(document->CurrentRecord().m_publicSubject, "Quarterly figures");
    // No drops the changes and lets the replacement go on; the cancelled try before it left the
    // record as it was.
    notifier.answers = {kNoticeNo};
    EXPECT_TRUE(document->ReplaceCurrentRecord(&other));
    EXPECT_EQ(document->CurrentRecord().m_publicSubject, "the other message");
    notifier.shown.clear();
    // The replacement above left the document unmodified, so the same call now asks nothing.
    EXPECT_TRUE(document->ReplaceCurrentRecord(&other));
    EXPECT_TRUE(notifier.shown.empty());
}

}  // namespace
}  // namespace vantrel
