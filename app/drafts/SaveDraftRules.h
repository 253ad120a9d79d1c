// What the save-as-draft wizard decides without its windows: its results,
// the answer to a pass-phrase check, and the port the document runs it by.
#pragma once

#include <cstdint>
#include <string>

#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

// What the wizard ends with.
inline constexpr int kSaveDraftCancelled = 2;
inline constexpr int kSaveDraftPlain = 4023;
inline constexpr int kSaveDraftEncrypted = 4024;

// The answer to a check of the typed phrase: go on, or the box to show.
struct DraftPhraseAnswer {
    bool accepted = false;
    uint32_t caption = 0;
    uint32_t text = 0;  // takes the address for its %s
    unsigned buttons = 0;
    // The phrase edit gets the focus with its text selected afterwards.
    bool refocus = false;
};

// 0 and E_KEY_NOT_ACTIVATED (a right phrase, a signature not active) go on;
// a sender without a key file here, or one that cannot be read, is told so
// (6215 / 6216 under 6214); every other result is a wrong phrase (8020 under
// 8019, "try again").
DraftPhraseAnswer AnswerDraftPassPhrase(Result check);

// Runs the save-as-draft wizard for the sender: kSaveDraftCancelled,
// kSaveDraftPlain or kSaveDraftEncrypted; after the last two `saveAsNew`
// holds the choice of saving as a new draft.
class SaveDraftWizardPort {
public:
    virtual ~SaveDraftWizardPort() = default;
    virtual int RunSaveDraftWizard(NoticeOwner owner, const std::string& senderAddress,
                                   bool* saveAsNew) = 0;
};

}  // namespace vantrel
