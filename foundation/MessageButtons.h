// The buttons of the message boxes. A button's flag is its control id and
// the box's result when it is chosen; a box shows the OR of flags.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/BitmapIds.h"

namespace vantrel {

inline constexpr unsigned kMessageButtonOk = 0x100;
inline constexpr unsigned kMessageButtonRetry = 0x200;  // tries again
inline constexpr unsigned kMessageButtonYes = 0x400;
inline constexpr unsigned kMessageButtonNo = 0x800;
inline constexpr unsigned kMessageButtonCancel = 0x1000;
inline constexpr unsigned kMessageButtonChoiceA = 0x2000;  // a caller's own choice
inline constexpr unsigned kMessageButtonChoiceB = 0x4000;  // a caller's own choice

// No button takes the focus: it goes to the first tab stop.
inline constexpr int kNoDefaultButton = -1;

struct MessageButtonRow {
    unsigned flag;
    uint32_t normalBitmap;
    uint32_t selectedBitmap;
    uint32_t focusedBitmap;
    uint32_t disabledBitmap;
    const char* caption;  // null: the faces alone show what it does
    // What the faces show; drawn when they are missing, and the accessible
    // name of a button without a caption.
    const char* faceCaption;
};

// In the order buttons are created (and take the tab order).
inline constexpr std::array<MessageButtonRow, 7> kMessageButtons = {{
    {kMessageButtonOk, kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused,
     kBitmapOkButtonDisabled, "OK", "OK"},
    {kMessageButtonRetry, kBitmapTryAgainButton, kBitmapTryAgainButtonPressed,
     kBitmapTryAgainButtonFocused, kBitmapTryAgainButtonDisabled, nullptr, "Try Again"},
    {kMessageButtonYes, kBitmapYesButton, kBitmapYesButtonPressed, kBitmapYesButtonFocused,
     kBitmapYesButtonDisabled, "&Yes", "Yes"},
    {kMessageButtonNo, kBitmapNoButton, kBitmapNoButtonPressed, kBitmapNoButtonFocused,
     kBitmapNoButtonDisabled, "&No", "No"},
    {kMessageButtonCancel, kBitmapCancelButton, kBitmapCancelButtonPressed,
     kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled, nullptr, "Cancel"},
    {kMessageButtonChoiceA, kBitmapSkipButton, kBitmapSkipButtonPressed, kBitmapSkipButtonFocused,
     kBitmapSkipButtonDisabled, nullptr, "Skip"},
    {kMessageButtonChoiceB, kBitmapStopButton, kBitmapStopButtonPressed, kBitmapStopButtonFocused,
     kBitmapStopButtonDisabled, nullptr, "Stop"},
}};

}  // namespace vantrel
