// Typed accessors of the numbered settings items, plus the few answers that
// belong with them (profile folders, the drafts-file path, the user name, the
// SafeHandoff mailbox). Nothing is cached: every call reads or writes the
// registry at the moment of use.
//
// Results are plain integers: 0 success, 3 missing, 87 bad argument, E_FAIL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/Rect.h"
#include "foundation/ResultCodes.h"
#include "foundation/StringIds.h"

namespace vantrel {

inline constexpr int kSettingMissing = ERROR_PATH_NOT_FOUND;         // 3
inline constexpr int kSettingBadArgument = ERROR_INVALID_PARAMETER;  // 87

inline constexpr size_t kWindowPlacementSize = 44;
using WindowPlacementBytes = std::array<uint8_t, kWindowPlacementSize>;

int ReadConfigString(int item, std::string& out);
int ReadConfigFlag(int item, int& out);
// The string and flag writers report nothing, as their callers expect; the
// *Checked forms tell a failed write for callers that can act on it.
int WriteConfigString(int item, std::string_view text);
int WriteConfigFlag(int item, bool value);
bool WriteConfigStringChecked(int item, std::string_view text);
bool WriteConfigFlagChecked(int item, bool value);

// 16 bytes: top, left, bottom, right, each a little-endian signed 32-bit number.
int ReadConfigRect(int item, Rect& out);
int WriteConfigRect(int item, const Rect& rect);
std::array<uint8_t, 16> EncodeConfigRect(const Rect& rect);

int ReadWindowPlacement(WindowPlacementBytes& out);
int WriteWindowPlacement(const WindowPlacementBytes& placement);

// state: SortCol, SortDir, then one entry per column; it must hold columns + 2.
int ReadListControlState(std::string_view listName, std::span<int32_t> state, int columns);
int WriteListControlState(std::string_view listName, std::span<const int32_t> state, int columns);

int ReadResizeDialogState(std::string_view dialogName, std::span<uint8_t> buffer);
int WriteResizeDialogState(std::string_view dialogName, std::span<const uint8_t> buffer);

int ReadSafeHandoffDefaults(std::string& out);
int WriteSafeHandoffDefaults(std::string_view text);
// 1 never, 2 prompt, 3 always; 2 when unreadable.
int ReadSafeHandoffMenuMode();
int WriteSafeHandoffMenuMode(int mode);

int GetDraftsFolder(std::string& out);
int GetDataFolder(std::string& out);
// The drafts folder, "/", the user name and ".dft". E_FAIL (out empty) when
// there is no drafts folder.
int GetDraftFilePath(std::string& out);

// The logon name; when there is none, "Default" if it fits a buffer of
// `bufferSize` characters with its terminator, else empty.
void GetWindowsUserName(std::string& out, size_t bufferSize);

// The mailbox of the SafeHandoff pick-up service (deployment setting
// "SafeHandoffAddress").
std::string GetSafeHandoffAddress();

// Key paths of the list-column and dialog-size state.
std::string ListControlStateKey(std::string_view listName);
std::string ResizeDialogStateKey();

}  // namespace vantrel
