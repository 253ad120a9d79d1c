// The open wizard: identifies the chosen file by its header, refuses what
// it cannot open with a message (a newer version with the Version Out Of
// Date dialog), and asks for the signature phrase of the addressed identity
// on its one step. After IDOK the caller reads the decrypted temporary
// file, the address and the receipt type.
#pragma once

#include <string>

#include "app/document/OpenIdentification.h"
#include "app/open/VersionOutOfDateDlg.h"
#include "foundation/ui/wizard/QMSFrame.h"

namespace vantrel {

class QelMSEReadPassPhrase;

class COpenMessageFrame : public QMSFrame {
    Q_OBJECT

public:
    // The frame is width + 100 by height + 112 pixels.
    COpenMessageFrame(QWidget* owner, const std::string& path, int width = 450, int height = 250);
    ~COpenMessageFrame() override;

    // Identifies the file and adds the step; false (its box shown) when the
    // file is refused. Runs once, from DoModal.
    bool Prepare();
    // IDOK when the phrase was accepted, IDCANCEL otherwise.
    int DoModal();

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;
    void OnStepCancel();
    void OnPassPhraseOk(bool sendReceipt);

    const std::string& FilePath() const { return m_path; }
    const std::string& Address() const { return m_identification.Address(); }
    int ReceiptType() const { return m_receiptType; }
    QelMSEReadPassPhrase* PassPhraseStep() const { return m_step; }
    const COpenIdentification& Identification() const { return m_identification; }

    // How the download site is asked for (the Version Out Of Date dialog);
    // the signature server's download-site exchange unless set.
    static void SetDownloadSiteFetcher(DownloadSiteFetcher fetcher);

private:
    std::string m_path;
    COpenIdentification m_identification;
    int m_receiptType = 0;
    bool m_prepared = false;
    QelMSEReadPassPhrase* m_step = nullptr;
};

}  // namespace vantrel
