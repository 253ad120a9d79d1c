/*
 * Runs the dialog that opens a secured message file. DoModal has Prepare identify the file, which
 * ends in a notice and a cancel or in a pass-phrase step; that step then reports back through
 * window messages. On success the frame's path points to the decrypted file and the receipt type
 * reflects the user's answer.
 */
#include "app/open/OpenMessageFrame.h"

#include "app/open/QelMSEReadPassPhrase.h"
#include "app/seams/Notifier.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/strings/StringTable.h"
#include "security/exchange/SmallTransactions.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// The maker's web site that the beta-file box names: a deployment setting.
constexpr std::string_view kWebSiteSetting = "WebSite";
constexpr std::string_view kWebSiteFallback = "https://www.vantrel.example/";

DownloadSiteFetcher& Fetcher() {
    // Built on first use and shared by every frame, so a replaced fetcher stays in force until it
    // is replaced again.
    static DownloadSiteFetcher fetcher = FetchServiceDownloadSite;
    return fetcher;
}

}  // namespace

std::optional<std::string> FetchServiceDownloadSite() {
    CDownloadSiteTransaction download;
    std::string site;
    // A failed exchange and a reply without a site give the same empty result.
    if (download.Execute() != 0 || !download.GetDownloadSite(&site)) {
        return std::nullopt;
    }
    return site;
}

void COpenMessageFrame::SetDownloadSiteFetcher(DownloadSiteFetcher fetcher) {
    Fetcher() = std::move(fetcher);
}

COpenMessageFrame::COpenMessageFrame(QWidget* owner, const std::string& path, int width, int height)
    : QMSFrame(owner, width + 100, height + 112, 25, 65, 7000, 3), m_path(path) {
    setWindowTitle(QString::fromStdString(std::string(LoadStringText(kStrOpenTitle))));
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
}

COpenMessageFrame::~COpenMessageFrame() = default;

bool COpenMessageFrame::Prepare() {
    // The file is identified once. A repeated call shows no second notice and just tells whether a
    // step was made.
    if (m_prepared) {
        return m_step != nullptr;
    }
    m_prepared = true;
    const Result result = m_identification.Identify(m_path);
    // Handled ahead of the general notices, because this dialog shows the newest readable version
    // beside the file's own. The parent is the owner here, since this frame is not on screen yet.
    if (result == I_SECUREFILE_NEWER) {
        CVersionOutOfDateDlg versions(parentWidget(), static_cast<uint16_t>(kNewestReadableVersion),
                                      static_cast<uint16_t>(m_identification.FileVersion()),
                                      Fetcher());
        versions.DoModal();
        return false;
    }
    if (const auto ids = IdentificationNotice(result)) {
        Notice notice;
        notice.owner = parentWidget();
        notice.iconBitmap = kMessageIcon;
        notice.caption = std::string(LoadStringText(ids->caption));
        notice.text = std::string(LoadStringText(ids->text));
        // Only the beta text gets the web site appended, so that string has to end where an
        // address can follow.
        if (result == I_SECUREFILE_BETA) {
            notice.text += ReadDeploymentString(kWebSiteSetting, kWebSiteFallback);
        }
        notice.buttons = 256;
        // Returned by the fallback notifier when none is installed. The answer is not used: the
        // file is refused either way.
        notice.fallback = 256;
        GetNotifier().Show(notice);
        return false;
    }
    // Provisional until OnPassPhraseOk replaces it with the type that matches the user's answer.
    m_receiptType = m_identification.ReceiptType();
    m_step = new QelMSEReadPassPhrase(this, &m_identification);
    AddStep(m_step);
    return true;
}

int COpenMessageFrame::DoModal() {
    // A queued answer is returned at once: the file is not identified, no step is made and the
    // path stays as given.
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    if (!Prepare()) {
        // A refused file looks like a cancel to the caller; the notice has already been shown by
        // then.
        return kIdCancel;
    }
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

LResult COpenMessageFrame::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_STEP_CANCEL) {
        OnStepCancel();
        return 0;
    }
    if (message == WM_PASSPHRASE_OK) {
        // Only a wParam of exactly 1 asks for a receipt; any other value counts as no.
        OnPassPhraseOk(wParam == 1);
        return 0;
    }
    return QMSFrame::OnWindowMessage(message, wParam, lParam);
}

void COpenMessageFrame::OnStepCancel() {
    Cancel();
}

void COpenMessageFrame::OnPassPhraseOk(bool sendReceipt) {
    if (m_step != nullptr) {
        // From here the path no longer names the file that was passed in. Both results are stored
        // before done() ends the modal loop, so they are ready when DoModal returns.
        m_path = m_step->DecryptedFile();
    }
    m_receiptType = m_identification.AnsweredType(sendReceipt);
    done(QDialog::Accepted);
}

}  // namespace vantrel
