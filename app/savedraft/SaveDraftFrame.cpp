/*
 * Runs the two-step draft wizard as a modal dialog whose result code is the user's decision. The
 * steps report by window messages, which OnWindowMessage hands to the handlers. A plain save or a
 * cancel ends the dialog at once, while an encrypted save first moves on to the phrase step and
 * ends when that step reports success.
 */
#include "app/savedraft/SaveDraftFrame.h"

#include "app/drafts/SaveDraftRules.h"
#include "app/savedraft/DraftOptionStep.h"
#include "app/savedraft/DraftPassPhraseStep.h"
#include "foundation/StringIds.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

constexpr int kStepWidth = 450;
constexpr int kStepHeight = 229;

}  // namespace

CSaveDraftFrame::CSaveDraftFrame(QWidget* owner, const std::string& senderAddress, int width,
                                 int height)
    : QMSFrame(owner, width, height, 25, 65, 7000, 3), m_sender(senderAddress) {
    m_option = new CDraftOptionStep(this, kStepWidth, kStepHeight);
    m_passPhrase = new CDraftPassPhraseStep(this, kStepWidth, kStepHeight);
    // The order of the AddStep calls gives the indexes that OnSaveEncrypted uses: 0 for the
    // options, 1 for the phrase.
    AddStep(m_option);
    AddStep(m_passPhrase);
}

CSaveDraftFrame::~CSaveDraftFrame() = default;

bool CSaveDraftFrame::OnInitDialog() {
    QMSFrame::OnInitDialog();
    setWindowTitle(QString::fromStdString(std::string(LoadStringText(kStrSaveAsDraftCaption))));
    return true;
}

int CSaveDraftFrame::DoModal() {
    // An answer queued in ModalAnswers is returned as it is, without opening the dialog, so no
    // handler runs and SaveAsNew stays false on a new frame.
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    const int result = exec();
    // Any other way of closing counts as a cancel, so callers meet just three results.
    return result == kSaveDraftPlain || result == kSaveDraftEncrypted ? result
                                                                      : kSaveDraftCancelled;
}

// Esc and the window's close button cancel as the CANCEL buttons do.
void CSaveDraftFrame::reject() {
    done(kSaveDraftCancelled);
}

LResult CSaveDraftFrame::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
        case WM_STEP_CANCEL:
            OnStepCancel();
            return 0;
        case WM_DRAFT_SAVE_PLAIN:
            OnSaveUnencrypted(wParam);
            return 0;
        case WM_DRAFT_SAVE_ENCRYPTED:
            OnSaveEncrypted(wParam);
            return 0;
        case WM_PASSPHRASE_OK:
            OnPassPhraseOk();
            return 0;
        default:
            return QMSFrame::OnWindowMessage(message, wParam, lParam);
    }
}

void CSaveDraftFrame::OnStepCancel() {
    done(kSaveDraftCancelled);
}

void CSaveDraftFrame::OnSaveUnencrypted(WParam saveAsNew) {
    m_saveAsNew = saveAsNew != 0 ? 1 : 0;
    done(kSaveDraftPlain);
}

void CSaveDraftFrame::OnSaveEncrypted(WParam saveAsNew) {
    // Kept now because the later WM_PASSPHRASE_OK does not carry the choice.
    m_saveAsNew = saveAsNew != 0 ? 1 : 0;
    Controller().SetState(0, kStepCompleted);
    Controller().SetState(1, kStepCurrent);
    // The step needs the sender's address before it is activated, as its phrase check and notice
    // concern that identity.
    m_passPhrase->SetAddress(m_sender);
    m_passPhrase->Activate();
}

void CSaveDraftFrame::OnPassPhraseOk() {
    done(kSaveDraftEncrypted);
}

}  // namespace vantrel
