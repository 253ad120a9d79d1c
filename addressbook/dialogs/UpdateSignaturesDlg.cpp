/*
 * Drives a SignatureUpdateWalk by posted window messages and shows how far it has got.
 * OnInitDialog builds the walk from the list, drafts and look-up port set beforehand and posts the
 * first WM_TICK_LOOKUP; OnTick then takes one step, refreshes counter and bar, and posts the next
 * tick while entries remain. The ways out share m_ended, so that a walk stopped by Cancel does not
 * also end in accept().
 */
#include "addressbook/dialogs/UpdateSignaturesDlg.h"

#include <QLabel>
#include <atomic>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/progress/QelProgressCtrl.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/KeyStore.h"

namespace vantrel {
namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 150;
constexpr int kMargin = 15;

// Only one walk runs at a time; a tick that arrives while a look-up pumps
// messages returns at once.
std::atomic<bool> g_inTick{false};

std::vector<std::string> ReadIdentities() {
    std::vector<std::string> addresses;
    // A file that could not be read is skipped; the others still count.
    ListKeyFiles(addresses, nullptr, nullptr, nullptr);
    return addresses;
}

}  // namespace

CUpdateSignaturesDlg::CUpdateSignaturesDlg(QWidget* parent, int total, int mode)
    : CUpdateSignaturesDlg(parent, total, mode, ReadIdentities()) {}

CUpdateSignaturesDlg::CUpdateSignaturesDlg(QWidget* parent, int total, int mode,
                                           std::vector<std::string> identities)
    : CQelDialog(parent, kUpdateSignaturesTemplate, 0, false),
      m_total(total),
      m_mode(mode),
      m_identities(std::move(identities)) {
    setWindowTitle("Updating Orvek Signatures");
    setFixedSize(kWidth, kHeight);
    m_title = new QLabel(this);
    SetControlId(m_title, kUpdateTitleId);
    m_title->setText(
        QString("Updating Orvek Signatures %1")
            .arg(QString::fromUtf8(LoadStringText(
                mode == kUpdateModeAddressBook ? kStrUpdateInAddressBook : kStrUpdateForDrafts))));
    m_title->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 20);
    m_counter = new QLabel(this);
    SetControlId(m_counter, kUpdateCounterId);
    m_counter->setGeometry(kMargin, kMargin + 26, kWidth - 2 * kMargin, 20);
    m_progress = new CQelProgressCtrl(this, kUpdateProgressId);
    m_progress->setGeometry(kMargin, kMargin + 52, kWidth - 2 * kMargin, 18);
    auto* cancel = new QelBitmapButton(this, 2);
    SetControlId(cancel, 2);
    cancel->LoadBitmaps(kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
                        kBitmapCancelButtonDisabled);
    cancel->SetFaceCaption("Cancel");
    cancel->SizeToContent();
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    const int buttons[] = {2};
    AlignButtonsBottomRight(buttons);
    SetCounter(1);
}

// Fills the "%d" marks of the loaded text from left to right: for entry 3 of 120 the first pass
// puts 3 in the first mark, and the second pass finds the next mark and puts in 120. A number
// without a mark is dropped.
void CUpdateSignaturesDlg::SetCounter(int current) {
    std::string text(LoadStringText(kStrSignatureCounter));
    const std::vector<std::string> args = {std::to_string(current), std::to_string(m_total)};
    for (const std::string& arg : args) {
        const size_t at = text.find("%d");
        if (at != std::string::npos) {
            text.replace(at, 2, arg);
        }
    }
    m_counter->setText(QString::fromStdString(text));
}

bool CUpdateSignaturesDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    // After ShowAsAt no walk is made and no tick is posted, so the picture stays as it was set.
    if (m_still) {
        return true;
    }
    if (m_identities.empty()) {
        m_ended = true;
        PostWindowMessage(this, WM_TICK_LOOKUP, 0, 0);  // ends with Cancel once running
        return true;
    }
    // The walk takes the values of the setters here, so they must be called before this; of the
    // identities, only the first is handed on.
    m_walk = std::make_unique<SignatureUpdateWalk>(m_total, m_mode, m_identities.front());
    m_walk->SetMainList(m_mainList);
    m_walk->SetDrafts(m_drafts);
    m_walk->SetBatchLookup(m_batchPort != nullptr ? m_batchPort : &m_exchangeBatches);
    m_walk->SetOwner(this);
    m_progress->SetPos(0);
    SetCounter(1);
    PostWindowMessage(this, WM_TICK_LOOKUP, 0, 0);
    return true;
}

void CUpdateSignaturesDlg::OnCancel() {
    // Stop writes the stamps still waiting before the dialog closes; a walk already over needs no
    // second ending.
    if (m_walk && !m_walk->Finished()) {
        m_walk->Stop();
        m_ended = true;
    }
    CQelDialog::OnCancel();
}

LResult CUpdateSignaturesDlg::OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_TICK_LOOKUP) {
        OnTick();
        return 0;
    }
    return CQelDialog::OnWindowMessage(message, wParam, lParam);
}

void CUpdateSignaturesDlg::OnTick() {
    if (!m_walk) {
        if (m_ended && isVisible()) {
            reject();  // no identity: nothing to do
        }
        return;
    }
    // A tick that comes before the dialog is on screen goes back into the queue, so no entry is
    // looked up while the progress cannot be seen.
    if (!isVisible()) {
        PostWindowMessage(this, WM_TICK_LOOKUP, 0, 0);
        return;
    }
    // Dropping a nested tick costs this walk nothing: the outer OnTick, still inside Step, posts
    // the next one itself.
    if (g_inTick.exchange(true)) {
        return;
    }
    const bool more = m_walk->Step();
    if (m_walk->Shown() > 0) {
        SetCounter(m_walk->Shown());
    }
    m_progress->SetPos(m_walk->Progress());
    g_inTick = false;
    if (more) {
        PostWindowMessage(this, WM_TICK_LOOKUP, 0, 0);
        return;
    }
    if (m_mainList != nullptr && m_mode == kUpdateModeAddressBook) {
        // The list is known here only by its rows interface, so the cast looks for a widget behind
        // it to repaint with the new signature states.
        if (auto* widget = dynamic_cast<QWidget*>(m_mainList)) {
            widget->update();
        }
    }
    // A Cancel during Step has already set m_ended and closed the dialog; accepting it then would
    // replace its result.
    if (!m_ended) {
        m_ended = true;
        accept();
    }
}

void CUpdateSignaturesDlg::ShowAsAt(int shown) {
    m_still = true;
    SetCounter(std::max(1, shown));
    // 30 of 120 gives 25; the test of the total avoids a division by zero.
    m_progress->SetPos(m_total > 0 ? shown * 100 / m_total : 0);
}

QString CUpdateSignaturesDlg::TitleText() const {
    return m_title->text();
}
QString CUpdateSignaturesDlg::CounterText() const {
    return m_counter->text();
}
int CUpdateSignaturesDlg::ProgressPosition() const {
    return m_progress->Position();
}

}  // namespace vantrel
