/*
 * Maps the result of a pass-phrase check to what the wizard does next: go on, or show one message
 * box. Each refusal fills in caption, text and buttons together.
 */
#include "app/drafts/SaveDraftRules.h"

#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"

namespace vantrel {

DraftPhraseAnswer AnswerDraftPassPhrase(Result check) {
    DraftPhraseAnswer answer;
    switch (check) {
        case S_OK:
        // Accepted leaves caption, text and buttons at 0, so test `accepted` before showing a box.
        case E_KEY_NOT_ACTIVATED:
            answer.accepted = true;
            return answer;
        case E_KEY_NOT_ON_MACHINE:
            answer.caption = kStrSignatureErrorCaption;
            answer.text = kStrSignatureNotFoundText;
            answer.buttons = kMessageButtonOk;
            return answer;
        case E_KEY_READ:
            answer.caption = kStrSignatureErrorCaption;
            answer.text = kStrSignatureUnreadableText;
            answer.buttons = kMessageButtonOk;
            return answer;
        // Any unlisted result lands here too, and this case alone asks for the focus back.
        default:
            answer.caption = kStrOrvekErrorCaption;
            answer.text = kStrWrongPhraseText;
            answer.buttons = kMessageButtonRetry;
            answer.refocus = true;
            return answer;
    }
}

}  // namespace vantrel
