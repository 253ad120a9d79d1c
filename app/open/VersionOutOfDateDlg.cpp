/*
 * Shows two version numbers and a download link, and looks up a better link in the background. The
 * constructor fills the site label from the deployment setting, OnInitDialog starts the worker,
 * and the worker's finished signal may replace the label's text. That label is the one place the
 * current site is held: OnOK reads it at the moment of the click, so pressing the button before
 * the answer arrives opens the deployment's site.
 */
#include "app/open/VersionOutOfDateDlg.h"

#include <QLabel>
#include <QThread>
#include <memory>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/Opener.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

constexpr int kTemplateId = 3049;
constexpr int kMargin = 26;
constexpr int kGap = 5;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// The site shown until the service names one: a deployment setting.
constexpr std::string_view kSiteSetting = "DownloadSite";
constexpr std::string_view kSiteFallback = "https://www.vantrel.example/download";
constexpr int kTextFont = 4;
constexpr int kBoldFont = 5;

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text, int font) {
    auto* label = new QLabel(text, parent);
    label->setFont(ThemeFont(font));
    SetControlId(label, id);
    return label;
}

}  // namespace

std::string DeploymentDownloadSite() {
    return ReadDeploymentString(kSiteSetting, kSiteFallback);
}

// The low byte is printed as a plain number without padding: 0x0203 gives "2.3" and 0x010A gives
// "1.10".
QString FormatVersionWord(uint16_t version) {
    return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xFF);
}

QString WebsiteLink(const QString& site) {
    const QString text = site.trimmed();
    // A space inside the text marks it as something other than an address; spaces at the ends were
    // already trimmed.
    if (text.isEmpty() || text.contains(QLatin1Char(' '))) {
        return {};
    }
    // The lower-case copy serves the comparisons alone. The text is returned with its own case,
    // because the path of a link can be case-sensitive.
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
        return text;
    }
    // Another scheme is not a web site.
    if (lower.contains(QLatin1String("://")) || lower.contains(QLatin1Char(':'))) {
        return {};
    }
    return QStringLiteral("http://") + text;
}

CVersionOutOfDateDlg::CVersionOutOfDateDlg(QWidget* parent, uint16_t thisVersion,
                                           uint16_t fileVersion, DownloadSiteFetcher fetcher)
    : CQelDialog(parent, kTemplateId, 0, true),
      m_thisVersion(thisVersion),
      m_fileVersion(fileVersion),
      m_fetcher(std::move(fetcher)) {
    setWindowTitle(Text(kStrVersionOutOfDateTitle));
    m_current = MakeLabel(this, 5025, Text(kStrCurrentVersionLabel), kTextFont);
    m_latest = MakeLabel(this, 5026, Text(kStrLatestVersionLabel), kTextFont);
    m_thisValue = MakeLabel(this, kVersionThisId, FormatVersionWord(thisVersion), kBoldFont);
    m_fileValue = MakeLabel(this, kVersionFileId, FormatVersionWord(fileVersion), kBoldFont);
    m_download = MakeLabel(this, 1214, Text(kStrDownloadLabel), kTextFont);
    m_download->setWordWrap(true);
    m_site = MakeLabel(this, kVersionSiteId, QString::fromStdString(DeploymentDownloadSite()),
                       kBoldFont);
    m_site->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_go = new QelBitmapButton(this, kIdOk);
    SetControlId(m_go, kIdOk);
    m_go->setText(Text(kStrGoWebsite));
    m_go->LoadBitmaps(kBitmapGoWebsiteButton, kBitmapGoWebsiteButtonPressed,
                      kBitmapGoWebsiteButtonFocused, kBitmapGoWebsiteButtonDisabled);
    m_go->SizeToContent();
    m_go->setDefault(true);
    m_cancel = new QelBitmapButton(this, kIdCancel);
    SetControlId(m_cancel, kIdCancel);
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->LoadBitmaps(kBitmapCancelButton, kBitmapCancelButtonPressed,
                          kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled);
    m_cancel->SizeToContent();
    connect(m_go, &QAbstractButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    // Resizing waits until the labels exist, because resizeEvent calls Layout, which dereferences
    // them.
    resize(420, 190);
    Layout();
}

CVersionOutOfDateDlg::~CVersionOutOfDateDlg() = default;

int CVersionOutOfDateDlg::DoModal() {
    // An answer already queued is returned as it stands, without running exec, so no dialog
    // appears.
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    // Closing the dialog in any way other than accept counts as Cancel.
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
}

bool CVersionOutOfDateDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    Layout();
    CenterWindow(parentWidget());
    StartFetch();
    return true;
}

void CVersionOutOfDateDlg::StartFetch() {
    if (!m_fetcher) {
        return;
    }
    // The worker owns what it fills; the answer comes back as a queued call
    // that is dropped when the dialog has gone.
    auto answer = std::make_shared<std::optional<std::string>>();
    // The worker gets its own copy of the fetcher and a share of the answer. It touches no member
    // of the dialog, so the dialog may be destroyed while the fetch is still running.
    QThread* worker = QThread::create([fetcher = m_fetcher, answer] { *answer = fetcher(); });
    // Passing this as the context makes the handler run on the dialog's thread, where labels may
    // be changed. The signal comes after the worker's function has returned, so the answer is
    // complete when it is read.
    connect(worker, &QThread::finished, this, [this, answer] {
        if (*answer && !WebsiteLink(QString::fromStdString(**answer)).isEmpty()) {
            m_site->setText(QString::fromStdString(**answer));
            Layout();
        }
        // Set whether or not the site changed, and before the signal, so that a slot already sees
        // SiteFetched() as true.
        m_fetched = true;
        emit siteFetched();
    });
    // The thread object has no parent. Tying its deletion to itself frees it even when the dialog
    // is gone by then.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

QString CVersionOutOfDateDlg::SiteText() const {
    return m_site->text();
}

void CVersionOutOfDateDlg::OnOK() {
    const QString link = WebsiteLink(m_site->text());
    if (!link.isEmpty()) {
        OpenLink(link);
    }
    // The dialog closes as accepted even if the text gave no link to open.
    accept();
}

void CVersionOutOfDateDlg::resizeEvent(QResizeEvent* event) {
    CQelDialog::resizeEvent(event);
    Layout();
}

// Runs again whenever the width or the site text changes. Each row is placed from the bottom of
// the one above, so the order of the moves matters.
void CVersionOutOfDateDlg::Layout() {
    // The download text is left out because it wraps: its width is fixed further down and its
    // height follows from that.
    for (QLabel* label : {m_current, m_latest, m_thisValue, m_fileValue, m_site}) {
        label->adjustSize();
    }
    m_current->move(kMargin, kMargin);
    m_latest->move(kMargin, m_current->geometry().bottom() + 1 + kGap);
    // Both values share a column to the right of the wider caption: captions 90 and 110 wide put
    // it at 26 + 110 + 5 = 141.
    const int valueX = kMargin + std::max(m_current->width(), m_latest->width()) + kGap;
    m_thisValue->move(valueX, m_current->y());
    m_fileValue->move(valueX, m_latest->y());
    const int wrap = width() - 2 * kMargin;
    m_download->setFixedWidth(wrap);
    m_download->setFixedHeight(m_download->heightForWidth(wrap));
    m_download->move(kMargin, m_latest->geometry().bottom() + 1 + 3 * kGap);
    m_site->move(kMargin, m_download->geometry().bottom() + 1 + kGap);
    const int ids[] = {kIdOk, kIdCancel};
    AlignButtonsBottomRight(ids);
}

}  // namespace vantrel
