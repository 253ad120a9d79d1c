/*
 * Tests the settings functions at three levels: the table that maps item numbers to value names
 * and roots, the typed reads and writes built on it, and the plain registry access beneath.
 * StoreRaw and Raw go straight to the platform's registry, so the tests can plant values of an
 * unexpected size or type and can pin down the stored bytes, not just a round trip. Numbers are
 * stored with the low byte first. A test that expects a missing value needs it absent when it
 * starts, although other tests here write some of the same names.
 */
#include <gtest/gtest.h>

#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/RegistryAccess.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/Registry.h"
#include "platform/UserName.h"

namespace vantrel {
namespace {

using platform::RegistryType;
constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;

// ASSERT in a helper returns only from the helper, so a test whose value could not be stored still
// runs on and reports its own failures as well.
void StoreRaw(RegistryRoot root, std::string_view key, std::string_view name, RegistryType type,
              std::vector<uint8_t> data) {
    ASSERT_EQ(platform::RegSetValue(root, key, name, type, data), platform::RegistryStatus::Ok);
}

// Returns the stored bytes untouched, a string's terminator included. It has a result, so it can
// only use EXPECT.
std::vector<uint8_t> Raw(RegistryRoot root, std::string_view key, std::string_view name) {
    platform::RegistryValue value;
    EXPECT_EQ(platform::RegQueryValue(root, key, name, value), platform::RegistryStatus::Ok);
    return value.data;
}

// Item numbers are written as plain numbers so that a renumbering shows up here. Several items
// share a name: 15, 17 and 24 give the product key, 14 and 26 the same App Paths key. For 35 and
// -1 the lookup returns an empty name with the machine root instead of failing.
TEST(ConfigItems, TableGivesNamesAndRoots) {
    struct Row {
        int item;
        std::string_view name;
        RegistryRoot root;
    };
    const Row rows[] = {
        {0, "DefaultPath", HKLM},
        {1, "DraftFilePath", HKLM},
        {2, "KeyfilePath", HKCU},
        {4, "RandomNumber", HKCU},
        {6, "ReadFile", HKLM},
        {14, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrel.exe", HKLM},
        {15, kProductKey, HKCU},
        {16, "VantrelPosData", HKCU},
        {17, kProductKey, HKCU},
        {19, "VantrelAutoAddAddress", HKCU},
        {24, kProductKey, HKCU},
        {26, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrel.exe", HKLM},
        {29, "HttpRemailerRecipient", HKLM},
        {30, "KeywardAddress", HKLM},
        {31, "SafeHandoff", HKCU},
        {32, "SafeHandoffMenu", HKCU},
        {34, "ComposeLookupPos", HKCU},
        {35, "", HKLM},
        {-1, "", HKLM},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        ConfigItemInfo info = LookupConfigItem(row.item);
        EXPECT_EQ(info.valueName, row.name);
        EXPECT_EQ(info.root, row.root);
    }
}

// A flag that is not stored returns kSettingMissing and leaves the variable alone, so a caller
// sets its default before the call. The first row starts at 1 to catch a read that resets the
// variable to 0.
TEST(SettingsStore, MissingFlagsLeaveTheCallersDefault) {
    struct Row {
        int item;
        int initial;
    };
    for (Row row : {Row{kConfigAutoAddAddress, 1}, Row{kConfigAttachEmailId, 0},
                    Row{kConfigCcSelf, 0}, Row{kConfigSpellCheckActive, 0}}) {
        int value = row.initial;
        EXPECT_EQ(ReadConfigFlag(row.item, value), kSettingMissing);
        EXPECT_EQ(value, row.initial);
    }
    EXPECT_EQ(ReadSafeHandoffMenuMode(), 2);
}

// Only 1 (never), 2 (prompt) and 3 (always) mean something; any other stored
// number, or a value of the wrong size, reads as the default, prompt.
TEST(SettingsStore, SafeHandoffMenuModeOutsideItsRangeReadsAsPrompt) {
    struct Row {
        std::vector<uint8_t> stored;
        int expected;
    };
    // The bytes {1, 0, 0, 1} form 0x01000001, so a read that looked only at the first byte would
    // take them for 1. The last row holds a valid 1 followed by a fifth byte and fails on its size
    // alone.
    const Row rows[] = {
        {{1, 0, 0, 0}, 1}, {{2, 0, 0, 0}, 2},    {{3, 0, 0, 0}, 3},
        {{0, 0, 0, 0}, 2}, {{4, 0, 0, 0}, 2},    {{0xff, 0xff, 0xff, 0xff}, 2},
        {{1, 0, 0, 1}, 2}, {{1, 0, 0, 0, 0}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.stored));
        StoreRaw(HKCU, kProductKey, "SafeHandoffMenu", RegistryType::Dword, row.stored);
        EXPECT_EQ(ReadSafeHandoffMenuMode(), row.expected);
    }
}

// A stored 5 reads as 1, and writing true or false stores exactly 1 or 0 in four bytes. value
// starts at -1, so the 1 can only come from the read; it is still 1 before the last read, so the 0
// proves that one too.
TEST(SettingsStore, FlagsAreNormalisedOnReadAndWrite) {
    StoreRaw(HKCU, kProductKey, "VantrelCCSelf", RegistryType::Dword, {5, 0, 0, 0});
    int value = -1;
    EXPECT_EQ(ReadConfigFlag(kConfigCcSelf, value), 0);
    EXPECT_EQ(value, 1);

    EXPECT_EQ(WriteConfigFlag(kConfigSpellCheckActive, true), 0);
    EXPECT_EQ(Raw(HKCU, kProductKey, "SpellCheckActive"), (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(WriteConfigFlag(kConfigSpellCheckActive, false), 0);
    EXPECT_EQ(ReadConfigFlag(kConfigSpellCheckActive, value), 0);
    EXPECT_EQ(value, 0);
}

// Unlike a flag, a missing string clears the caller's text. Missing and stored-but-empty therefore
// both end as "", and only the return value tells them apart.
TEST(SettingsStore, StringsTellMissingFromEmpty) {
    std::string text = "previous";
    EXPECT_EQ(ReadConfigString(kConfigComposeFromAddress, text), kSettingMissing);
    EXPECT_EQ(text, "");

    WriteConfigString(kConfigComposeFromAddress, "");
    text = "previous";
    EXPECT_EQ(ReadConfigString(kConfigComposeFromAddress, text), 0);
    EXPECT_EQ(text, "");

    WriteConfigString(kConfigReadFile, "/home/ann/inbox/note.qel");
    EXPECT_EQ(ReadConfigString(kConfigReadFile, text), 0);
    EXPECT_EQ(text, "/home/ann/inbox/note.qel");
    // Item 6 is per machine; its stored form carries the terminator.
    EXPECT_EQ(Raw(HKLM, kProductKey, "ReadFile").back(), 0);
}

// The bytes are four 32-bit numbers: 0x14 is top 20, 0x0A left 10, 0x28 bottom 40 and 0x1E right
// 30. The struct declares left before top, so copying it to the registry as it stands would swap
// each pair.
TEST(SettingsStore, RectangleIsStoredTopLeftBottomRight) {
    const Rect rect{.left = 10, .top = 20, .right = 30, .bottom = 40};
    EXPECT_EQ(WriteConfigRect(kConfigComposeLookupPos, rect), 0);
    const std::vector<uint8_t> expected = {0x14, 0, 0, 0, 0x0A, 0, 0, 0,
                                           0x28, 0, 0, 0, 0x1E, 0, 0, 0};
    EXPECT_EQ(Raw(HKCU, kProductKey, "ComposeLookupPos"), expected);

    Rect read;
    EXPECT_EQ(ReadConfigRect(kConfigComposeLookupPos, read), 0);
    EXPECT_EQ(read, rect);

    // Coordinates can be negative, as with a monitor left of or above the main one, so the sign
    // must survive storage.
    const Rect negative{.left = -5, .top = -1, .right = 0, .bottom = 7};
    WriteConfigRect(kConfigComposeLookupPos, negative);
    EXPECT_EQ(ReadConfigRect(kConfigComposeLookupPos, read), 0);
    EXPECT_EQ(read, negative);
}

// A rectangle takes 16 bytes. One fewer, one more and none at all must fail, and the output is
// reset to a default Rect instead of keeping 1, 2, 3, 4 or a partial read.
TEST(SettingsStore, RectangleOfTheWrongSizeReadsAsMissing) {
    for (size_t size : {0u, 15u, 17u}) {
        SCOPED_TRACE(size);
        StoreRaw(HKCU, kProductKey, "ComposeLookupPos", RegistryType::Binary,
                 std::vector<uint8_t>(size, 0x11));
        Rect read{1, 2, 3, 4};
        EXPECT_EQ(ReadConfigRect(kConfigComposeLookupPos, read), E_FAIL);
        EXPECT_EQ(read, Rect{});
    }
}

TEST(SettingsStore, WindowPlacementNeedsExactly44Bytes) {
    WindowPlacementBytes placement{};
    // Fills the block with 1 to 44, so that a shifted or swapped byte would show in the
    // comparison.
    for (size_t i = 0; i < placement.size(); ++i)
        placement[i] = static_cast<uint8_t>(i + 1);
    WindowPlacementBytes read{};
    EXPECT_EQ(ReadWindowPlacement(read), E_FAIL);

    EXPECT_EQ(WriteWindowPlacement(placement), 0);
    EXPECT_EQ(ReadWindowPlacement(read), 0);
    EXPECT_EQ(read, placement);

    StoreRaw(HKCU, kProductKey, "VantrelPosData", RegistryType::Binary,
             std::vector<uint8_t>(40, 9));
    WindowPlacementBytes untouched{};
    // The filler shows that a failed read writes nothing here, whereas a failed rectangle read
    // resets its output.
    untouched.fill(0xEE);
    EXPECT_EQ(ReadWindowPlacement(untouched), E_FAIL);
    EXPECT_EQ(untouched[0], 0xEE);
}

// The array holds the sort column, the sort direction and then one entry per column, so three
// columns need five entries. Each is stored as a value of its own: here SortDir is -1, four bytes
// of 0xFF, and Col2 is 0x7FFFFFFF. The control's name becomes a sub-key, which keeps lists apart.
TEST(SettingsStore, ListControlStateRoundTripsUnderItsOwnKey) {
    const int32_t state[] = {2, -1, 120, 80, 0x7FFFFFFF};
    EXPECT_EQ(WriteListControlState("Inbox", state, 3), 0);
    EXPECT_EQ(Raw(HKCU, std::string(kProductKey) + "\\QelListCtrls\\Inbox", "SortDir"),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Raw(HKCU, std::string(kProductKey) + "\\QelListCtrls\\Inbox", "Col2"),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));

    int32_t read[5] = {};
    EXPECT_EQ(ReadListControlState("Inbox", read, 3), 0);
    EXPECT_EQ(std::vector<int32_t>(read, read + 5), std::vector<int32_t>(state, state + 5));
}

TEST(SettingsStore, ListControlStateMissingPieces) {
    const std::string key = ListControlStateKey("Drafts");
    // The nines make the final 0 meaningful: the entry for the missing Col2 must have been
    // written, not left over.
    int32_t read[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(ReadListControlState("Drafts", read, 3), kSettingMissing);

    // SortCol and SortDir present, Col2 missing: entry 4 becomes 0. A value of
    // another type but of 4 bytes is read all the same.
    StoreRaw(HKCU, key, "SortCol", RegistryType::Binary, {1, 0, 0, 0});
    StoreRaw(HKCU, key, "SortDir", RegistryType::Dword, {0, 0, 0, 0});
    StoreRaw(HKCU, key, "Col0", RegistryType::Binary, {50, 0, 0, 0});
    StoreRaw(HKCU, key, "Col1", RegistryType::Binary, {60, 0, 0, 0});
    EXPECT_EQ(ReadListControlState("Drafts", read, 3), 0);
    EXPECT_EQ(std::vector<int32_t>(read, read + 5), (std::vector<int32_t>{1, 0, 50, 60, 0}));
}

// The array must hold the column count plus two entries, so four entries suffice for 2 columns but
// not for 3. An empty name, a count of zero and an empty array are refused as well, with a code
// distinct from that of a missing value.
TEST(SettingsStore, ListAndDialogStateRefuseBadArguments) {
    int32_t state[4] = {};
    EXPECT_EQ(ReadListControlState("", state, 2), kSettingBadArgument);
    EXPECT_EQ(ReadListControlState("x", state, 0), kSettingBadArgument);
    EXPECT_EQ(ReadListControlState("x", {}, 2), kSettingBadArgument);
    EXPECT_EQ(ReadListControlState("x", state, 3), kSettingBadArgument);  // too small for 3
    EXPECT_EQ(WriteListControlState("", state, 2), kSettingBadArgument);

    uint8_t size[8] = {};
    EXPECT_EQ(ReadResizeDialogState("", size), kSettingBadArgument);
    EXPECT_EQ(ReadResizeDialogState("Lookup", {}), kSettingBadArgument);
    EXPECT_EQ(WriteResizeDialogState("", size), kSettingBadArgument);
}

// The caller's buffer states the size it expects. Twelve stored bytes asked for as eight count as
// missing and are not cut; writing eight under the same name then replaces the longer value.
TEST(SettingsStore, DialogSizeMustHaveTheAskedSize) {
    const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(WriteResizeDialogState("AddressLookup", twelve), 0);
    EXPECT_EQ(Raw(HKCU, std::string(kProductKey) + "\\QelResizeDlg", "AddressLookup").size(), 12u);

    uint8_t eight[8] = {};
    EXPECT_EQ(ReadResizeDialogState("AddressLookup", eight), kSettingMissing);
    // Two 32-bit numbers, 0x320 = 800 and 0x258 = 600.
    const uint8_t size[8] = {0x20, 3, 0, 0, 0x58, 2, 0, 0};
    EXPECT_EQ(WriteResizeDialogState("AddressLookup", size), 0);
    EXPECT_EQ(ReadResizeDialogState("AddressLookup", eight), 0);
    EXPECT_EQ(std::vector<uint8_t>(eight, eight + 8), std::vector<uint8_t>(size, size + 8));
}

TEST(SettingsStore, SafeHandoffSettings) {
    std::string text = "x";
    // Missing defaults clear the text like other strings do, but return E_FAIL and not
    // kSettingMissing.
    EXPECT_EQ(ReadSafeHandoffDefaults(text), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(WriteSafeHandoffDefaults("AAECAw=="), 0);
    EXPECT_EQ(ReadSafeHandoffDefaults(text), 0);
    EXPECT_EQ(text, "AAECAw==");

    EXPECT_EQ(WriteSafeHandoffMenuMode(3), 0);
    EXPECT_EQ(ReadSafeHandoffMenuMode(), 3);

    // With nothing stored, some non-empty address is still returned. A machine-wide value under
    // the Deployment key then takes its place.
    EXPECT_FALSE(GetSafeHandoffAddress().empty());
    CRegistryAccess().WriteString(HKLM, "SOFTWARE\\Orvek\\Vantrel\\1.0\\Deployment",
                                  "SafeHandoffAddress", "pickup@handoff.test");
    EXPECT_EQ(GetSafeHandoffAddress(), "pickup@handoff.test");
}

// The data folder must exist once its path is returned. The drafts folder comes without a trailing
// slash, so one is added before the file name: logon name ann gives ann.dft.
TEST(SettingsStore, ProfileFoldersAndTheDraftsFile) {
    std::string data, drafts, file;
    ASSERT_EQ(GetDataFolder(data), 0);
    ASSERT_EQ(GetDraftsFolder(drafts), 0);
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_NE(data, drafts);
    ASSERT_EQ(GetDraftFilePath(file), 0);
    EXPECT_EQ(file, drafts + "/" + platform::LogonName() + ".dft");
}

TEST(SettingsStore, NoDraftsFolderMeansNoDraftsFile) {
    // /proc/version is a file, so no folder can be made beneath it, not even by root. Both
    // functions must then fail and clear their output.
    setenv("XDG_DATA_HOME", "/proc/version/impossible", 1);
    std::string file = "x";
    EXPECT_EQ(GetDraftFilePath(file), E_FAIL);
    EXPECT_EQ(file, "");
    std::string folder = "x";
    EXPECT_EQ(GetDataFolder(folder), E_FAIL);
    EXPECT_EQ(folder, "");
}

// The size counts the terminator, as in the Windows call, so a name needs its length plus one, and
// passing its exact length is one too few. "Default" needs 8; below that the result is empty. With
// a size of 4, only a logon name of up to three characters fits.
TEST(SettingsStore, UserNameFitsTheBufferOrFallsBack) {
    const std::string logon = platform::LogonName();
    std::string name;
    GetWindowsUserName(name, 260);
    EXPECT_EQ(name, logon);
    // A name that does not fit is replaced by "Default" when that fits.
    GetWindowsUserName(name, logon.size());
    EXPECT_EQ(name, logon.size() >= 8 ? "Default" : "");
    GetWindowsUserName(name, 4);
    EXPECT_EQ(name, logon.size() < 4 ? logon : "");
}

// A value shorter than four bytes is filled up with zeros: 34 12 reads as 0x1234. Five bytes or a
// missing value fail and set the output to 0, so value is put back to 99 before the last read to
// make that visible.
TEST(RegistryAccess, DwordReadsAtMostFourBytes) {
    CRegistryAccess access;
    StoreRaw(HKCU, "t", "two", RegistryType::Binary, {0x34, 0x12});
    StoreRaw(HKCU, "t", "five", RegistryType::Binary, {1, 2, 3, 4, 5});
    uint32_t value = 99;
    EXPECT_TRUE(access.ReadDword(HKCU, "t", "two", value));
    EXPECT_EQ(value, 0x1234u);
    EXPECT_FALSE(access.ReadDword(HKCU, "t", "five", value));
    EXPECT_EQ(value, 0u);
    value = 99;
    EXPECT_FALSE(access.ReadDword(HKCU, "t", "none", value));
    EXPECT_EQ(value, 0u);
}

// Binary reads leave the output alone on failure, where ReadDword sets it to 0. ReadFixedBinary
// wants exactly the buffer's size: three stored bytes do not fill a buffer of four, and nothing is
// copied.
TEST(RegistryAccess, BinaryReadsReplaceOnlyOnSuccess) {
    CRegistryAccess access;
    std::vector<uint8_t> bytes = {7, 7};
    EXPECT_FALSE(access.ReadBinary(HKCU, "t", "missing", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 7}));
    const uint8_t stored[3] = {1, 2, 3};
    EXPECT_TRUE(access.WriteFixedBinary(HKCU, "t", "b", stored, 3));
    EXPECT_TRUE(access.ReadBinary(HKCU, "t", "b", bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

    uint8_t four[4] = {9, 9, 9, 9};
    EXPECT_FALSE(access.ReadFixedBinary(HKCU, "t", "b", four));
    EXPECT_EQ(four[0], 9);
}

// The stored data goes on after the first terminator, but the "c" behind it must not reach the
// text.
TEST(RegistryAccess, StringStopsAtTheFirstNul) {
    StoreRaw(HKCU, "t", "s", RegistryType::String, {'a', 'b', 0, 'c', 0});
    std::string text;
    EXPECT_TRUE(CRegistryAccess().ReadString(HKCU, "t", "s", text));
    EXPECT_EQ(text, "ab");
}

}  // namespace
}  // namespace vantrel
