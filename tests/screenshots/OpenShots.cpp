// The open wizard and the Version Out Of Date dialog as users see them.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/open/OpenMessageFrame.h"
#include "app/open/QelMSEReadPassPhrase.h"
#include "app/open/ReadOpen.h"
#include "app/open/VersionOutOfDateDlg.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Shows the steps for opening a message without opening a real one. MessageFolder fills a
// temporary folder once and returns it for the file step; being static, the folder lasts until the
// program ends and is then removed. PassPhraseWizard builds a frame whose identification is
// already filled in, then shows and activates its pass phrase step.
const QString& MessageFolder() {
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        // Set before the writing starts, so a file that cannot be opened is skipped and not tried
        // again on later calls.
        filled = true;
        for (const char* name : {"Quarterly figures.qel", "Contract draft.qel", "Minutes.qel"}) {
            QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
            if (file.open(QIODevice::WriteOnly)) {
                file.write("sample");
            }
        }
    }
    static const QString path = dir.path();
    return path;
}

// A frame whose file was identified as addressed to bob, of `type`.
std::unique_ptr<QWidget> PassPhraseWizard(int type) {
    class Frame : public COpenMessageFrame {
    public:
        explicit Frame(int type) : COpenMessageFrame(nullptr, "/tmp/message.qel") {
            // Identification() gives read-only access, so the const is cast away to write the
            // result in by hand. This comes before the step is created, because the step is given
            // a pointer to the same object.
            const_cast<COpenIdentification&>(Identification())
                .SetIdentified("/tmp/message.qel", "bob@example.org", type);
            AddStep(new QelMSEReadPassPhrase(this, &Identification()));
        }
    };
    auto frame = std::make_unique<Frame>(type);
    frame->show();
    frame->CurrentStep()->Activate();
    return frame;
}

}  // namespace

VANTREL_SCREENSHOT("open-file-step", [] {
    auto step = std::make_unique<CReadOpen>(nullptr);
    step->setDirectory(MessageFolder());
    return step;
});
VANTREL_SCREENSHOT("open-passphrase-step", [] { return PassPhraseWizard(0); });
// Only the type number differs between the three pass phrase pictures: 0 is the plain one, 1 the
// return receipt and 2 the certified one.
VANTREL_SCREENSHOT("open-passphrase-step-return-receipt", [] { return PassPhraseWizard(1); });
VANTREL_SCREENSHOT("open-passphrase-step-certified", [] { return PassPhraseWizard(2); });
VANTREL_SCREENSHOT("version-out-of-date",
                   [] { return std::make_unique<CVersionOutOfDateDlg>(nullptr, 0x0102, 0x0103); });
