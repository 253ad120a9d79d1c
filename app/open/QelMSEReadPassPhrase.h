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
#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

inline constexpr int kReadPassPhraseTemplate = 3005;
inline constexpr int kSendReceiptCheckId = 5018;

class QelMSEReadPassPhrase : public QMSElement {
    Q_OBJECT

public:
    QelMSEReadPassPhrase(QWidget* frame, const COpenIdentification* identification);
    ~QelMSEReadPassPhrase() override;

    void Activate() override;
    bool OnCommand(int controlId) override;
    // The check of the typed phrase (CONTINUE).
    void OnOK() override;
    void OnResize(int cx, int cy) override;
    void Draw(QPainter& painter) override;

    // After a successful check: the decrypted temporary file.
    const std::string& DecryptedFile() const { return m_decrypted; }
    bool SendReceipt() const { return m_sendReceipt != nullptr && m_sendReceipt->isChecked(); }
    int SeparatorY() const { return m_separatorY; }

protected:
    void CreateControls() override;

private:
    void LayoutPrompt();

    const COpenIdentification* m_identification;
    std::string m_decrypted;
    int m_separatorY = 22;
    QLabel* m_heading = nullptr;
    QLabel* m_noticeTitle = nullptr;
    QLabel* m_noticeText = nullptr;
    QCheckBox* m_sendReceipt = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_phraseLabel = nullptr;
    QWidget* m_addressPlace = nullptr;
    QWidget* m_editPlace = nullptr;
    bool m_promptCreated = false;
};

}  // namespace vantrel
