/*
 * Reads and writes the program's settings, converting between registry data and strings, flags,
 * rectangles and state arrays. Numbered items go through KeyOf, which supplies root and value
 * name, and are stored under kProductKey. List and dialog state instead use subkeys of it under
 * the current user, with paths built from the table rows that name the product key. The folder,
 * user name and mailbox functions draw on the profile library, the platform logon name and the
 * deployment settings.
 */
#include "foundation/settings/SettingsStore.h"

#include <string>

#include "foundation/StringIds.h"
#include "foundation/files/UtilLibrary.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/RegistryAccess.h"
#include "platform/UserName.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr std::string_view kDefaultSafeHandoffAddress = "safehandoff@vantrel.localhost";

struct ItemKey {
    RegistryRoot root;
    std::string_view name;
};

// The name in the result is a view of the table's constant text, so nothing has to be kept alive
// for it.
ItemKey KeyOf(int item) {
    ConfigItemInfo info = LookupConfigItem(item);
    return {info.root, info.valueName};
}

void PutLe32(uint8_t* out, int32_t value) {
    // Going through unsigned makes the shifts well defined for negative values: -1 is stored as FF
    // FF FF FF, and GetLe32 turns that back into -1.
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetLe32(const uint8_t* in) {
    return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                                static_cast<uint32_t>(in[2]) << 16 |
                                static_cast<uint32_t>(in[3]) << 24);
}

bool ReadLe32(std::string_view key, std::string_view name, int32_t& out) {
    uint8_t bytes[4];
    // The stored value must be exactly four bytes long; anything else counts as a failed read and
    // leaves `out` as it was.
    if (!CRegistryAccess().ReadFixedBinary(RegistryRoot::CurrentUser, key, name, bytes)) {
        return false;
    }
    out = GetLe32(bytes);
    return true;
}

bool WriteLe32(std::string_view key, std::string_view name, int32_t value) {
    uint8_t bytes[4];
    PutLe32(bytes, value);
    return CRegistryAccess().WriteFixedBinary(RegistryRoot::CurrentUser, key, name, bytes, 4);
}

int ProfileFolderInto(int kind, std::string& out) {
    out.clear();
    std::string folder;
    // A result of 0 from the profile library is treated as failure. `out` is already empty by
    // then, so no stale folder survives.
    if (UtilLibrary().GetQelProfileDir(folder, kind) == 0) {
        return E_FAIL;
    }
    out = std::move(folder);
    return 0;
}

}  // namespace

int ReadConfigString(int item, std::string& out) {
    ItemKey key = KeyOf(item);
    return CRegistryAccess().ReadString(key.root, kProductKey, key.name, out) ? 0 : kSettingMissing;
}

int ReadConfigFlag(int item, int& out) {
    ItemKey key = KeyOf(item);
    uint32_t value = 0;
    // When the item is missing, `out` is not touched, so a default set by the caller beforehand
    // stays in force.
    if (!CRegistryAccess().ReadDword(key.root, kProductKey, key.name, value)) {
        return kSettingMissing;
    }
    // Any nonzero number counts as set: a stored 5 is reported as 1.
    out = value != 0 ? 1 : 0;
    return 0;
}

bool WriteConfigStringChecked(int item, std::string_view text) {
    ItemKey key = KeyOf(item);
    return CRegistryAccess().WriteString(key.root, kProductKey, key.name, text);
}

bool WriteConfigFlagChecked(int item, bool value) {
    ItemKey key = KeyOf(item);
    return CRegistryAccess().WriteDword(key.root, kProductKey, key.name, value ? 1 : 0);
}

int WriteConfigString(int item, std::string_view text) {
    WriteConfigStringChecked(item, text);
    return 0;
}

int WriteConfigFlag(int item, bool value) {
    WriteConfigFlagChecked(item, value);
    return 0;
}

// The order top, left, bottom, right is the stored format and must match ReadConfigRect. A top of
// 10 and a left of 20 start the bytes with 0A 00 00 00 14 00 00 00.
std::array<uint8_t, 16> EncodeConfigRect(const Rect& rect) {
    std::array<uint8_t, 16> bytes{};
    PutLe32(&bytes[0], rect.top);
    PutLe32(&bytes[4], rect.left);
    PutLe32(&bytes[8], rect.bottom);
    PutLe32(&bytes[12], rect.right);
    return bytes;
}

int ReadConfigRect(int item, Rect& out) {
    ItemKey key = KeyOf(item);
    std::vector<uint8_t> bytes;
    if (!CRegistryAccess().ReadBinary(key.root, kProductKey, key.name, bytes) ||
        bytes.size() != 16) {
        out = Rect{};
        return E_FAIL;
    }
    out.top = GetLe32(&bytes[0]);
    out.left = GetLe32(&bytes[4]);
    out.bottom = GetLe32(&bytes[8]);
    out.right = GetLe32(&bytes[12]);
    return 0;
}

int WriteConfigRect(int item, const Rect& rect) {
    ItemKey key = KeyOf(item);
    CRegistryAccess().WriteBinary(key.root, kProductKey, key.name, EncodeConfigRect(rect));
    return 0;
}

int ReadWindowPlacement(WindowPlacementBytes& out) {
    ItemKey key = KeyOf(kConfigVantrelPosData);
    WindowPlacementBytes bytes;
    // `out` is assigned only after a full-size read, so the caller's placement survives a failure.
    if (!CRegistryAccess().ReadFixedBinary(key.root, kProductKey, key.name, bytes)) {
        return E_FAIL;
    }
    out = bytes;
    return 0;
}

int WriteWindowPlacement(const WindowPlacementBytes& placement) {
    ItemKey key = KeyOf(kConfigVantrelPosData);
    return CRegistryAccess().WriteBinary(key.root, kProductKey, key.name, placement) ? 0 : E_FAIL;
}

// Each list gets a subkey of its own: the name "Inbox" gives the product key followed by
// "\QelListCtrls\Inbox".
std::string ListControlStateKey(std::string_view listName) {
    // Item 15 names the product key itself: the base of the list keys.
    std::string key(LookupConfigItem(kConfigListControlsBase).valueName);
    key += "\\QelListCtrls\\";
    key += listName;
    return key;
}

// All dialogs share this one key and are told apart by value name, whereas lists are told apart by
// subkey.
std::string ResizeDialogStateKey() {
    std::string key(LookupConfigItem(kConfigResizeDialogBase).valueName);
    key += "\\QelResizeDlg";
    return key;
}

int ReadListControlState(std::string_view listName, std::span<int32_t> state, int columns) {
    // `columns` is known to be positive before it is cast to size_t, where a negative number would
    // become huge. Three columns need at least five entries.
    if (state.empty() || columns <= 0 || listName.empty() ||
        state.size() < static_cast<size_t>(columns) + 2) {
        return kSettingBadArgument;
    }
    const std::string key = ListControlStateKey(listName);
    // Both sort values are required. If only SortDir is missing, state[0] has already been
    // overwritten when the call reports failure.
    if (!ReadLe32(key, "SortCol", state[0]) || !ReadLe32(key, "SortDir", state[1])) {
        return kSettingMissing;
    }
    for (int i = 0; i < columns; ++i) {
        int32_t value = 0;
        // A missing column does not fail the call but reads as 0, so state saved with fewer
        // columns can still be loaded.
        if (!ReadLe32(key, "Col" + std::to_string(i), value)) {
            value = 0;
        }
        state[static_cast<size_t>(i) + 2] = value;
    }
    return 0;
}

int WriteListControlState(std::string_view listName, std::span<const int32_t> state, int columns) {
    if (state.empty() || columns <= 0 || listName.empty() ||
        state.size() < static_cast<size_t>(columns) + 2) {
        return kSettingBadArgument;
    }
    const std::string key = ListControlStateKey(listName);
    // The result rests on the two sort values, the same ones the reader insists on. If SortCol
    // cannot be written, nothing after it is tried.
    if (!WriteLe32(key, "SortCol", state[0]) || !WriteLe32(key, "SortDir", state[1])) {
        return kSettingMissing;
    }
    for (int i = 0; i < columns; ++i) {
        WriteLe32(key, "Col" + std::to_string(i), state[static_cast<size_t>(i) + 2]);
    }
    return 0;
}

int ReadResizeDialogState(std::string_view dialogName, std::span<uint8_t> buffer) {
    if (buffer.empty() || dialogName.empty()) {
        return kSettingBadArgument;
    }
    // The stored size must equal the buffer's, so state saved with a different layout size is
    // reported as missing.
    return CRegistryAccess().ReadFixedBinary(RegistryRoot::CurrentUser, ResizeDialogStateKey(),
                                             dialogName, buffer)
               ? 0
               : kSettingMissing;
}

int WriteResizeDialogState(std::string_view dialogName, std::span<const uint8_t> buffer) {
    if (buffer.empty() || dialogName.empty()) {
        return kSettingBadArgument;
    }
    return CRegistryAccess().WriteBinary(RegistryRoot::CurrentUser, ResizeDialogStateKey(),
                                         dialogName, buffer)
               ? 0
               : kSettingMissing;
}

int ReadSafeHandoffDefaults(std::string& out) {
    // Callers get E_FAIL here, not the kSettingMissing that ReadConfigString returns.
    return ReadConfigString(kConfigSafeHandoff, out) == 0 ? 0 : E_FAIL;
}

int WriteSafeHandoffDefaults(std::string_view text) {
    return WriteConfigStringChecked(kConfigSafeHandoff, text) ? 0 : E_FAIL;
}

int ReadSafeHandoffMenuMode() {
    ItemKey key = KeyOf(kConfigSafeHandoffMenu);
    uint32_t value = 0;
    // The number is unsigned, so the range test also catches a stored negative mode: 0, 7 and -1
    // all read as 2.
    if (!CRegistryAccess().ReadDword(key.root, kProductKey, key.name, value) || value < 1 ||
        value > 3) {
        return 2;  // prompt: what a missing or meaningless value stands for
    }
    return static_cast<int>(value);
}

int WriteSafeHandoffMenuMode(int mode) {
    ItemKey key = KeyOf(kConfigSafeHandoffMenu);
    // The mode is stored without a range check; ReadSafeHandoffMenuMode applies the range, so a
    // written 0 reads back as 2.
    return CRegistryAccess().WriteDword(key.root, kProductKey, key.name,
                                        static_cast<uint32_t>(mode))
               ? 0
               : E_FAIL;
}

int GetDraftsFolder(std::string& out) {
    return ProfileFolderInto(3, out);
}

int GetDataFolder(std::string& out) {
    return ProfileFolderInto(1, out);
}

int GetDraftFilePath(std::string& out) {
    out.clear();
    std::string folder;
    if (ProfileFolderInto(3, folder) != 0) {
        return E_FAIL;
    }
    std::string user;
    // The size counts a terminator, so a logon name of up to 259 characters is used.
    GetWindowsUserName(user, 260);
    // The emptiness test must come first, because back() may not be called on an empty string. The
    // folder "/data/drafts" and the user "sam" give "/data/drafts/sam.dft", with or without a
    // trailing slash on the folder.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    out = folder + user + ".dft";
    return 0;
}

void GetWindowsUserName(std::string& out, size_t bufferSize) {
    out.clear();
    std::string name = platform::LogonName();
    // The extra 1 stands for the terminator: a size of 4 admits three characters. A name that is
    // too long is not cut short but replaced by the fallback text.
    if (!name.empty() && name.size() + 1 <= bufferSize) {
        out = std::move(name);
        return;
    }
    const std::string_view fallback = LoadStringText(kDefaultUserNameStringId);
    // The fallback must fit by the same rule; otherwise `out` stays empty, as it does for a size
    // of 0.
    if (fallback.size() + 1 <= bufferSize) {
        out = fallback;
    }
}

std::string GetSafeHandoffAddress() {
    // The built-in address is used only when the deployment value cannot be read.
    return ReadDeploymentString("SafeHandoffAddress", kDefaultSafeHandoffAddress);
}

}  // namespace vantrel
