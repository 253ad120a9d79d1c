#include "app/open/QelMSEReadPassPhrase.h"

#include <QLineEdit>
#include <QPainter>

#include "app/seams/Notifier.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/ui/PassPhrasePrompt.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"

namespace vantrel {

namespace {

constexpr int kMargin = 22;
constexpr int kTextFont = 4;
constexpr int kBoldFont = 5;
constexpr ControlTableEntry kToolTips[] = {{kPassPhraseEditId, kStrPassPhraseTip, 0, 0, 0, 0, 0, 0}};

QString Text(uint32_t id) {
    return QString::fromStdString(std::string(LoadStringText(id)));
}

QLabel* MakeLabel(QWidget* parent, int id, uint32_t textId, int font) {
    auto* label = new QLabel(Text(textId), parent);
    label->setFont(ThemeFont(font));
    SetControlId(label, id);
    return label;
}

}  // namespace

QelMSEReadPassPhrase::QelMSEReadPassPhrase(QWidget* frame,
                                           const COpenIdentification* identification)
    : QMSElement(frame, kReadPassPhraseTemplate, 494, 229, kStrEnterTab, kStrSignatureTab),
      m_identification(identification) {
    SetToolTipTable(kToolTips);
}

QelMSEReadPassPhrase::~QelMSEReadPassPhrase() {
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
}

void QelMSEReadPassPhrase::CreateControls() {
    m_heading = MakeLabel(this, 5063, kStrOpenPassPhraseHeading, kBoldFont);
    const int type = m_identification->ReceiptType();
    if (type == 1) {
        m_noticeTitle = MakeLabel(this, 5017, kStrReturnReceiptRequested, kBoldFont);
        m_sendReceipt = new QCheckBox(Text(kStrSendReceipt), this);
        m_sendReceipt->setFont(ThemeFont(kTextFont));
        SetControlId(m_sendReceipt, kSendReceiptCheckId);
        m_sendReceipt->setChecked(true);
    } else if (type == 2) {
        m_noticeTitle = MakeLabel(this, 5016, kStrCertifiedVantrel, kBoldFont);
        m_noticeText = MakeLabel(this, 1214, kStrReceiptOnFirstOpenText, kTextFont);
        m_noticeText->setWordWrap(true);
    }
    m_addressLabel = MakeLabel(this, 4044, kStrPhraseAddressLabel, kTextFont);
    m_phraseLabel = MakeLabel(this, 4045, kStrPhraseLabel, kTextFont);
    m_addressPlace = new QWidget(this);
    SetControlId(m_addressPlace, 1252);
    m_editPlace = new QWidget(this);
    SetControlId(m_editPlace, 1253);
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
    LayoutPrompt();
}

void QelMSEReadPassPhrase::LayoutPrompt() {
    if (m_heading == nullptr) {
        return;
    }
    const int right = width() - kMargin;
    int y = kMargin;
    m_separatorY = kMargin;
    if (m_noticeTitle != nullptr) {
        m_noticeTitle->adjustSize();
        m_noticeTitle->move(kMargin, y);
        y = m_noticeTitle->geometry().bottom() + 1;
        QWidget* below = m_sendReceipt != nullptr ? static_cast<QWidget*>(m_sendReceipt)
                                                  : static_cast<QWidget*>(m_noticeText);
        const int w = right - kMargin;
        const int h = m_noticeText != nullptr ? m_noticeText->heightForWidth(w)
                                              : below->sizeHint().height();
        below->setGeometry(kMargin, y + 2, w, h);
        m_separatorY = below->geometry().bottom() + 1 + 10;
    }
    m_heading->adjustSize();
    m_heading->move(kMargin, m_separatorY + 11);
    const QPixmap decoration = LoadThemeBitmap(kBitmapPhrasePicture);
    const int top = std::max(m_heading->geometry().bottom() + 1 + 16,
                             m_separatorY + 11 + decoration.height() + 32);
    m_addressLabel->adjustSize();
    m_phraseLabel->adjustSize();
    const int labelWidth = std::max(m_addressLabel->width(), m_phraseLabel->width());
    const int fieldX = kMargin + labelWidth + 8;
    m_addressLabel->move(kMargin, top);
    m_addressPlace->setGeometry(fieldX, top, right - fieldX, m_addressLabel->height());
    const int editHeight = QFontMetrics(ThemeFont(kTextFont)).height() + 5 + 4;
    const int editTop = m_addressLabel->geometry().bottom() + 1 + 10;
    m_editPlace->setGeometry(fieldX, editTop, std::min(260, right - fieldX), editHeight);
    m_phraseLabel->move(kMargin, editTop + (editHeight - m_phraseLabel->height()) / 2);
    if (m_promptCreated) {
        if (QLabel* label = PassPhraseLabel()) {
            label->setGeometry(m_addressPlace->geometry());
        }
        if (QLineEdit* edit = PassPhraseEdit()) {
            edit->setGeometry(m_editPlace->geometry());
        }
    }
}

void QelMSEReadPassPhrase::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    LayoutPrompt();
}

void QelMSEReadPassPhrase::Activate() {
    QMSElement::Activate();
    if (m_sendReceipt != nullptr) {
        m_sendReceipt->setChecked(true);
    }
    LayoutPrompt();
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
    PassPhrasePrompt prompt;
    prompt.owner = this;
    const QRect label = m_addressPlace->geometry();
    const QRect edit = m_editPlace->geometry();
    prompt.labelRect = Rect {label.left(), label.top(), label.right() + 1, label.bottom() + 1};
    prompt.editRect = Rect {edit.left(), edit.top(), edit.right() + 1, edit.bottom() + 1};
    // Empty: the prompt takes the address from the file.
    prompt.address = m_identification->Address();
    prompt.secureFile = m_identification->Path();
    m_promptCreated = CreatePassPhrasePrompt(&prompt) == 0;
    if (m_promptCreated) {
        FocusPassPhrasePrompt();
    }
}

bool QelMSEReadPassPhrase::OnCommand(int controlId) {
    if (!isEnabled() || isHidden()) {
        return false;
    }
    if (controlId == kStepContinueId || controlId == 1) {
        OnOK();
        return true;
    }
    if (controlId == 2) {
        SendWindowMessage(Frame(), WM_STEP_CANCEL, 0, 0);
        return true;
    }
    return QMSElement::OnCommand(controlId);
}

void QelMSEReadPassPhrase::OnOK() {
    std::string decrypted;
    const Result result = m_identification->OpenWithOwnKey(&decrypted);
    if (result == 0) {
        m_decrypted = decrypted;
        const bool send = m_identification->ReceiptType() == 1 && SendReceipt();
        SendWindowMessage(Frame(), WM_PASSPHRASE_OK, send ? 1 : 0, 0);
        return;
    }
    if (const auto ids = PassPhraseNotice(result)) {
        Notice notice;
        notice.owner = this;
        notice.iconBitmap = kMessageIcon;
        notice.caption = std::string(LoadStringText(ids->caption));
        notice.text = FormatText(LoadStringText(ids->text),
                                 {EscapeMarkup(m_identification->Address())});
        notice.buttons = 256;
        notice.fallback = 256;
        GetNotifier().Show(notice);
    }
    if (result != E_KEY_NOT_ON_MACHINE && m_promptCreated) {
        FocusPassPhrasePrompt();
    }
}

void QelMSEReadPassPhrase::Draw(QPainter& painter) {
    const QPixmap decoration = LoadThemeBitmap(kBitmapPhrasePicture);
    if (m_identification->ReceiptType() != 0) {
        painter.setPen(ThemePen(0));
        painter.drawLine(kMargin, m_separatorY, width() - kMargin, m_separatorY);
        if (!decoration.isNull()) {
            painter.drawPixmap(width() - kMargin - decoration.width(), m_separatorY + 11,
                               decoration);
        }
    } else if (!decoration.isNull()) {
        painter.drawPixmap(width() - kMargin - decoration.width(), kMargin, decoration);
    }
    QMSElement::Draw(painter);
}

}  // namespace vantrel
