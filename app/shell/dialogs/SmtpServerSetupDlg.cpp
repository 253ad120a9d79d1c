/*
 * Lets the user pick an identity and choose between the relay and a server of their own. The
 * constructor creates and places the controls, OnInitDialog fills the identity list, and
 * LoadSettings runs for the first identity shown and again whenever the selection changes, copying
 * the setup file into the members and the controls. ShowServerMode keeps radios and edits in step.
 * Nothing is written until OnOK has validated the controls and copied them back into the members.
 */
#include "app/shell/dialogs/SmtpServerSetupDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "app/shell/rules/SmtpServerName.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/Deployment.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {

namespace {
constexpr int kMargin = 26;
constexpr int kGap = 5;
constexpr int kRadioIndent = 15;
constexpr int kLabelFont = 0;
constexpr int kEditFont = 4;
constexpr uint16_t kDefaultPort = 25;

constexpr ControlTableEntry kToolTips[] = {
    {kSmtpIdentityCombo, kStrSmtpIdentityTip, 0, 0, 0, 0, 0, 0},
    {kSmtpRelayRadio, kStrSmtpRelayTip, 0, 0, 0, 0, 0, 0},
    {kSmtpServerRadio, kStrSmtpServerTip, 0, 0, 0, 0, 0, 0},
    {kSmtpServerEdit, kStrSmtpServerNameTip, 0, 0, 0, 0, 0, 0},
    {kSmtpPortEdit, kStrSmtpPortTip, 0, 0, 0, 0, 0, 0},
};

// The control id is also the string id of the label's text, so the two number ranges must stay in
// step for each label made here.
QLabel* AddLabel(QWidget* parent, int id) {
    auto* label = new QLabel(LoadQString(static_cast<uint32_t>(id)), parent);
    label->setFont(ThemeFont(kLabelFont));
    SetControlId(label, id);
    label->adjustSize();
    return label;
}
}  // namespace

CSmtpServerSetupDlg::CSmtpServerSetupDlg(QWidget* owner, const QString& address)
    : CQelDialog(owner, kSmtpSetupTemplate, 0, true), m_address(address) {
    setWindowTitle(LoadQString(kStrSmtpSetupTitle));
    setFixedSize(460, 232);
    SetControlTable(kToolTips);
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);

    QLabel* identityLabel = AddLabel(this, kSmtpIdentityLabel);
    m_identities = new QComboBox(this);
    m_identities->setFont(ThemeFont(kEditFont));
    SetControlId(m_identities, kSmtpIdentityCombo);
    identityLabel->setBuddy(m_identities);
    AddLabel(this, kSmtpSelectServerLabel);
    m_relay = new QRadioButton(LoadQString(kStrSmtpRelayChoice), this);
    m_server = new QRadioButton(LoadQString(kStrSmtpServerChoice), this);
    for (QRadioButton* radio : {m_relay, m_server}) {
        radio->setFont(ThemeFont(kLabelFont));
    }
    SetControlId(m_relay, kSmtpRelayRadio);
    SetControlId(m_server, kSmtpServerRadio);
    QLabel* serverLabel = AddLabel(this, kSmtpServerLabel);
    QLabel* portLabel = AddLabel(this, kSmtpPortLabel);
    m_serverEdit = new QLineEdit(this);
    m_portEdit = new QLineEdit(this);
    // Five characters are enough for 65535 but also admit 99999, so ParsePort still checks the
    // range.
    m_portEdit->setMaxLength(5);
    for (QLineEdit* edit : {m_serverEdit, m_portEdit}) {
        edit->setFont(ThemeFont(kEditFont));
    }
    SetControlId(m_serverEdit, kSmtpServerEdit);
    SetControlId(m_portEdit, kSmtpPortEdit);
    serverLabel->setBuddy(m_serverEdit);
    portLabel->setBuddy(m_portEdit);
    // Two tooltips name a host and a page of the deployment.
    m_serverEdit->setToolTip(
        LoadQString(kStrSmtpServerNameTip) +
        QString::fromStdString(ReadDeploymentString(kSmtpExampleHostSetting, "smtp.example.com")));
    m_portEdit->setToolTip(LoadQString(kStrSmtpPortTip) +
                           QString::fromStdString(ReadDeploymentString(
                               kSmtpHelpPageSetting, ServiceBaseUrl() + "/download")));

    AddOkCancelButtons(this);
    // The fourth face of Cancel is its focused one.
    if (auto* cancel = qobject_cast<QelBitmapButton*>(FindControl(this, kCancelButtonId))) {
        cancel->LoadBitmaps(kBitmapCancelButton, kBitmapCancelButtonPressed,
                            kBitmapCancelButtonFocused, kBitmapCancelButtonFocused);
    }
    // clicked comes from the user and not from setChecked, so ShowServerMode can set the radios
    // without calling itself again.
    connect(m_relay, &QRadioButton::clicked, this, [this] { ShowServerMode(false); });
    connect(m_server, &QRadioButton::clicked, this, [this] { ShowServerMode(true); });
    // Comes last because it measures and moves all the controls made above, with their fonts and
    // texts already set.
    Layout();
}

bool CSmtpServerSetupDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    std::vector<std::string> addresses;
    // Only the addresses are wanted; the other three outputs are passed as null.
    ListKeyFiles(addresses, nullptr, nullptr, nullptr);
    QStringList items;
    for (const std::string& a : addresses) {
        items << QString::fromStdString(a);
    }
    // The list is sorted, as the combo box of the template sorts.
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_identities->addItems(items);
    // The address given to the constructor is only a wish: if it is empty or not in the list, the
    // first identity is selected. MatchFixedString ignores case, in line with the sort above.
    int index = 0;
    if (!m_address.isEmpty()) {
        const int found = m_identities->findText(m_address, Qt::MatchFixedString);
        index = found >= 0 ? found : 0;
    }
    // -1 leaves the box without a selection when there are no identities; LoadSettings then sees
    // an empty address and shows the defaults.
    m_identities->setCurrentIndex(items.isEmpty() ? -1 : index);
    // Connected only after the list is filled and the selection made. Filling an empty combo box
    // selects its first item, and LoadSettings overwrites m_address; connected earlier, a list of
    // a and b with b requested would load a and then search for a.
    connect(m_identities, &QComboBox::currentIndexChanged, this, [this] { LoadSettings(); });
    // Without an identity there is no file to keep the choice in.
    if (QWidget* ok = FindControl(this, kOkButtonId)) {
        ok->setEnabled(!items.isEmpty());
    }
    // Called directly because the selection above was made before the signal was connected.
    LoadSettings();
    return false;
}

void CSmtpServerSetupDlg::LoadSettings() {
    // From here on m_address follows the combo box. Switching identity replaces what was typed for
    // the previous one with the stored values of the new one.
    m_address = m_identities->currentText();
    std::string server;
    uint16_t port = 0;
    uint32_t mode = 0;
    if (m_address.isEmpty() ||
        ReadSmtpSetupFile(m_address.toStdString(), server, port, mode) != 0) {
        // Nothing stored (or unreadable): the relay at the usual port.
        server.clear();
        // All three values are reset together, so nothing left behind by a failed read gets
        // through.
        port = kDefaultPort;
        mode = 0;
    }
    m_serverName = QString::fromStdString(server);
    // A stored port of 0 is no port: the usual one is shown instead.
    m_port = port != 0 ? port : kDefaultPort;
    // No control shows the mode; it is only carried from the file so that OnOK can write it back
    // unchanged.
    m_mode = mode;
    m_serverEdit->setText(m_serverName);
    m_portEdit->setText(QString::number(m_port));
    // The choice is derived from the name: an empty one selects the relay, any other selects the
    // server.
    ShowServerMode(!m_serverName.isEmpty());
}

// Disables the edits for the relay but leaves their text, so going back to the server choice
// brings the typed values back.
void CSmtpServerSetupDlg::ShowServerMode(bool server) {
    m_serverEdit->setEnabled(server);
    m_portEdit->setEnabled(server);
    // The radios are auto-exclusive, and Qt ignores unchecking the checked one of such a group.
    // When going to the relay, this line therefore changes nothing and the next one, by checking
    // the relay, clears the server radio.
    m_server->setChecked(server);
    m_relay->setChecked(!server);
    if (server) {
        m_serverEdit->setFocus();
    }
}

// Ignores blanks around the number and leaves port untouched on failure. Empty text, letters and a
// minus sign fail in toUInt; 0 and 70000 convert but fail the range test, without which 70000
// would be cut to 4464 by the cast.
bool CSmtpServerSetupDlg::ParsePort(const QString& text, uint16_t& port) {
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    if (!ok || value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

void CSmtpServerSetupDlg::OnOK() {
    // The OK button is disabled in this case, but OnOK also guards itself, as there is no identity
    // whose file could be written.
    if (m_identities->count() == 0) {
        return;
    }
    uint16_t port = 0;
    // The port is checked for the relay too, because it is stored with either choice.
    if (!ParsePort(m_portEdit->text(), port)) {
        CIconMessageBox box(this, kMessageIcon);
        box.ShowWithCaptionId(LoadQString(kStrSmtpPortErrorText), kSmtpSetupTemplate,
                              kMessageButtonOk, kNoDefaultButton);
        // With the relay chosen the edit is disabled and could not take the focus, so it is
        // enabled for the correction.
        m_portEdit->setEnabled(true);
        m_portEdit->setFocus();
        m_portEdit->selectAll();
        return;
    }
    const QString serverName = m_serverEdit->text().trimmed();
    // The name matters only for the server choice; with the relay, whatever the disabled edit
    // holds is ignored.
    if (m_server->isChecked() && !IsSmtpServerName(serverName.toStdString())) {
        CIconMessageBox box(this, kMessageIcon);
        const QString example = QString::fromStdString(
            EscapeMarkup(ReadDeploymentString(kSmtpExampleHostSetting, "smtp.example.com")));
        box.ShowWithCaptionId(FormatQString(kStrSmtpServerNameErrorText, {example}),
                              kSmtpSetupTemplate, kMessageButtonOk, kNoDefaultButton);
        m_serverEdit->setFocus();
        m_serverEdit->selectAll();
        return;
    }
    // The members change only after both checks have passed, so a rejected entry leaves the loaded
    // values in place. They are set before the write, and the accessors return them whether or not
    // it succeeds.
    m_address = m_identities->currentText();
    m_port = port;
    // An empty name is how the relay is stored, and LoadSettings reads it back the same way.
    m_serverName = m_relay->isChecked() ? QString() : serverName;
    if (WriteSmtpSetupFile(m_address.toStdString(), m_serverName.toStdString(), m_port, m_mode) !=
        0) {
        CIconMessageBox box(this, kMessageIcon);
        box.ShowById(kStrSmtpSaveErrorText, kStrSmtpSaveErrorCaption, kMessageButtonOk,
                     kNoDefaultButton);
    }
    CQelDialog::OnOK();
}

// Works from top to bottom, as each row is placed against the one above: the identity row, the
// heading, the two radios, then the server and port rows.
void CSmtpServerSetupDlg::Layout() {
    const int right = width() - kMargin;
    QSize size;
    FitControlToText(this, kSmtpIdentityLabel, kLabelFont, size, 0);
    MoveControlTo(this, kSmtpIdentityLabel, kMargin, kMargin);
    m_identities->setFixedHeight(GetStandardControlHeight());
    PlaceControlRightOf(this, kSmtpIdentityCombo, kSmtpIdentityLabel, kGap);
    MoveControlTopTo(this, kSmtpIdentityCombo, kMargin);
    SetControlRight(this, kSmtpIdentityCombo, right);
    CenterControlVertically(this, kSmtpIdentityLabel, kSmtpIdentityCombo);

    FitControlToText(this, kSmtpSelectServerLabel, kLabelFont, size, 0);
    PlaceControlBelowAligned(this, kSmtpSelectServerLabel, kSmtpIdentityLabel, 0);
    PlaceControlBelow(this, kSmtpSelectServerLabel, kSmtpIdentityCombo, kGap);
    MoveControlLeftTo(this, kSmtpSelectServerLabel, kMargin);

    for (QRadioButton* radio : {m_relay, m_server}) {
        radio->adjustSize();
    }
    PlaceControlBelow(this, kSmtpRelayRadio, kSmtpSelectServerLabel, kGap);
    MoveControlLeftTo(this, kSmtpRelayRadio, kMargin + kRadioIndent);
    SetControlRight(this, kSmtpRelayRadio, right);
    PlaceControlBelow(this, kSmtpServerRadio, kSmtpRelayRadio, kGap);
    MoveControlLeftTo(this, kSmtpServerRadio, kMargin + kRadioIndent);
    SetControlRight(this, kSmtpServerRadio, right);

    FitControlToText(this, kSmtpServerLabel, kLabelFont, size, 0);
    // Saved at once, because fitting the port label reuses the same size variable.
    const int serverLabelWidth = size.width();
    FitControlToText(this, kSmtpPortLabel, kLabelFont, size, 0);
    const int labelWidth = std::max(serverLabelWidth, size.width());
    const int labelLeft = kMargin + kRadioIndent;
    // The edits start after the wider label: with labels 90 and 60 wide that is 41 + 90 + 5 = 136,
    // and the server edit runs to 434, the right margin of the 460 wide dialog.
    const int editLeft = labelLeft + labelWidth + kGap;
    Rect radio;
    GetControlRect(this, kSmtpServerRadio, radio);
    const int editHeight = GetStandardControlHeight();
    m_serverEdit->setGeometry(editLeft, radio.bottom + kGap, right - editLeft, editHeight);
    // One row and one more gap below the server edit: with the radio ending at 130 and edits 22
    // high, the server edit starts at 135 and this one at 162.
    m_portEdit->setGeometry(editLeft, radio.bottom + 2 * kGap + editHeight, 80, editHeight);
    for (int id : {kSmtpServerLabel, kSmtpPortLabel}) {
        QWidget* label = FindControl(this, id);
        // Both labels get the common width and right alignment, so their texts end at the same
        // distance from the edits.
        label->resize(labelWidth, label->height());
        static_cast<QLabel*>(label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoveControlLeftTo(this, id, labelLeft);
    }
    // The labels are adjusted to the edits, so this has to wait until the edits have their
    // geometry; centring comes first and the baseline alignment has the last word.
    CenterControlVertically(this, kSmtpServerLabel, kSmtpServerEdit);
    AlignBaselineWithEdit(this, m_serverEdit, kEditFont, kSmtpServerLabel, kLabelFont, 1);
    CenterControlVertically(this, kSmtpPortLabel, kSmtpPortEdit);
    AlignBaselineWithEdit(this, m_portEdit, kEditFont, kSmtpPortLabel, kLabelFont, 1);
    const int buttons[] = {kOkButtonId, kCancelButtonId};
    AlignButtonsBottomRight(buttons);
}

}  // namespace vantrel
