// "Error Sending" (dialog 3053): the user's SMTP server failed; the dialog
// says what it answered and offers the mail relay. OK (the Use Relay button)
// sends by the relay, Cancel keeps the error.
#pragma once

#include <QString>

#include "foundation/StringIds.h"
#include "foundation/ui/dialogs/QelDialog.h"

namespace vantrel {

class CMarkupLabel;

inline constexpr int kSendErrorTemplate = 3053;
inline constexpr int kSendErrorSignatureLabel = 5060;
inline constexpr int kSendErrorServerLabel = 5061;
inline constexpr int kSendErrorRelayLabel = 5062;

class CSendErrorDlg : public CQelDialog {
    Q_OBJECT

public:
    CSendErrorDlg(QWidget* parent, const QString& signature, const QString& server,
                  const QString& errorText);

    bool OnInitDialog() override;

    // The marked-up texts of the three labels, as made at construction.
    const QString& SignatureText() const { return m_signatureText; }
    const QString& ServerText() const { return m_serverText; }
    const QString& RelayText() const { return m_relayText; }

private:
    void Arrange();

    QString m_signatureText;
    QString m_serverText;
    QString m_relayText;
    CMarkupLabel* m_labels[3] = {};
};

}  // namespace vantrel
