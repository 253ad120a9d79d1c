// The open wizard's one step: the receipt notice the sender asked for, the
// addressed identity and its signature phrase. CONTINUE opens the file with
// the identity's key into a private temporary file and tells the frame
// (WM_PASSPHRASE_OK, WPARAM 1 when a return receipt is to be sent); a wrong
// phrase is said and the step stays, its phrase selected.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <string>

#include "app/document/OpenIdentification.h"
#include "app/open/QelMSEPassPhraseBase.h"

namespace vantrel {

inline constexpr int kReadPassPhraseTemplate = 3005;
inline constexpr int kSendReceiptCheckId = 5018;

class QelMSEReadPassPhrase : public QelMSEPassPhraseBase {
    Q_OBJECT

public:
    QelMSEReadPassPhrase(QWidget* frame, const COpenIdentification* identification);
    ~QelMSEReadPassPhrase() override;

    void Activate() override;
    // The check of the typed phrase (CONTINUE).
    void OnOK() override;
    void Draw(QPainter& painter) override;

    // After a successful check: the decrypted temporary file.
    const std::string& DecryptedFile() const { return m_decrypted; }
    bool SendReceipt() const { return m_sendReceipt != nullptr && m_sendReceipt->isChecked(); }

protected:
    void CreateNotice() override;
    int LayoutNotice(int right) override;
    // Empty: the prompt takes the address from the file.
    std::string PromptAddress() const override { return m_identification->Address(); }
    std::string PromptSecureFile() const override { return m_identification->Path(); }

private:
    const COpenIdentification* m_identification;
    std::string m_decrypted;
    QLabel* m_noticeTitle = nullptr;
    QLabel* m_noticeText = nullptr;
    QCheckBox* m_sendReceipt = nullptr;
};

}  // namespace vantrel
