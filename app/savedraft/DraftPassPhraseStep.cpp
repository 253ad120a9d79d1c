/*
 * Checks the typed phrase and either reports success to the frame or shows a notice and leaves the
 * step open for another try. AnswerDraftPassPhrase makes that decision and also supplies the
 * notice's texts, buttons and focus wish.
 */
#include "app/savedraft/DraftPassPhraseStep.h"

#include "app/drafts/SaveDraftRules.h"
#include "app/seams/Notifier.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/ui/PassPhrasePrompt.h"

namespace vantrel {

namespace {

constexpr ControlTableEntry kToolTips[] = {
    {kPassPhraseEditId, kStrDraftPassPhraseTip, 0, 0, 0, 0, 0, 0}};

}  // namespace

CDraftPassPhraseStep::CDraftPassPhraseStep(QWidget* frame, int width, int height)
    : QelMSEPassPhraseBase(frame, kDraftPassPhraseTemplate, width, height, kStrEnterTab,
                           kStrSignatureTab, kStrSaveDraftPassPhraseHeading, 5063) {
    SetToolTipTable(kToolTips);
}

void CDraftPassPhraseStep::OnOK() {
    const DraftPhraseAnswer answer = AnswerDraftPassPhrase(CheckPassPhrase());
    if (answer.accepted) {
        PostWindowMessage(Frame(), WM_PASSPHRASE_OK, 0, 0);
        return;
    }
    Notice notice;
    notice.owner = this;
    notice.iconBitmap = kMessageIcon;
    notice.caption = std::string(LoadStringText(answer.caption));
    // The address is escaped because the notice text is read as markup; a form such as "Name
    // <a@b>" would otherwise lose its bracketed part.
    notice.text = FormatText(LoadStringText(answer.text), {EscapeMarkup(Address())});
    notice.buttons = answer.buttons;
    notice.fallback = answer.buttons;
    GetNotifier().Show(notice);
    // The focus moves only after the notice has been shown, and only if the prompt exists.
    if (answer.refocus && PromptCreated()) {
        FocusPassPhrasePrompt();
    }
}

}  // namespace vantrel
