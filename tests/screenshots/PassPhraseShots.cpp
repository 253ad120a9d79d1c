// The pass-phrase prompt as a caller's window shows it: the identity's
// address above the masked edit, with a typed pass phrase.
#include <QLineEdit>

#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/theme/Theme.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

std::unique_ptr<QWidget> PromptDialog() {
    auto dialog = std::make_unique<CQelDialog>(nullptr, 3, true);
    dialog->setWindowTitle(QStringLiteral("Signature Phrase"));
    dialog->resize(320, 110);
    PassPhrasePrompt prompt;
    prompt.owner = dialog.get();
    prompt.labelRect = Rect{26, 24, 294, 44};
    prompt.editRect = Rect{26, 50, 294, 74};
    prompt.address = "ann@example.org";
    CreatePassPhrasePrompt(&prompt);
    PassPhraseEdit()->setText(QStringLiteral("a pass phrase"));
    PassPhraseEdit()->deselect();
    return dialog;
}

}  // namespace

VANTREL_SCREENSHOT("passphrase-prompt", PromptDialog);
