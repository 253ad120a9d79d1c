// The toolkit's rules apart from its windows: the progress percentage, the
// remembered dialog size, the wizard's step states and measures, and the file
// dialogs' acceptance logic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/filedialog/rules/FileChoice.h"
#include "foundation/ui/progress/rules/ProgressPercent.h"
#include "foundation/ui/resize/rules/ResizeState.h"
#include "foundation/ui/wizard/rules/StepGeometry.h"
#include "foundation/ui/wizard/rules/WizardController.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;
namespace fs = std::filesystem;

// --- Progress ---------------------------------------------------------------

TEST(ProgressPercent, ShownPercentFollowsTheRule) {
    // The expected values follow one calculation: negative inputs become 0, position * 100 / upper
    // is truncated, one is added and the sum is capped at 100. So 1 of 3 gives 33 + 1 = 34, and 99
    // of 100 gives 99 + 1 = 100. An upper limit of 0 must be caught before the division and shows
    // 1. In the last row position * 100 no longer fits a 32-bit int, so the product needs a wider
    // type.
    struct Case {
        int position, upper, shown;
    } cases[] = {
        {0, 100, 1},      // never empty
        {50, 100, 51},    // truncated, plus one
        {99, 100, 100},   // capped
        {100, 100, 100},  //
        {250, 100, 100},  // stepping past the limit keeps 100
        {1, 3, 34},       // 33.33 truncates to 33
        {5, 0, 1},        // an upper limit of 0
        {-20, 100, 1},    // a negative position is clamped
        {7, -5, 1},       // so is a negative upper limit
        {2000000000, 1, 100},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so the streamed pair is what tells which
        // row failed.
        EXPECT_EQ(ProgressShownPercent(c.position, c.upper), c.shown)
            << c.position << " of " << c.upper;
    }
}

TEST(ProgressPercent, BarEndsOnePixelShortOfTheRightEdge) {
    // The arguments are the left edge, the right edge and the shown percentage. 51 percent of 200
    // pixels ends at 102, and 50 percent between 10 and 110 ends at 10 + 50 = 60. Only the full
    // bar is held back, from 200 to 199.
    EXPECT_EQ(ProgressBarRight(0, 200, 51), 102);
    EXPECT_EQ(ProgressBarRight(0, 200, 1), 2);
    EXPECT_EQ(ProgressBarRight(0, 200, 100), 199);
    EXPECT_EQ(ProgressBarRight(10, 110, 50), 60);
}

TEST(ProgressPercent, SetRangeSplitsTheWords) {
    int lower = 0;
    int upper = 0;
    // The low 16 bits carry the lower limit and the next 16 the upper one, so both limits travel
    // in a single message parameter.
    ProgressSplitRange((200 << 16) | 10, lower, upper);
    EXPECT_EQ(lower, 10);
    EXPECT_EQ(upper, 200);
    // The high word is 0xFFFF. Read as a signed 16-bit number it would turn into an upper limit of
    // -1, and the percentage would then be stuck at its lowest value.
    ProgressSplitRange(static_cast<intptr_t>(0xFFFF0001u), lower, upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 65535);  // zero-extended
}

// --- Remembered dialog size -------------------------------------------------

TEST(ResizeState, StoresEightBytesOfWidthAndHeight) {
    const auto bytes = EncodeResizeState({600, 400});
    // Width comes first, then height, four bytes each with the low byte first: 600 is 0x0258 and
    // is stored as 58 02 00 00, 400 is 0x0190 and is stored as 90 01 00 00. Changing this order
    // would make sizes that are already stored unreadable.
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0x58, 0x02, 0, 0, 0x90, 0x01, 0, 0}));
    EXPECT_EQ(DecodeResizeState(bytes), (DialogSize{600, 400}));

    // Sizes are kept per dialog name. A name with nothing stored reads back as no value, not as a
    // size of zero, so the caller can tell a first opening from a stored size.
    ASSERT_TRUE(WriteStoredDialogSize("EditContact", {600, 400}));
    EXPECT_EQ(ReadStoredDialogSize("EditContact"), (DialogSize{600, 400}));
    EXPECT_FALSE(ReadStoredDialogSize("LookupAddress"));
}

TEST(ResizeState, AValueOfAnotherLengthIsIgnored) {
    const uint8_t shortValue[4] = {1, 2, 3, 4};
    // The raw write goes round the encoder, which can only produce eight bytes. Asserting that the
    // write succeeded makes sure that the read below fails because of the length and not because
    // nothing was stored.
    ASSERT_EQ(WriteResizeDialogState("ResizeBase", shortValue), 0);
    EXPECT_FALSE(ReadStoredDialogSize("ResizeBase"));
    const uint8_t longValue[12] = {};
    // This replaces the four-byte value under the same name, so the second read meets a value that
    // is too long instead of too short.
    ASSERT_EQ(WriteResizeDialogState("ResizeBase", longValue), 0);
    EXPECT_FALSE(ReadStoredDialogSize("ResizeBase"));
}

TEST(ResizeState, StoredSizeIsClampedToTheMinimumAndTheScreen) {
    // The screen limits the size first and the minimum is applied last, so the minimum wins when
    // the two conflict. Each axis is treated by itself: 9000 x 300 with a minimum of 580 x 450
    // opens at 9000 x 450. A screen of 0 x 0 sets no upper limit. One dimension of zero or less is
    // enough to discard the whole stored size.
    struct Case {
        DialogSize stored, minimum, screen;
        std::optional<DialogSize> opens;
    } cases[] = {
        {{600, 400}, {469, 319}, {1920, 1080}, DialogSize{600, 400}},
        {{100, 50}, {469, 319}, {1920, 1080}, DialogSize{469, 319}},
        {{9000, 7000}, {469, 319}, {1920, 1080}, DialogSize{1920, 1080}},
        {{9000, 300}, {580, 450}, {0, 0}, DialogSize{9000, 450}},
        {{0, 400}, {469, 319}, {1920, 1080}, std::nullopt},
        {{-5, -5}, {469, 319}, {1920, 1080}, std::nullopt},
        // A screen smaller than the minimum: the controls must still fit.
        {{900, 900}, {580, 450}, {500, 400}, DialogSize{580, 450}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampDialogSize(c.stored, c.minimum, c.screen), c.opens)
            << c.stored.width << "x" << c.stored.height;
    }
}

TEST(ResizeState, UnsetMinimumTakesTheDesignedSize) {
    // Zero means unset, and each axis is filled in separately: {374, 0} keeps its width of 374 and
    // takes only the height of 250 from the designed size. A minimum that is set stays, even when
    // the designed size is larger.
    EXPECT_EQ(EffectiveMinimum({0, 0}, {300, 200}), (DialogSize{300, 200}));
    EXPECT_EQ(EffectiveMinimum({374, 0}, {400, 250}), (DialogSize{374, 250}));
    EXPECT_EQ(EffectiveMinimum({469, 319}, {500, 350}), (DialogSize{469, 319}));
}

// --- Wizard -----------------------------------------------------------------

TEST(StepGeometry, TabWidthIsTheWiderCaptionPlus44) {
    // The first two arguments are caption widths and the third is the least width of a tab. The
    // wider caption decides, 70 + 44 = 114. The next three lines walk across the limit: 45 + 44 =
    // 89 is raised to 90, 46 + 44 is exactly 90, and 47 + 44 = 91 passes it.
    EXPECT_EQ(StepTabWidth(30, 70, 90), 114);
    EXPECT_EQ(StepTabWidth(45, 20, 90), 90);
    EXPECT_EQ(StepTabWidth(46, 0, 90), 90);
    EXPECT_EQ(StepTabWidth(47, 0, 90), 91);
}

TEST(StepGeometry, TabsFollowEachOther) {
    // The flag says whether another tab comes before this one. Without one the edge is ignored and
    // the tab starts at 0; with one it starts one pixel past the given edge, 90 + 1 = 91.
    EXPECT_EQ(StepTabLeft(false, 0), 0);
    EXPECT_EQ(StepTabLeft(true, 90), 91);
}

TEST(StepGeometry, ButtonsAreLaidOutFromTheRight) {
    // Continue (7501) and Cancel (2), in table order, on a 450 x 229 page.
    const auto placed = LayoutStepButtons(450, 229, {{0, 0, 75, 23}, {0, 0, 75, 23}});
    // This has to be an ASSERT, because the lines below index the vector and would read past its
    // end if the count were wrong.
    ASSERT_EQ(placed.size(), 2u);
    // The last button in the table is placed first, 22 pixels from the right and 5 from the
    // bottom, at 353, 201. The one before it ends 4 pixels to the left of that, at 353 - 4 - 75 =
    // 274. The result keeps the table's order although the placing runs backwards.
    EXPECT_EQ(placed[1], (ButtonBox{450 - 22 - 75, 229 - 5 - 23, 75, 23}));  // Cancel
    EXPECT_EQ(placed[0], (ButtonBox{353 - 4 - 75, 201, 75, 23}));             // Continue
    EXPECT_TRUE(LayoutStepButtons(450, 229, {}).empty());
}

namespace {

// The wizard's callbacks write into this record by reference, so a test has to declare it before
// the wizard and keep it alive as long as the wizard can still change.
struct Recorded {
    std::vector<std::pair<int, int>> changes;
    int completions = 0;
};

// The steps are added before the observer is set, so nothing that happens while they are added can
// end up in the record. The callbacks capture only the caller's record and not the local wizard,
// which is why they stay valid when the wizard is returned by value.
CWizardController MakeWizard(int steps, Recorded& rec) {
    CWizardController wizard;
    for (int i = 0; i < steps; ++i) {
        wizard.AddStep();
    }
    wizard.SetObserver([&rec](int index, int state) { rec.changes.emplace_back(index, state); });
    wizard.SetCompletion([&rec] { ++rec.completions; });
    return wizard;
}

}  // namespace

TEST(WizardController, AdvancesStepByStepAndCompletesOnce) {
    Recorded rec;
    CWizardController wizard = MakeWizard(3, rec);
    wizard.Begin();
    EXPECT_EQ(wizard.Current(), 0);
    EXPECT_EQ(wizard.State(1), kStepPending);

    EXPECT_EQ(wizard.Advance(), 1);
    EXPECT_EQ(wizard.State(0), kStepCompleted);
    EXPECT_EQ(wizard.State(1), kStepCurrent);
    EXPECT_EQ(wizard.Advance(), 2);
    EXPECT_EQ(rec.completions, 0);

    // Reaching the last step is not completion: the counter is still 0 while step 2 is current. It
    // takes one more advance, which leaves no current step, returns -1 and runs the completion
    // callback before it returns.
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 1);
    EXPECT_EQ(wizard.Current(), -1);
    EXPECT_TRUE(wizard.Completed());
    // A late next-step message changes nothing and completes nothing.
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 1);
}

TEST(WizardController, ObserverSeesEveryChange) {
    Recorded rec;
    CWizardController wizard = MakeWizard(2, rec);
    wizard.Begin();
    wizard.Advance();
    // Begin reports every step in index order, including the one that is merely pending. Advance
    // reports the step being left before the one being entered, so an observer never sees two
    // current steps. Comparing the whole list also catches a repeated or extra notice.
    const std::vector<std::pair<int, int>> expected = {
        {0, kStepCurrent}, {1, kStepPending}, {0, kStepCompleted}, {1, kStepCurrent}};
    EXPECT_EQ(rec.changes, expected);
}

TEST(WizardController, RestartGoesBackToTheFirstStep) {
    Recorded rec;
    CWizardController wizard = MakeWizard(3, rec);
    wizard.Begin();
    wizard.Advance();
    wizard.Advance();
    // The wizard is at its last step here, with steps 0 and 1 completed. Going back has to clear
    // those later states too, or the tabs would show finished steps ahead of the current one.
    wizard.Restart();
    EXPECT_EQ(wizard.Current(), 0);
    EXPECT_EQ(wizard.State(1), kStepPending);
    EXPECT_EQ(wizard.State(2), kStepPending);
    // Completion is armed again after a restart.
    wizard.Advance();
    wizard.Advance();
    wizard.Advance();
    // The advances made before the restart do not count. After it three are needed, 0 to 1, 1 to 2
    // and past the end, and only the third one completes.
    EXPECT_EQ(rec.completions, 1);
    // This restart starts from a completed wizard, where no step is current, and it must allow a
    // second completion.
    wizard.Restart();
    wizard.Advance();
    wizard.Advance();
    wizard.Advance();
    EXPECT_EQ(rec.completions, 2);
}

TEST(WizardController, WithoutStepsNothingIsCurrentOrCompleted) {
    Recorded rec;
    // With no steps an advance returns -1 just as it does at the end of a finished wizard, yet the
    // completion callback does not run. A caller therefore cannot take -1 alone as a sign of
    // completion.
    CWizardController wizard = MakeWizard(0, rec);
    wizard.Begin();
    EXPECT_EQ(wizard.Current(), -1);
    EXPECT_EQ(wizard.Advance(), -1);
    EXPECT_EQ(rec.completions, 0);
    wizard.SetState(5, kStepCurrent);  // out of range: ignored
    EXPECT_TRUE(rec.changes.empty());
}

// --- File dialogs -----------------------------------------------------------

TEST(FileChoice, DefaultExtensionComesFromTheLastPathComponent) {
    EXPECT_EQ(DefaultExtensionOf("report.doc"), ".doc");
    // Only the part from the last dot onwards counts, and the dot is kept in the result.
    EXPECT_EQ(DefaultExtensionOf("/home/ann/archive.tar.gz"), ".gz");
    EXPECT_EQ(DefaultExtensionOf("README"), "");
    // The dot belongs to a folder here, so it must not be taken for an extension. Both kinds of
    // slash end a component, as the next line shows.
    EXPECT_EQ(DefaultExtensionOf("dir.v2/file"), "");
    EXPECT_EQ(DefaultExtensionOf("dir.v2\\file"), "");
    EXPECT_EQ(DefaultExtensionOf(""), "");
}

TEST(FileChoice, ServerNameCountsAsExistingFolder) {
    // Two leading slashes of either kind and a bare server name are accepted, with or without a
    // slash at the end. As soon as a share follows, the folder has to exist.
    EXPECT_TRUE(IsExistingFolder("\\\\server"));
    EXPECT_TRUE(IsExistingFolder("//server/"));
    EXPECT_FALSE(IsExistingFolder("//server/share-that-is-not-here"));
    EXPECT_FALSE(IsExistingFolder(""));
}

namespace {

// Each test gets a folder with two subfolders, a file with the default extension and a file
// without any. Existing folders are accepted and the files are rewritten, so the setup can run
// again on the same root.
class FileChoiceTest : public testing::Test {
protected:
    void SetUp() override {
        root = test::TestRoot() / "choose";
        fs::create_directories(root / "sub");
        fs::create_directories(root / "other");
        std::ofstream(root / "existing.doc") << "x";
        std::ofstream(root / "plain") << "x";
    }
    std::string Path(const std::string& name) const { return (root / name).string(); }
    fs::path root;
};

}  // namespace

TEST_F(FileChoiceTest, TableOfChoices) {
    using Item = FileChoiceInput::Item;
    // In the input the flag says that the choice came from the list, followed by the selected
    // items, the typed name and the folder. Folder and item paths are completed in the loop below,
    // since the root is known only at run time.
    struct Case {
        const char* what;
        FileChoiceInput input;
        bool overwritePrompt;
        bool replaceAnswer;
        FileChoiceAction action;
        std::string path;  // relative to the folder; empty: none
        int asked;         // replace questions asked
    } cases[] = {
        {"typed name without a dot gets the extension", {false, {}, "summary", ""}, false, false,
         FileChoiceAction::Accept, "summary.doc", 0},
        {"typed name with a dot is taken as typed", {false, {}, "summary.txt", ""}, false, false,
         FileChoiceAction::Accept, "summary.txt", 0},
        {"typed folder opens it", {false, {}, "sub", ""}, false, false,
         FileChoiceAction::OpenFolder, "sub", 0},
        {"typed folder with a trailing slash", {false, {}, "sub/", ""}, false, false,
         FileChoiceAction::OpenFolder, "sub/", 0},
        {"an existing file without a dot keeps its name", {false, {}, "plain", ""}, false, false,
         FileChoiceAction::Accept, "plain", 0},
        {"a missing file is left to the dialog's check", {false, {}, "missing", ""}, false, false,
         FileChoiceAction::Accept, "missing.doc", 0},
        {"an empty name stays", {false, {}, "", ""}, false, false, FileChoiceAction::Stay, "", 0},
        {"replace answered yes", {false, {}, "existing.doc", ""}, true, true,
         FileChoiceAction::Accept, "existing.doc", 1},
        {"replace answered no", {false, {}, "existing", ""}, true, false, FileChoiceAction::Stay,
         "", 1},
        {"no question for a new file", {false, {}, "new", ""}, true, false,
         FileChoiceAction::Accept, "new.doc", 0},
        {"a file selected in the list", {true, {Item{"", true}, Item{"existing.doc", false}}, "", ""},
         false, false, FileChoiceAction::Accept, "existing.doc", 0},
        {"one folder selected in the list opens it", {true, {Item{"sub", true}}, "", ""}, false,
         false, FileChoiceAction::OpenFolder, "sub", 0},
        {"several folders selected stay", {true, {Item{"sub", true}, Item{"other", true}}, "", ""},
         false, false, FileChoiceAction::Stay, "", 0},
        {"from the list without a selection the typed name counts",
         {true, {}, "summary", ""}, false, false, FileChoiceAction::Accept, "summary.doc", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.input.folder = root.string();
        // Item names become full paths under the root. The empty name becomes the root itself, so
        // that row checks that a folder entry beside a real file does not get in the file's way.
        for (auto& item : c.input.selected) {
            item.path = Path(item.path);
        }
        int asked = 0;
        std::string askedPath;
        FileChoiceRules rules;
        rules.defaultExtension = ".doc";
        rules.overwritePrompt = c.overwritePrompt;
        // The callback stands in for the question to the user and captures this round's locals by
        // reference, so the rules must not be used after the round ends.
        rules.confirmReplace = [&](const std::string& path) {
            ++asked;
            askedPath = path;
            return c.replaceAnswer;
        };
        const FileChoiceResult r = ValidateFileChoice(c.input, rules);
        EXPECT_EQ(r.action, c.action);
        // Only an accepted file gives 0. Opening a folder gives 1 just like staying, since in both
        // cases the dialog remains open.
        EXPECT_EQ(r.result, c.action == FileChoiceAction::Accept ? 0 : 1);
        // Path of an empty name would give the root with a slash at the end, so a row that expects
        // no path has to be compared with an empty string.
        EXPECT_EQ(r.path, c.path.empty() ? std::string() : Path(c.path));
        EXPECT_EQ(asked, c.asked);
        if (asked > 0) {
            // The extension is added before the question is asked: typing "existing" asks about
            // existing.doc, the file that would really be replaced.
            EXPECT_EQ(askedPath, Path("existing.doc"));
        }
        if (c.action == FileChoiceAction::Accept) {
            EXPECT_EQ(r.folder, root.string() + "/");
            EXPECT_EQ(r.fileName, c.path);
        }
    }
}

TEST_F(FileChoiceTest, DerivedCheckCanRejectAndNothingIsCaptured) {
    FileChoiceRules rules;
    std::string seen;
    // The check gets the finished choice with its full path, and any result other than 0 is meant
    // as a refusal. The path and name seen here must be gone from the final result, so that a
    // caller cannot pick up a refused file.
    rules.checkChosenFile = [&](const FileChoiceResult& choice) {
        seen = choice.path;
        return 1;
    };
    FileChoiceInput input{false, {}, "existing.doc", root.string()};
    const FileChoiceResult r = ValidateFileChoice(input, rules);
    EXPECT_EQ(seen, Path("existing.doc"));
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.action, FileChoiceAction::Stay);
    EXPECT_TRUE(r.path.empty());
    EXPECT_TRUE(r.fileName.empty());
}

TEST_F(FileChoiceTest, ACheckThatThrowsIsReportedAndRejects) {
    FileChoiceRules rules;
    int reported = 0;
    // The return type is written out because a body that only throws would be deduced as void. The
    // exception must not leave the validation: it counts as a refusal and is reported once.
    rules.checkChosenFile = [](const FileChoiceResult&) -> int {
        throw std::runtime_error("unreadable");
    };
    rules.reportInvalid = [&] { ++reported; };
    FileChoiceInput input{false, {}, "existing.doc", root.string()};
    const FileChoiceResult r = ValidateFileChoice(input, rules);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.action, FileChoiceAction::Stay);
}

TEST_F(FileChoiceTest, AbsoluteTypedPathIgnoresTheFolder) {
    FileChoiceRules rules;
    rules.defaultExtension = ".txt";
    // The typed path is already absolute, so the folder must not be put in front of it. The
    // default extension is still added, which turns notes into notes.txt.
    FileChoiceInput input{false, {}, Path("sub") + "/notes", "/elsewhere"};
    const FileChoiceResult r = ValidateFileChoice(input, rules);
    EXPECT_EQ(r.action, FileChoiceAction::Accept);
    EXPECT_EQ(r.path, Path("sub") + "/notes.txt");
}
