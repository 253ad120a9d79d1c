// The order of start-up and shut-down against the failure table, with
// probes that record every step; the version text rule; the stored
// placement rules; the recent-file list; the copy of a handed-over file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app/shell/rules/HandedFile.h"
#include "app/shell/rules/RecentFileList.h"
#include "app/shell/rules/StartupPlan.h"
#include "app/shell/rules/TerminateHandler.h"
#include "app/shell/rules/WindowPlacement.h"
#include "foundation/files/TempFiles.h"
#include "platform/FileIo.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Answers each start-up question from its public fields and logs each call in order. The defaults
// describe a start that succeeds, so a test changes only the answer it is about. A leading tilde
// marks clean-up steps, except close-book, which occurs in a failed start as well as in a
// shut-down.
class RecordingHost : public IStartupHost {
public:
    bool primary = true;
    bool listens = true;
    int identities = 1;
    bool addressBookOpens = true;
    bool windowMade = true;
    // Empty means that no such folder was found.
    std::string unsafeFolder;
    std::vector<std::string> calls;

    // The comma operator logs the call first and then gives the prepared answer.
    std::string FindUnsafeFolder() override { return Log("folders"), unsafeFolder; }
    void ReportUnsafeFolder(const std::string& folder) override { Log("unsafe " + folder); }

    bool ClaimSingleInstance() override { return Log("claim"), primary; }
    void HandOverToFirstInstance(const std::string& file) override { Log("hand-over " + file); }
    bool ListenForHandOvers() override { return Log("listen"), listens; }
    void LoadTheme() override { Log("theme"); }
    void ShowSplash(const std::string& text) override { Log("splash " + text); }
    void HideSplash() override { Log("hide-splash"); }
    void LoadRecentFiles() override { Log("recent"); }
    void InstallTerminateHandler() override { Log("terminate-handler"); }
    int CountUsableIdentities() override { return Log("identities"), identities; }
    void RunNoSignatureDialog() override { Log("no-signature"); }
    // The path is set even when opening fails, because the error report needs it: the failing case
    // expects bad-book /book.wab.
    bool OpenAddressBook(std::string& path) override {
        path = "/book.wab";
        return Log("address-book"), addressBookOpens;
    }
    void ReportAddressBookError(const std::string& path) override { Log("bad-book " + path); }
    void CloseAddressBook() override { Log("close-book"); }
    bool CreateMainWindow(const std::string&) override { return Log("window"), windowMade; }
    void ShowMainWindow() override { Log("show"); }
    void StartCryptoLibrary() override { Log("crypto"); }
    void OpenMessage(const std::string& file) override { Log("open " + file); }
    void OpenPendingMessage() override { Log("pending"); }
    void ReleaseTheme() override { Log("~theme"); }
    void WipeRecordedTempFiles() override { Log("~temp-files"); }
    void StopCryptoLibrary() override { Log("~crypto"); }
    void WipeTempFolder() override { Log("~temp-folder"); }
    void RestoreTerminateHandler() override { Log("~terminate-handler"); }
    void ReleaseSingleInstance() override { Log("~instance"); }

private:
    void Log(std::string call) { calls.push_back(std::move(call)); }
};

using Calls = std::vector<std::string>;
// The steps shared by each start that gets past the instance claim and the listening socket. The V
// after splash is the version text the test passes in. It must stay above kCases, whose entries
// copy it during initialisation.
const Calls kPrelude = {"folders",           "claim",     "listen", "theme", "splash V", "recent",
                        "terminate-handler", "identities"};

// Takes the first list by value, so kPrelude itself stays unchanged.
Calls Join(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the failure table: the host's answers and the file argument, then the expected
// outcome and the calls of each phase.
struct StartupCase {
    const char* name;
    bool primary, listens;
    int identities;
    bool bookOpens, windowMade;
    const char* file;
    StartupOutcome outcome;
    Calls startup;
    Calls shutdown;
};

// The rows go further into the start one by one, and each shut-down undoes only what was reached.
// ~crypto appears only after crypto has run, and ~terminate-handler only after the handler was
// installed. When the address book fails, the start closes it itself, so the shut-down does not. A
// second instance leaves the temporary folder unwiped. With a file, the splash is hidden before
// the message opens and again at the end, so HideSplash must bear a second call.
const StartupCase kCases[] = {
    {"another instance runs",
     false,
     true,
     1,
     true,
     true,
     "/m.qel",
     StartupOutcome::SecondInstance,
     {"folders", "claim", "hand-over /m.qel"},
     {"~theme", "~temp-files", "~instance"}},
    {"socket cannot be made",
     true,
     false,
     1,
     true,
     true,
     "",
     StartupOutcome::ChannelFailed,
     {"folders", "claim", "listen"},
     {"~theme", "~temp-files", "~temp-folder", "~instance"}},
    {"no usable identity",
     true,
     true,
     0,
     true,
     true,
     "",
     StartupOutcome::NoIdentity,
     Join(kPrelude, {"hide-splash", "no-signature"}),
     {"~theme", "~temp-files", "~temp-folder", "~terminate-handler", "~instance"}},
    {"address book does not open",
     true,
     true,
     2,
     false,
     true,
     "",
     StartupOutcome::AddressBookFailed,
     Join(kPrelude, {"address-book", "bad-book /book.wab", "hide-splash", "close-book"}),
     {"~theme", "~temp-files", "~temp-folder", "~terminate-handler", "~instance"}},
    {"window cannot be made",
     true,
     true,
     1,
     true,
     false,
     "",
     StartupOutcome::MainWindowFailed,
     Join(kPrelude, {"address-book", "window", "hide-splash"}),
     {"~theme", "~temp-files", "close-book", "~temp-folder", "~terminate-handler", "~instance"}},
    {"running without a file",
     true,
     true,
     1,
     true,
     true,
     "",
     StartupOutcome::Running,
     Join(kPrelude, {"address-book", "window", "show", "crypto", "pending", "hide-splash"}),
     {"~theme", "~temp-files", "close-book", "~crypto", "~temp-folder", "~terminate-handler",
      "~instance"}},
    {"running with a file",
     true,
     true,
     1,
     true,
     true,
     "/m.qel",
     StartupOutcome::Running,
     Join(kPrelude, {"address-book", "window", "show", "crypto", "hide-splash", "open /m.qel",
                     "pending", "hide-splash"}),
     {"~theme", "~temp-files", "close-book", "~crypto", "~temp-folder", "~terminate-handler",
      "~instance"}},
};

}  // namespace

TEST(StartupPlan, FollowsTheFailureTable) {
    for (const StartupCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.primary = c.primary;
        host.listens = c.listens;
        host.identities = c.identities;
        host.addressBookOpens = c.bookOpens;
        host.windowMade = c.windowMade;
        // RunStartup notes in state how far it came, and RunShutdown works from the same object.
        StartupState state;
        EXPECT_EQ(RunStartup(host, c.file, "V", state), c.outcome);
        EXPECT_EQ(host.calls, c.startup);
        // Cleared so that the shut-down calls are compared on their own.
        host.calls.clear();
        RunShutdown(host, state);
        EXPECT_EQ(host.calls, c.shutdown);
    }
}

// A folder of ours that someone else can change stops the start before
// anything is read from it or written into it, the instance lock included.
TEST(StartupPlan, AFolderOthersCanChangeStopsTheStartBeforeAnythingIsTouched) {
    RecordingHost host;
    // All other answers keep their successful defaults, so the folder alone stops the start, and
    // the file is neither handed over nor opened.
    host.unsafeFolder = "/home/u/.config/vantrel";
    StartupState state;
    EXPECT_EQ(RunStartup(host, "/m.qel", "V", state), StartupOutcome::UnsafeFolder);
    EXPECT_EQ(host.calls, (Calls{"folders", "unsafe /home/u/.config/vantrel"}));
    host.calls.clear();
    RunShutdown(host, state);
    // ~instance is called although no claim was made, so ReleaseSingleInstance must accept that.
    // The temporary folder is not wiped.
    EXPECT_EQ(host.calls, (Calls{"~theme", "~temp-files", "~instance"}));
}

TEST(StartupPlan, VersionTextLeavesOutTheMinorPart) {
    // Each argument packs two 16-bit parts: the first holds 1 and 2, the second 3 and 4. The low
    // part of the first, 2, is the one left out, which gives 1.3.4.
    EXPECT_EQ(FormatVersionText(1u << 16 | 2, 3u << 16 | 4), "Vantrel Version 1.3.4");
    EXPECT_EQ(FormatVersionText(0, 0), "Vantrel Version 0.0.0");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // without fixing the numbers.
    EXPECT_EQ(ProgramVersionText().rfind("Vantrel Version ", 0), 0u);
}

namespace {

// Takes a size but stores edges: 100, 100, 800, 600 becomes right 900 and bottom 700. The length
// and show command keep their defaults.
WindowPlacement Stored(int left, int top, int width, int height) {
    WindowPlacement p;
    p.normal = Rect{left, top, left + width, top + height};
    return p;
}

}  // namespace

// The rows turn on how much of the window is still on a screen 1024 wide. A left edge at 1019
// leaves 5 pixels and is refused, while 1004 leaves 20 and passes. At -2000 the right edge is
// -1200, and at -700 the bottom is -100, so both windows lie wholly outside.
TEST(WindowPlacementRules, PlacementMustLieOnTheScreen) {
    const Rect screen{0, 0, 1024, 768};
    const MinimumSize minimum{640, 480};
    struct {
        const char* name;
        WindowPlacement placement;
        bool usable;
    } cases[] = {
        {"on screen", Stored(100, 100, 800, 600), true},
        {"left edge 5 short of the right edge", Stored(1024 - 5, 100, 800, 600), false},
        {"left edge 20 short of the right edge", Stored(1024 - 20, 100, 800, 600), true},
        {"far left, off screen", Stored(-2000, 100, 800, 600), false},
        {"above the screen", Stored(100, -700, 800, 600), false},
        {"on a screen that is gone", Stored(3000, 2000, 800, 600), false},
    };
    // The reference is not const because IsPlacementUsable may enlarge the placement it is given.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlacementUsable(c.placement, screen, minimum), c.usable);
    }
    WindowPlacement wrongLength = Stored(100, 100, 800, 600);
    // The rectangle is the one that passed above, so the wrong length alone causes the refusal.
    wrongLength.length = 0;
    EXPECT_FALSE(IsPlacementUsable(wrongLength, screen, minimum));
}

TEST(WindowPlacementRules, SmallPlacementGrowsToTheMinimum) {
    WindowPlacement p = Stored(10, 20, 100, 50);
    // The check also does the enlarging. Left and top stay put, and the far edges move to 10 + 640
    // = 650 and 20 + 480 = 500.
    ASSERT_TRUE(IsPlacementUsable(p, Rect{0, 0, 1024, 768}, MinimumSize{640, 480}));
    EXPECT_EQ(p.normal, (Rect{10, 20, 650, 500}));
}

TEST(WindowPlacementRules, MinimumSizeFollowsTheScreen) {
    EXPECT_EQ(MainFrameMinimumSize(1024, 768, 1).width, 640);
    EXPECT_EQ(MainFrameMinimumSize(1024, 768, 1).height, 480);
    // A screen smaller than 640 by 480 lowers the minimum: the width becomes the full 600, and the
    // height 399, one less than the screen's 400.
    EXPECT_EQ(MainFrameMinimumSize(600, 400, 1).width, 600);
    EXPECT_EQ(MainFrameMinimumSize(600, 400, 1).height, 399);
}

TEST(WindowPlacementRules, RecordRoundTripsThroughTheSetting) {
    // The negative left edge shows that signed coordinates survive being stored.
    WindowPlacement p = Stored(-5, 7, 900, 650);
    p.showCmd = kShowMaximized;
    WriteStoredPlacement(p);
    WindowPlacement back;
    ASSERT_TRUE(ReadStoredPlacement(back));
    EXPECT_EQ(back.length, kWindowPlacementSize);
    EXPECT_EQ(back.showCmd, kShowMaximized);
    EXPECT_EQ(back.normal, p.normal);
}

TEST(RecentFiles, KeepsFourNewestFirstAcrossRuns) {
    CRecentFileList list;
    // After /e the list is /e, /d, /c, /b, because the fifth entry pushed out /a. Adding /c again
    // moves it to the front instead of listing it twice.
    for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/c"}) {
        list.Add(f);
    }
    EXPECT_EQ(list.Files(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
    list.WriteList();
    // A new object holds nothing of the first, so its entries can come only from the stored list.
    CRecentFileList again;
    again.ReadList();
    EXPECT_EQ(again.Files(), list.Files());
    again.Remove("/e");
    // The removal reaches the next run only through this write. Three entries remain, as an entry
    // pushed out earlier does not come back.
    again.WriteList();
    CRecentFileList third;
    third.ReadList();
    EXPECT_EQ(third.Files(), (std::vector<std::string>{"/c", "/d", "/b"}));
}

TEST(HandedFileCopy, StreamsTheWholeFileIntoAPrivateCopy) {
    const auto source = test::TestRoot() / "handed.qel";
    // Three full blocks and 123 bytes more make the copy loop run several times and end on a
    // partial block.
    std::vector<uint8_t> bytes(3 * kHandedFileBlock + 123);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    test::WriteFileBytes(source, bytes);
    std::string copy;
    ASSERT_EQ(CopyHandedFile(source.string(), copy), 0);
    EXPECT_NE(copy, source.string());
    EXPECT_EQ(test::ReadFileBytes(copy), bytes);
    // Handing a file over must leave the original as it was.
    EXPECT_EQ(test::ReadFileBytes(source), bytes);
    std::string folder;
    ASSERT_EQ(GetTempFolder(folder), 0);
    // A match at position 0 means that the copy's path begins with the temporary folder.
    EXPECT_EQ(copy.rfind(folder, 0), 0u);
    // Recorded for wiping at exit.
    EXPECT_EQ(WipeRegisteredTempFiles(), 0);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST(HandedFileCopy, MissingFileOrFolderOrLinkIsRefused) {
    std::string copy;
    EXPECT_EQ(CopyHandedFile((test::TestRoot() / "gone.qel").string(), copy), E_FAIL);
    // On failure the output stays empty, so a caller cannot take it for a usable path.
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(CopyHandedFile(test::TestRoot().string(), copy), E_FAIL);
    const auto target = test::TestRoot() / "real.qel";
    test::WriteFileBytes(target, {1, 2, 3});
    const auto link = test::TestRoot() / "link.qel";
    // The link points to an ordinary readable file, so the refusal is due to the link itself.
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(CopyHandedFile(link.string(), copy), E_FAIL);
}

// A FIFO (or a device) handed over is refused at once: opening it to read
// would wait for a writer and hang the window.
TEST(HandedFileCopy, AFifoIsRefusedWithoutWaiting) {
    const auto fifo = test::TestRoot() / "handed.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero opens at once but has no end, so a copy that did not refuse it would never finish.
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // The copy runs on its own thread, so the test can stop waiting for it after ten seconds.
        // The path is captured by value for that thread.
        auto copied = std::async(std::launch::async, [path] {
            std::string copy;
            return CopyHandedFile(path, copy);
        });
        if (copied.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Let the blocked open go, so the test ends.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Records the failure without returning, so the steps that release the waiting thread
            // still run.
            ADD_FAILURE() << "the copy waited on the FIFO";
            copied.wait();
            ::close(writer);
            continue;
        }
        EXPECT_EQ(copied.get(), E_FAIL);
    }
}

TEST(TerminateHandler, UncaughtFaultWritesToStderrAndExitsWithOne) {
    // EXPECT_EXIT runs the block in a child process, so neither the handler nor the exit touches
    // the test program. It checks both the exit code and the text on stderr.
    EXPECT_EXIT(
        {
            InstallTerminateHandler();
            std::terminate();
        },
        testing::ExitedWithCode(1), "Unhandled exception");
    // A segmentation fault must end the same way, with exit code 1 and the message, and not as a
    // death by signal.
    EXPECT_EXIT(
        {
            InstallTerminateHandler();
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "Unhandled exception");
}

// An uncaught exception leaves no plaintext behind: the recorded temporary
// files are wiped before the process ends.
TEST(TerminateHandler, AnUncaughtExceptionWipesTheRecordedTemporaryFiles) {
    std::string folder, path;
    platform::UniqueFd file;
    ASSERT_EQ(CreateTempFile(folder, path, file), 0);
    ASSERT_TRUE(platform::WriteExact(file.get(), "plaintext", 9));
    // Closed before the child process starts, so that no descriptor to the file stays open while
    // the child wipes it.
    file.reset();
    EXPECT_EXIT(
        {
            InstallTerminateHandler();
            std::terminate();
        },
        testing::ExitedWithCode(1), "Unhandled exception");
    // The wipe happens in the child process, and the parent can check it because both see the same
    // file on disk.
    EXPECT_FALSE(std::filesystem::exists(path));
}
