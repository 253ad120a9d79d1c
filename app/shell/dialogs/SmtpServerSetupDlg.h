// "SMTP Server Setup": per identity, whether mail goes through the mail
// relay or through an SMTP server of the user's own, kept in the identity's
// SMTP setup file. An empty server name means the relay.
#pragma once

#include <QString>
#include <cstdint>

#include "foundation/ui/dialogs/QelDialog.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vantrel {

inline constexpr int kSmtpSetupTemplate = 3045;
inline constexpr int kSmtpIdentityCombo = 1235;
inline constexpr int kSmtpRelayRadio = 4028;
inline constexpr int kSmtpServerRadio = 4029;
inline constexpr int kSmtpServerEdit = 5006;
inline constexpr int kSmtpPortEdit = 5019;
inline constexpr int kSmtpIdentityLabel = 5014;
inline constexpr int kSmtpSelectServerLabel = 5015;
inline constexpr int kSmtpServerLabel = 5024;
inline constexpr int kSmtpPortLabel = 5020;

// The deployment settings behind two tooltips.
inline constexpr const char* kSmtpExampleHostSetting = "SmtpExampleHost";
inline constexpr const char* kSmtpHelpPageSetting = "SmtpHelpPage";

class CSmtpServerSetupDlg : public CQelDialog {
    Q_OBJECT

public:
    CSmtpServerSetupDlg(QWidget* owner, const QString& address);

    bool OnInitDialog() override;
    void OnOK() override;

    // What the dialog holds (after the last exchange with its controls).
    const QString& Address() const { return m_address; }
    const QString& ServerName() const { return m_serverName; }
    uint16_t Port() const { return m_port; }
    uint32_t Mode() const { return m_mode; }

    // The port edit's text as a port: 1 to 65535, else nothing.
    static bool ParsePort(const QString& text, uint16_t& port);

private:
    void LoadSettings();
    void ShowServerMode(bool server);
    void Layout();

    QComboBox* m_identities;
    QRadioButton* m_relay;
    QRadioButton* m_server;
    QLineEdit* m_serverEdit;
    QLineEdit* m_portEdit;
    QString m_address;
    QString m_serverName;
    uint16_t m_port = 25;
    uint32_t m_mode = 0;
};

}  // namespace vantrel
