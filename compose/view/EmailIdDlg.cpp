#include "compose/view/EmailIdDlg.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "platform/qt/QtStrings.h"
#include "security/keystore/AddressFiles.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

constexpr int kMargin = 26;
constexpr int kButtonRoom = 14 + 23 + 12;

}  // namespace

uint32_t EmailIdWriteErrorString(Result result) {
    if (result == E_KEY_NOT_ON_MACHINE)
        return kStrEmailIdNotOnMachine;
    if (result == E_KEY_READ)
        return kStrEmailIdKeyRead;
    if (result == E_KEY_WRITE)
        return kStrEmailIdKeyWrite;
    return kStrEmailIdWriteUnknown;
}

CEmailIdDlg::CEmailIdDlg(QWidget* parent) : CQelDialog(parent, kEmailIdTemplate, 0, true) {
    setWindowTitle(LoadQString(kStrEmailIdTitle));
    m_helpFilePath = HelpFileOfSetting(kConfigHelpCompose);
    m_forLabel = new QLabel(LoadQString(kStrEmailIdFor), this);
    SetControlId(m_forLabel, kEmailIdForLabel);
    m_addressLabel = new QLabel(this);
    SetControlId(m_addressLabel, kEmailIdAddressLabel);
    QFont bold = m_addressLabel->font();
    bold.setBold(true);
    m_addressLabel->setFont(bold);
    m_addressLabel->setTextFormat(Qt::PlainText);
    m_edit = new QPlainTextEdit(this);
    SetControlId(m_edit, kEmailIdEdit);
    m_edit->setAccessibleName(QStringLiteral("Email ID"));
    m_edit->installEventFilter(this);
    m_note = new QLabel(LoadQString(kStrEmailIdNote), this);
    SetControlId(m_note, kEmailIdNote);
    m_note->setWordWrap(true);
    AddOkCancelBitmapButtons(
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled},
        "OK",
        {kBitmapCancelButton, kBitmapCancelButtonPressed, kBitmapCancelButtonFocused,
         kBitmapCancelButtonDisabled});
    resize(460, 320);
    setMinimumSize(360, 260);
}

void CEmailIdDlg::Arrange() {
    const int inner = width() - 2 * kMargin;
    m_forLabel->adjustSize();
    m_forLabel->move(kMargin, kMargin);
    m_addressLabel->setText(m_address);
    m_addressLabel->adjustSize();
    const int addressLeft = m_forLabel->geometry().right() + 7;
    m_addressLabel->setGeometry(addressLeft, kMargin, width() - kMargin - addressLeft,
                                m_addressLabel->sizeHint().height());
    const int noteHeight = m_note->heightForWidth(inner);
    const int noteTop = height() - kButtonRoom - noteHeight;
    m_note->setGeometry(kMargin, noteTop, inner, noteHeight);
    const int editTop =
        std::max(m_forLabel->geometry().bottom(), m_addressLabel->geometry().bottom()) + 9;
    m_edit->setGeometry(kMargin, editTop, inner, std::max(40, noteTop - 5 - editTop));
    const int buttonIds[] = {1, 2};
    AlignButtonsBottomRight(buttonIds);
}

void CEmailIdDlg::resizeEvent(QResizeEvent* event) {
    CQelDialog::resizeEvent(event);
    Arrange();
}

bool CEmailIdDlg::OnInitDialog() {
    CQelDialog::OnInitDialog();
    std::string text;
    if (ReadEmailIdFile(m_address.toStdString(), text) != S_OK) {
        CIconMessageBox box(this, kMessageIcon);
        box.ShowById(kStrEmailIdReadError, kStrEmailIdReadCaption, kMessageButtonOk,
                     kNoDefaultButton);
        QTimer::singleShot(0, this, [this] { done(2); });
        return true;
    }
    m_text = QString::fromStdString(text);
    if (m_text.isEmpty()) {
        m_text = LoadQString(kStrEmailIdPlaceholder);
    }
    m_edit->setPlainText(m_text);
    Arrange();
    m_edit->setFocus();
    return false;
}

bool CEmailIdDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusIn) {
        QTextCursor cursor = m_edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        m_edit->setTextCursor(cursor);
    }
    return CQelDialog::eventFilter(watched, event);
}

void CEmailIdDlg::OnOK() {
    m_text = m_edit->toPlainText();
    const Result result = WriteEmailIdFile(m_address.toStdString(), m_text.toStdString());
    if (result != S_OK) {
        CIconMessageBox box(this, kMessageIcon);
        box.ShowById(EmailIdWriteErrorString(result), kStrEmailIdWriteCaption, kMessageButtonOk,
                     kNoDefaultButton);
    }
    CQelDialog::OnOK();
}

}  // namespace vantrel
