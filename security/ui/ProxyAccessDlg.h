// "Proxy Access": the proxy server, its port and the proxy user name and
// password, opened from the proxy command of the mail views. OK stores all
// four (a refused store is silent and keeps the old values); Cancel stores
// nothing.
#pragma once

#include "foundation/ui/dialogs/QelDialog.h"

class QLineEdit;

namespace vantrel {

inline constexpr int kProxyAccessTemplate = 7510;
inline constexpr int kProxyServerEdit = 7511;
inline constexpr int kProxyServerLabel = 7512;
inline constexpr int kProxyPortEdit = 7513;
inline constexpr int kProxyPortLabel = 7514;
inline constexpr int kProxyUserEdit = 7515;
inline constexpr int kProxyUserLabel = 7516;
inline constexpr int kProxyPasswordEdit = 7517;
inline constexpr int kProxyPasswordLabel = 7518;
inline constexpr int kProxyAccessText = 7519;

class CProxyAccessDlg : public CQelDialog {
    Q_OBJECT

public:
    explicit CProxyAccessDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_serverEdit;
    QLineEdit* m_portEdit;
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
};

}  // namespace vantrel
