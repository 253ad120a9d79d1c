// "Login to Proxy Server": asks for the proxy user name and password when the
// proxy refuses the stored ones. Opens with the stored credentials; OK keeps
// what was typed, Cancel empties both.
#pragma once

#include <string>

#include "foundation/ui/dialogs/QelDialog.h"

class QLineEdit;

namespace vantrel {

inline constexpr int kProxyLoginTemplate = 7530;
inline constexpr int kProxyLoginUserEdit = 7531;
inline constexpr int kProxyLoginUserLabel = 7532;
inline constexpr int kProxyLoginPasswordEdit = 7533;
inline constexpr int kProxyLoginPasswordLabel = 7534;

class CProxyLoginDlg : public CQelDialog {
    Q_OBJECT

public:
    explicit CProxyLoginDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

private:
    QLineEdit* m_userEdit;
    QLineEdit* m_passwordEdit;
    std::string m_user;
    std::string m_password;
};

}  // namespace vantrel
