#include "app/drafts/SaveDraftRules.h"

namespace vantrel {

DraftPhraseAnswer AnswerDraftPassPhrase(Result check) {
    DraftPhraseAnswer answer;
    switch (check) {
    case S_OK:
    case E_KEY_NOT_ACTIVATED:
        answer.accepted = true;
        return answer;
    case E_KEY_NOT_ON_MACHINE:
        answer.caption = 6214;
        answer.text = 6215;
        answer.buttons = 0x100;
        return answer;
    case E_KEY_READ:
        answer.caption = 6214;
        answer.text = 6216;
        answer.buttons = 0x100;
        return answer;
    default:
        answer.caption = 8019;
        answer.text = 8020;
        answer.buttons = 0x200;
        answer.refocus = true;
        return answer;
    }
}

}  // namespace vantrel
