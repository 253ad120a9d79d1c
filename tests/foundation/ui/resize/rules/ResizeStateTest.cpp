// The remembered dialog size apart from the resizable dialog.
#include <gtest/gtest.h>

#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/resize/rules/ResizeState.h"

using namespace vantrel;

// Checks the stored form of a dialog size and the rules applied when it is read back. A size
// becomes eight bytes, goes through the settings by name, and is then clamped against a minimum
// and a screen. Width and height are four bytes each, low byte first: 600 is 0x0258, stored as 58
// 02 00 00.
TEST(ResizeState, StoresEightBytesOfWidthAndHeight) {
    const auto bytes = EncodeResizeState({600, 400});
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0x58, 0x02, 0, 0, 0x90, 0x01, 0, 0}));
    EXPECT_EQ(DecodeResizeState(bytes), (DialogSize{600, 400}));

    ASSERT_TRUE(WriteStoredDialogSize("EditContact", {600, 400}));
    EXPECT_EQ(ReadStoredDialogSize("EditContact"), (DialogSize{600, 400}));
    EXPECT_FALSE(ReadStoredDialogSize("LookupAddress"));
}

// Writing succeeds whatever the length; it is the read that rejects 4 or 12 bytes and gives no
// size.
TEST(ResizeState, AValueOfAnotherLengthIsIgnored) {
    const uint8_t shortValue[4] = {1, 2, 3, 4};
    ASSERT_EQ(WriteResizeDialogState("ResizeBase", shortValue), 0);
    EXPECT_FALSE(ReadStoredDialogSize("ResizeBase"));
    const uint8_t longValue[12] = {};
    ASSERT_EQ(WriteResizeDialogState("ResizeBase", longValue), 0);
    EXPECT_FALSE(ReadStoredDialogSize("ResizeBase"));
}

// The sides are clamped separately, and a 0 by 0 screen sets no upper limit: 9000 by 300 becomes
// 9000 by 450. The minimum wins over the screen, and a side of zero or less gives no size.
TEST(ResizeState, StoredSizeIsClampedToTheMinimumAndTheScreen) {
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

// Each side falls back on its own: 374 is kept while the unset height takes 250.
TEST(ResizeState, UnsetMinimumTakesTheDesignedSize) {
    EXPECT_EQ(EffectiveMinimum({0, 0}, {300, 200}), (DialogSize{300, 200}));
    EXPECT_EQ(EffectiveMinimum({374, 0}, {400, 250}), (DialogSize{374, 250}));
    EXPECT_EQ(EffectiveMinimum({469, 319}, {500, 350}), (DialogSize{469, 319}));
}
