// "Get Latest Version": the signature server is asked for the download
// site of the newest version while a small wait window says so, and the
// site is opened in the browser. The question runs on a worker thread; the
// interface keeps painting and answering meanwhile. When the service cannot
// be reached, or names no http(s) site, the deployment's download site
// ("DownloadSite") is opened instead.
#pragma once

#include <QPointer>
#include <QString>

#include "app/open/VersionOutOfDateDlg.h"
#include "foundation/ResultCodes.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "platform/qt/Opener.h"

class QWidget;

namespace vantrel {

// Control ids of the wait window (dialog 3051).
inline constexpr int kUpdateWaitDialogId = 3051;
inline constexpr int kUpdateWaitTitleId = 6003;
inline constexpr int kUpdateWaitTextId = 6004;

// "Connecting to Orvek Central Key Directory...": "Downloading Installation
// Site", "Please standby...". Modeless, without buttons.
class CUpdateWaitWindow : public CQelDialog {
    Q_OBJECT

public:
    explicit CUpdateWaitWindow(QWidget* owner);
};

class CQelUpdate {
public:
    explicit CQelUpdate(QWidget* owner);
    virtual ~CQelUpdate();
    CQelUpdate(const CQelUpdate&) = delete;
    CQelUpdate& operator=(const CQelUpdate&) = delete;

    // Shows the wait window and asks on a worker; returns when the answer
    // is in, the window gone. 0 when the service named a site; E_FAIL when
    // the deployment's site stands in.
    virtual Result FetchDownloadSite();
    // Opens the site in the browser (failures are not reported).
    OpenStatus OpenSite();

    const QString& Site() const { return m_site; }

    // Where the site is asked for (the signature server by default; empty
    // restores it). Returns the previous fetcher.
    static DownloadSiteFetcher SetFetcher(DownloadSiteFetcher fetcher);
    // Called with the wait window while it is up (tests look at it and take
    // its picture); empty for none. Returns the previous one.
    using WaitWindowWatcher = std::function<void(CUpdateWaitWindow*)>;
    static WaitWindowWatcher SetWaitWindowWatcher(WaitWindowWatcher watcher);

private:
    QPointer<QWidget> m_owner;
    QString m_site;
};

}  // namespace vantrel
