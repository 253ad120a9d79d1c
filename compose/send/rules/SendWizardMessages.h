// The messages of the send wizard: its steps report to the frame, the
// encrypt step's workers to the step. Beside the wizard messages of the
// toolkit (foundation/ui/wizard/WizardMessages.h).
#pragma once

#include <cstdint>

namespace vantrel {

// Options step: (3, delivery flags) to continue, (1, 0) to cancel.
inline constexpr uint32_t WM_SEND_OPTIONS_DONE = 0x47F;
// Encrypt step: (2, 0) pass finished, (4, code) pass aborted.
inline constexpr uint32_t WM_SEND_ENCRYPT_DONE = 0x480;
// Completion step, sent: (3, draft choice) by OK, (1, 0) by Cancel.
inline constexpr uint32_t WM_SEND_COMPLETE_CLOSED = 0x481;
// The encrypt step's stages, posted by its workers.
inline constexpr uint32_t WM_SEND_STAGE_FETCHED = 0x482;
inline constexpr uint32_t WM_SEND_STAGE_SIGNED = 0x483;
inline constexpr uint32_t WM_SEND_STAGE_ENCRYPTED = 0x484;
inline constexpr uint32_t WM_SEND_STAGE_SENT = 0x485;
// SafeHandoff step: (3, 0) send through SafeHandoff, (1, 0) go to completion.
inline constexpr uint32_t WM_SAFEHANDOFF_STEP_DONE = 0x48B;

// The message types (WPARAM) the steps use.
inline constexpr uint32_t kSendStepCancelled = 1;
inline constexpr uint32_t kSendStepContinue = 3;

// The completion step's draft choices (LPARAM of WM_SEND_COMPLETE_CLOSED).
inline constexpr uint32_t kCompleteNoDraft = 0;
inline constexpr uint32_t kCompleteEncryptedDraft = 7;
inline constexpr uint32_t kCompleteUnencryptedDraft = 8;

}  // namespace vantrel
