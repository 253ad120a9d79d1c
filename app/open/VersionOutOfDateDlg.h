// "Vantrel Version Out Of Date": shown when a message file was written by a
// newer version; both versions and the download site, with "Go Website".
// The site is asked for on a worker: the dialog shows at once with the
// deployment's site and fills in the one the service names when it comes.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/ui/dialogs/QelDialog.h"

class QLabel;

namespace vantrel {

class QelBitmapButton;

// Control ids of the dialog.
inline constexpr int kVersionSiteId = 5027;
inline constexpr int kVersionThisId = 5028;
inline constexpr int kVersionFileId = 5029;

// "major.minor" of a version word (high byte major, low byte minor).
QString FormatVersionWord(uint16_t version);

// The link "Go Website" opens for the site text: an http(s) link as it
// stands (any case), a bare host given "http://"; empty for anything else.
QString WebsiteLink(const QString& site);

// The deployment's download site ("DownloadSite"), the address opened when
// the service does not name one.
std::string DeploymentDownloadSite();

// Asks the service for its download site; nothing when it does not answer.
// Runs on a worker thread.
using DownloadSiteFetcher = std::function<std::optional<std::string>()>;
// The fetcher of the program: the signature server's download site
// (exchange 1500/1600), nothing when the exchange fails.
std::optional<std::string> FetchServiceDownloadSite();

class CVersionOutOfDateDlg : public CQelDialog {
    Q_OBJECT

public:
    // Without a fetcher the deployment's site stays.
    CVersionOutOfDateDlg(QWidget* parent, uint16_t thisVersion, uint16_t fileVersion,
                         DownloadSiteFetcher fetcher = {});
    ~CVersionOutOfDateDlg() override;

    int DoModal();
    bool OnInitDialog() override;
    // "Go Website": opens the site's link, ends with IDOK.
    void OnOK() override;

    QString SiteText() const;
    // Whether the worker has answered (tests wait on it).
    bool SiteFetched() const { return m_fetched; }

signals:
    void siteFetched();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void StartFetch();

    uint16_t m_thisVersion;
    uint16_t m_fileVersion;
    DownloadSiteFetcher m_fetcher;
    bool m_fetched = false;
    QLabel* m_current;
    QLabel* m_latest;
    QLabel* m_thisValue;
    QLabel* m_fileValue;
    QLabel* m_download;
    QLabel* m_site;
    QelBitmapButton* m_go;
    QelBitmapButton* m_cancel;
};

}  // namespace vantrel
