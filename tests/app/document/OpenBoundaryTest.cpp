// The open's boundary: a file that is not a regular file is refused before
// anything reads it, and whatever fails inside an open (memory running out
// included) ends in a result and a message, with no plaintext left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/document/QelEmailDoc.h"
#include "foundation/files/TempFiles.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A wizard that decrypts into a temporary file, then runs `fault`.
class FaultingWizard : public OpenWizardPort {
public:
    bool ChooseMessageFile(NoticeOwner, std::string*) override { return false; }
    bool RunOpenWizard(NoticeOwner, const std::string& path, OpenWizardAnswer* answer) override {
        opened.push_back(path);
        EXPECT_EQ(MakeTempFileName(answer->decryptedFile), 0);
        test::WriteFileBytes(answer->decryptedFile, {'p', 'l', 'a', 'i', 'n'});
        decrypted = answer->decryptedFile;
        answer->ownAddress = "bob@example.org";
        answer->kind = kind;
        if (fault) {
            fault();
        }
        return true;
    }
    std::vector<std::string> opened;
    std::string decrypted;
    int kind = 0;
    std::function<void()> fault;
};

class OpenBoundary : public testing::Test {
protected:
    void SetUp() override {
        doc.SetOpenWizardPort(&wizard);
        doc.OpenPendingMessage();
        message = (test::TestRoot() / "message.qel").string();
        test::WriteFileBytes(message, {'q', 'e', 'l'});
    }
    // Installed for the life of the test.
    vantrel::test::ScriptedNotifier boxes;
    FaultingWizard wizard;
    QelEmailDoc doc;
    std::string message;
};

TEST_F(OpenBoundary, AFifoOrADeviceIsRefusedBeforeAnythingReadsIt) {
    const fs::path fifo = test::TestRoot() / "message.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {fifo.string(), std::string("/dev/zero"), test::TestRoot().string()}) {
        SCOPED_TRACE(path);
        boxes.texts.clear();
        auto opened =
            std::async(std::launch::async, [&] { return doc.OpenMessage(nullptr, path.c_str()); });
        ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(opened.get(), E_FAIL);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("This is not a valid Vantrel file."), std::string::npos);
    }
    EXPECT_TRUE(wizard.opened.empty());
    // A regular file goes to the wizard as before.
    EXPECT_EQ(doc.OpenMessage(nullptr, message.c_str()), E_FAIL);
    EXPECT_EQ(wizard.opened, std::vector<std::string>{message});
}

TEST_F(OpenBoundary, AFaultInsideAnOpenEndsWithAResultAndNoPlaintext) {
    struct Row {
        const char* what;
        bool inWizard;  // else in the open flow, once the decrypted file is in use
        std::function<void()> fault;
        Result result;
    } const rows[] = {
        {"memory runs out in the wizard", true, [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"an exception in the wizard", true, [] { throw std::runtime_error("x"); }, E_FAIL},
        {"memory runs out in the open", false, [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"anything thrown in the open", false, [] { throw 7; }, E_FAIL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        boxes.texts.clear();
        doc.CurrentRecord().m_publicSubject = "previous";
        wizard.fault = row.inWizard ? row.fault : nullptr;
        boxes.fault = row.inWizard ? nullptr : row.fault;
        EXPECT_EQ(doc.OpenMessage(nullptr, message.c_str()), row.result);
        EXPECT_FALSE(fs::exists(wizard.decrypted));
        EXPECT_EQ(doc.CurrentRecord().m_publicSubject, "previous");
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("Nothing of it was kept."), std::string::npos);
        EXPECT_FALSE(doc.IsBusy());
    }
}

}  // namespace
}  // namespace vantrel
