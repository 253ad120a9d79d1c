// The messages by which wizard steps report to their frame.
#pragma once

#include <cstdint>

namespace vantrel {

inline constexpr uint32_t WM_WIZARD_NEXT = 0x465;
inline constexpr uint32_t WM_WIZARD_RESTART = 0x467;
inline constexpr uint32_t WM_WIZARD_FINISH = 0x468;
inline constexpr uint32_t WM_WIZARD_GET_SENDER = 0x46A;
inline constexpr uint32_t WM_WIZARD_SET_ENTRY = 0x46B;
inline constexpr uint32_t WM_STEP_CANCEL = 0x46C;
inline constexpr uint32_t WM_DRAFT_SAVE_PLAIN = 0x46D;
inline constexpr uint32_t WM_DRAFT_SAVE_ENCRYPTED = 0x46E;
inline constexpr uint32_t WM_PASSPHRASE_OK = 0x46F;

}  // namespace vantrel
