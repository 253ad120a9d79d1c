/*
 * Asks for a download site on a worker thread while a small window is shown, then opens the site
 * found. FetchDownloadSite must run before OpenSite, since it fills m_site; both test the address
 * with SiteLink. The fetcher and the watcher are process-wide statics without a lock, replaced
 * through the two setters.
 */
#include "app/read/update/QelUpdate.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QThread>
#include <QUrl>
#include <memory>
#include <optional>

#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

namespace {

constexpr int kTextFont = 0;
constexpr int kBoldFont = 1;

QString Text(uint32_t id) {
    const std::string_view text = LoadStringText(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DownloadSiteFetcher& Fetcher() {
    static DownloadSiteFetcher fetcher = FetchServiceDownloadSite;
    return fetcher;
}

CQelUpdate::WaitWindowWatcher& Watcher() {
    static CQelUpdate::WaitWindowWatcher watcher;
    return watcher;
}

QLabel* MakeLabel(QWidget* parent, int id, uint32_t text, int font, int top) {
    auto* label = new QLabel(Text(text), parent);
    label->setFont(ThemeFont(font));
    SetControlId(label, id);
    // Sized now because the constructor reads the labels' heights and widths to place the second
    // one and fix the window size; a title 20 high puts the text at 26 + 20 + 10 = 56.
    label->adjustSize();
    label->move(24, top);
    return label;
}

// The link of a site: an http(s) address with a host, else empty.
QString SiteLink(const QString& site) {
    const QString link = WebsiteLink(site.trimmed());
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return QString();
    }
    return link;
}

}  // namespace

CUpdateWaitWindow::CUpdateWaitWindow(QWidget* owner)
    : CQelDialog(owner, kUpdateWaitDialogId, 0, false) {
    setWindowTitle(Text(kStrUpdateWaitCaption));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(false);
    QLabel* title = MakeLabel(this, kUpdateWaitTitleId, kStrUpdateWaitTitle, kBoldFont, 26);
    QLabel* text = MakeLabel(this, kUpdateWaitTextId, kStrUpdateWaitText, kTextFont,
                             26 + title->height() + 10);
    // The 48 added below is the labels' left margin of 24, counted on both sides.
    const int width = std::max({title->width(), text->width(),
                                QFontMetrics(font()).horizontalAdvance(windowTitle())}) +
                      48;
    setFixedSize(std::max(width, 300), text->geometry().bottom() + 26);
}

CQelUpdate::CQelUpdate(QWidget* owner) : m_owner(owner) {}

CQelUpdate::~CQelUpdate() = default;

DownloadSiteFetcher CQelUpdate::SetFetcher(DownloadSiteFetcher fetcher) {
    DownloadSiteFetcher previous = std::move(Fetcher());
    Fetcher() = fetcher ? std::move(fetcher) : DownloadSiteFetcher(FetchServiceDownloadSite);
    return previous;
}

CQelUpdate::WaitWindowWatcher CQelUpdate::SetWaitWindowWatcher(WaitWindowWatcher watcher) {
    WaitWindowWatcher previous = std::move(Watcher());
    Watcher() = std::move(watcher);
    return previous;
}

Result CQelUpdate::FetchDownloadSite() {
    CUpdateWaitWindow wait(m_owner.data());
    wait.show();

    // The worker owns nothing of ours but the answer it fills; the window
    // waits in an event loop, so the program goes on painting and serving
    // its sockets and timers while the service is asked.
    auto answer = std::make_shared<std::optional<std::string>>();
    QEventLoop loop;
    // The fetcher is copied here on the calling thread, so a later SetFetcher does not touch a
    // running request.
    QThread* worker = QThread::create([fetcher = Fetcher(), answer] {
        if (fetcher) {
            *answer = fetcher();
        }
    });
    // Queued, so a worker that finishes before exec leaves its quit waiting for the loop; a direct
    // quit would come too early and be lost, and the loop would never end.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    if (Watcher()) {
        Watcher()(&wait);
    }
    if (!worker->isFinished()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Joining comes first: the answer is read without a lock, and a QThread must not be deleted
    // while it runs.
    worker->wait();
    delete worker;

    // No answer and an unusable address are treated alike. The text is stored as received, and
    // OpenSite builds the link again.
    if (*answer && !SiteLink(QString::fromStdString(**answer)).isEmpty()) {
        m_site = QString::fromStdString(**answer);
        return 0;
    }
    m_site = QString::fromStdString(DeploymentDownloadSite());
    return E_FAIL;
}

OpenStatus CQelUpdate::OpenSite() {
    const QString link = SiteLink(m_site);
    // Reached, for example, when the deployment's site, which is stored unchecked, is not an
    // http(s) address.
    if (link.isEmpty()) {
        return OpenStatus::Refused;
    }
    return OpenLink(link);
}

}  // namespace vantrel
