// The document's busy protocol: requests that arrive while it is busy wait,
// the latest one wins, nested holds count, and nothing is opened with an
// empty path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/document/DocumentBusyGuard.h"
#include "app/document/QelEmailDoc.h"

namespace vantrel {
namespace {

// Records what the document asked of the wizard; answers "cancelled".
class ScriptedWizard : public OpenWizardPort {
public:
    // An empty chosen path plays a user who cancels the file step.
    bool ChooseMessageFile(NoticeOwner, std::string* path) override {
        chooser++;
        *path = chosen;
        return !chosen.empty();
    }
    // Notes the path before anything else, so opened keeps the order in which opens began, even
    // when during asks for more. The answer is false each time, so no test here gets as far as a
    // loaded message.
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer*) override {
        opened.push_back(path);
        if (during) {
            // Taken out and cleared before it is called, so it runs for one open only. An open
            // that follows from its requests would otherwise run it again and never come to an
            // end.
            auto run = std::move(during);
            during = nullptr;
            run();
        }
        return false;
    }
    int chooser = 0;
    std::string chosen;
    std::vector<std::string> opened;
    std::function<void()> during;
};

class BusyProtocol : public testing::Test {
protected:
    void SetUp() override { doc.SetOpenWizardPort(&wizard); }
    QelEmailDoc doc;
    ScriptedWizard wizard;
};

// A new document is busy from construction until OpenPendingMessage is called. Until then
// OpenMessage answers 0 for a request it has merely kept, so 0 does not mean that anything was
// opened.
TEST_F(BusyProtocol, RequestsDuringStartUpWaitAndOnlyTheLastRuns) {
    EXPECT_TRUE(doc.IsBusy());
    EXPECT_EQ(doc.OpenMessage(nullptr, "first.qel"), 0);
    EXPECT_EQ(doc.OpenMessage(nullptr, "second.qel"), 0);
    EXPECT_TRUE(wizard.opened.empty());
    doc.OpenPendingMessage();  // start-up ends
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{"second.qel"}));
    EXPECT_FALSE(doc.IsBusy());
    EXPECT_FALSE(doc.HasPendingRequest());
}

// Ending the inner guard must not release the document while the outer one holds it. The request
// made inside both is opened only when the outer guard goes out of scope.
TEST_F(BusyProtocol, AnInnerGuardDoesNotEndTheOuterCommand) {
    // Ends the start-up hold, which would otherwise keep the document busy after both guards are
    // gone.
    doc.OpenPendingMessage();
    {
        CDocumentBusyGuard outer(&doc);
        {
            CDocumentBusyGuard inner(&doc);
            doc.OpenMessage(nullptr, "handed-over.qel");
        }
        EXPECT_TRUE(doc.IsBusy());
        EXPECT_TRUE(wizard.opened.empty());
    }
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{"handed-over.qel"}));
}

// Requests made from inside a running open are kept, and b.qel replaces a.qel. The kept one runs
// after the first open has returned, but before the outer OpenMessage does.
TEST_F(BusyProtocol, TwoHandOversDuringAnOpenOpenOnlyTheSecondAfterIt) {
    doc.OpenPendingMessage();
    wizard.during = [&] {
        EXPECT_TRUE(doc.IsBusy());
        doc.OpenMessage(nullptr, "a.qel");
        doc.OpenMessage(nullptr, "b.qel");
    };
    // The wizard's cancelled answer still gives 0 here; only cancelling the file step, tested
    // below, gives E_UNEXPECTED.
    EXPECT_EQ(doc.OpenMessage(nullptr, "running.qel"), 0);
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{"running.qel", "b.qel"}));
    EXPECT_FALSE(doc.IsBusy());
}

TEST_F(BusyProtocol, AViewCommandRunBusyKeepsAHandOverUntilItEnds) {
    doc.OpenPendingMessage();
    QelEmailDoc& shell = doc;
    // RunBusy holds the document just as a guard does, and the kept request has been opened by the
    // time it returns.
    shell.RunBusy([&] {
        doc.OpenMessage(nullptr, "handed-over.qel");
        EXPECT_TRUE(shell.HasPendingOpenRequest());
        EXPECT_TRUE(wizard.opened.empty());
    });
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{"handed-over.qel"}));
    EXPECT_FALSE(shell.HasPendingOpenRequest());
}

TEST_F(BusyProtocol, AKeptRequestWithoutAPathAsksForTheFile) {
    doc.OpenMessage(nullptr, nullptr);
    // Set only after the request was made: the chooser is asked when the kept request runs, not
    // when it arrives.
    wizard.chosen = "picked.qel";
    doc.OpenPendingMessage();
    EXPECT_EQ(wizard.chooser, 1);
    EXPECT_EQ(wizard.opened, (std::vector<std::string>{"picked.qel"}));
}

TEST_F(BusyProtocol, CancellingTheFileStepIsUnexpectedAndChangesNothing) {
    doc.OpenPendingMessage();
    // A marker in the current record; it would be lost if the document were cleared before a file
    // had been chosen.
    doc.CurrentRecord().m_publicSubject = "kept";
    EXPECT_EQ(doc.OpenMessage(nullptr, nullptr), E_UNEXPECTED);
    EXPECT_TRUE(wizard.opened.empty());
    EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "kept");
    EXPECT_FALSE(doc.IsBusy());
}

}  // namespace
}  // namespace vantrel
