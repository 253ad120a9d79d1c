// The remembered size of a resizable dialog, apart from any window.
//
// Stored per dialog name as 8 bytes: width and height, two little-endian
// 32-bit numbers. The sizes are client sizes (the dialog's own area without
// the window manager's frame, which this platform does not report reliably).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

struct DialogSize {
    int width = 0;
    int height = 0;
    bool operator==(const DialogSize&) const = default;
};

inline constexpr size_t kResizeStateSize = 8;

std::array<uint8_t, kResizeStateSize> EncodeResizeState(DialogSize size);
DialogSize DecodeResizeState(const std::array<uint8_t, kResizeStateSize>& bytes);

// The size stored under `dialogName`; none when missing or not 8 bytes.
std::optional<DialogSize> ReadStoredDialogSize(std::string_view dialogName);
// False when the registry could not be written.
bool WriteStoredDialogSize(std::string_view dialogName, DialogSize size);

// The size a stored value opens at: no smaller than `minimum`, no larger than
// `available` (the usable screen area; 0 in a dimension: no limit). A stored
// value that is not positive gives none: the designed size is kept.
std::optional<DialogSize> ClampDialogSize(DialogSize stored, DialogSize minimum,
                                          DialogSize available);

// The minimum tracking size: what a subclass set, each dimension it left
// unset (0 or below) taken from the designed size.
DialogSize EffectiveMinimum(DialogSize set, DialogSize designed);

}  // namespace vantrel
