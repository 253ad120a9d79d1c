/*
 * Asks for proxy credentials and holds the answer for the caller, without storing it in the
 * settings. The stored values only prefill the edits; User and Password stay empty until OnOK
 * copies the typed text.
 */
#include "security/ui/ProxyLoginDlg.h"

#include <QLineEdit>

#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "platform/qt/QtStrings.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/transport/ProxySettings.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

CProxyLoginDlg::CProxyLoginDlg(QWidget* parent) : CQelDialog(parent, kProxyLoginTemplate, 3, true) {
    setWindowTitle(LoadQString(kStrProxyLoginTitle));
    // Set first, because the rows take their width from it: 330 - 26 - 112 = 192 pixels for each
    // edit.
    setFixedSize(330, 150);
    m_userEdit = AddLabelledEdit(this, kProxyLoginUserLabel, LoadQString(kStrProxyLoginUserLabel),
                                 kProxyLoginUserEdit, 26, 112, 36, false);
    m_passwordEdit =
        AddLabelledEdit(this, kProxyLoginPasswordLabel, LoadQString(kStrProxyLoginPasswordLabel),
                        kProxyLoginPasswordEdit, 26, 112, 68, true);
    AddOkCancelButtons(this);
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
}

bool CProxyLoginDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    std::string server, user, password;
    int port = 0;
    // Server and port are fetched along with the credentials, but only user name and password are
    // shown.
    CProxySettings().GetSettings(&server, &port, &user, &password);
    m_userEdit->setText(QString::fromStdString(user));
    m_passwordEdit->setText(QString::fromStdString(password));
    WipeMemory(password.data(), password.size());
    m_userEdit->setFocus();
    return false;
}

void CProxyLoginDlg::OnOK() {
    m_user = m_userEdit->text().toStdString();
    m_password = m_passwordEdit->text().toStdString();
    CQelDialog::OnOK();
}

void CProxyLoginDlg::OnCancel() {
    m_user.clear();
    // Must precede clear, which sets the size to 0 and would leave nothing to overwrite.
    WipeMemory(m_password.data(), m_password.size());
    m_password.clear();
    CQelDialog::OnCancel();
}

}  // namespace vantrel
