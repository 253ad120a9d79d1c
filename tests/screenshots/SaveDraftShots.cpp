// The save-as-draft wizard's two steps as users see them.
#include "app/savedraft/DraftOptionStep.h"
#include "app/savedraft/DraftPassPhraseStep.h"
#include "app/savedraft/SaveDraftFrame.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

// Each shot builds and shows a frame of its own for the same address. The second goes on from the
// option step: it ticks the encrypted choice first and only then sends the message, so the frame
// handles it with that choice made.
VANTREL_SCREENSHOT("save-draft-option-step", [] {
    auto frame = std::make_unique<CSaveDraftFrame>(nullptr, "ann@example.org");
    frame->show();
    return frame;
});
VANTREL_SCREENSHOT("save-draft-passphrase-step", [] {
    auto frame = std::make_unique<CSaveDraftFrame>(nullptr, "ann@example.org");
    frame->show();
    frame->OptionStep()->EncryptedButton()->setChecked(true);
    SendWindowMessage(frame.get(), WM_DRAFT_SAVE_ENCRYPTED, 1, 0);
    return frame;
});
