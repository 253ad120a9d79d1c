/*
 * Edits the stored proxy settings in a dialog of fixed size. The constructor lays out the rows,
 * OnInitDialog fills them from CProxySettings, and OnOK writes them back through the same class.
 * Local copies of the password are overwritten once they have been handed on.
 */
#include "security/ui/ProxyAccessDlg.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/transport/ProxySettings.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {
// Label column, edit column and distance between row tops, in pixels.
constexpr int kLeft = 26;
constexpr int kEditLeft = 170;
constexpr int kRowStep = 32;
}  // namespace

CProxyAccessDlg::CProxyAccessDlg(QWidget* parent)
    : CQelDialog(parent, kProxyAccessTemplate, 3, true) {
    setWindowTitle(LoadQString(kStrProxyAccessTitle));
    // Must come before the rows and buttons: the text width and the edits are computed from the
    // dialog's width. Here the text gets 440 - 2 * 26 = 388 pixels.
    setFixedSize(440, 270);
    auto* text = new QLabel(LoadQString(kStrProxyAccessText), this);
    text->setFont(ThemeFont(0));
    text->setWordWrap(true);
    SetControlId(text, kProxyAccessText);
    const int textWidth = width() - 2 * kLeft;
    // The wrapped height depends on the font and the translated text, so the rows start 14 pixels
    // below wherever the text ends.
    text->setGeometry(kLeft, 30, textWidth, text->heightForWidth(textWidth));
    int top = text->y() + text->height() + 14;
    m_serverEdit = AddLabelledEdit(this, kProxyServerLabel, LoadQString(kStrProxyServerLabel),
                                   kProxyServerEdit, kLeft, kEditLeft, top, false);
    m_portEdit = AddLabelledEdit(this, kProxyPortLabel, LoadQString(kStrProxyPortLabel),
                                 kProxyPortEdit, kLeft, kEditLeft, top += kRowStep, false);
    m_portEdit->setValidator(new QIntValidator(0, 65535, m_portEdit));
    m_portEdit->resize(80, m_portEdit->height());
    m_userEdit = AddLabelledEdit(this, kProxyUserLabel, LoadQString(kStrProxyUserLabel),
                                 kProxyUserEdit, kLeft, kEditLeft, top += kRowStep, false);
    m_passwordEdit = AddLabelledEdit(this, kProxyPasswordLabel, LoadQString(kStrProxyPasswordLabel),
                                     kProxyPasswordEdit, kLeft, kEditLeft, top += kRowStep, true);
    AddOkCancelButtons(this);
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
}

bool CProxyAccessDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    std::string server, user, password;
    int port = 0;
    CProxySettings().GetSettings(&server, &port, &user, &password);
    m_serverEdit->setText(QString::fromStdString(server));
    m_portEdit->setText(QString::number(port));
    m_userEdit->setText(QString::fromStdString(user));
    m_passwordEdit->setText(QString::fromStdString(password));
    // The edit has its own copy by now, so the local one can be overwritten before its memory is
    // freed.
    WipeMemory(password.data(), password.size());
    m_serverEdit->setFocus();
    return false;
}

// Spaces around the server name are dropped, while user name and password are stored exactly as
// typed. An empty port field gives 0 from toInt.
void CProxyAccessDlg::OnOK() {
    std::string server = m_serverEdit->text().trimmed().toStdString();
    std::string user = m_userEdit->text().toStdString();
    std::string password = m_passwordEdit->text().toStdString();
    // The result is not shown: a refused store keeps the old values.
    CProxySettings().SetSettings(&server, m_portEdit->text().toInt(), &user, &password);
    // Only after SetSettings, which still needs the text.
    WipeMemory(password.data(), password.size());
    CQelDialog::OnOK();
}

}  // namespace vantrel
