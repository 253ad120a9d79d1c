/*
 * Asks for the phrase of the identity a message file is addressed to, and opens the file when
 * CONTINUE is pressed. The receipt type in the shared COpenIdentification decides which notice
 * CreateNotice builds, and LayoutNotice turns that notice into the separator position the base
 * lays out from. OnOK then either stores the decrypted file and tells the frame, or shows a
 * message and leaves the step in place.
 */
#include "app/open/QelMSEReadPassPhrase.h"

#include <QPainter>

#include "app/message/MessageKinds.h"
#include "app/seams/Notifier.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/ui/PassPhrasePrompt.h"

namespace vantrel {

namespace {

constexpr int kTextFont = 4;
constexpr int kBoldFont = 5;
constexpr ControlTableEntry kToolTips[] = {
    {kPassPhraseEditId, kStrPassPhraseTip, 0, 0, 0, 0, 0, 0}};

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

// The identification is borrowed and not deleted here, so it must outlive the calls that read it.
QelMSEReadPassPhrase::QelMSEReadPassPhrase(QWidget* frame,
                                           const COpenIdentification* identification)
    : QelMSEPassPhraseBase(frame, kReadPassPhraseTemplate, 494, 229, kStrEnterTab, kStrSignatureTab,
                           kStrOpenPassPhraseHeading, 5063),
      m_identification(identification) {
    SetToolTipTable(kToolTips);
}

QelMSEReadPassPhrase::~QelMSEReadPassPhrase() = default;

// The receipt type is read once to choose the controls, so the file must be identified before the
// controls are made. Other types get no title, which LayoutNotice takes as having no notice.
void QelMSEReadPassPhrase::CreateNotice() {
    const int type = m_identification->ReceiptType();
    if (type == kArrivedReturnReceiptAsked) {
        m_noticeTitle = MakeLabel(this, 5017, kStrReturnReceiptRequested, kBoldFont);
        m_sendReceipt = new QCheckBox(Text(kStrSendReceipt), this);
        m_sendReceipt->setFont(ThemeFont(kTextFont));
        SetControlId(m_sendReceipt, kSendReceiptCheckId);
        m_sendReceipt->setChecked(true);
    } else if (type == kArrivedCertified) {
        m_noticeTitle = MakeLabel(this, 5016, kStrCertifiedVantrel, kBoldFont);
        m_noticeText = MakeLabel(this, 1214, kStrReceiptOnFirstOpenText, kTextFont);
        m_noticeText->setWordWrap(true);
    }
}

int QelMSEReadPassPhrase::LayoutNotice(int right) {
    if (m_noticeTitle == nullptr) {
        return kMargin;
    }
    m_noticeTitle->adjustSize();
    m_noticeTitle->move(kMargin, kMargin);
    const int y = m_noticeTitle->geometry().bottom() + 1;
    // A title comes with either the check box or the text, so one of the two pointers is set here.
    QWidget* below = m_sendReceipt != nullptr ? static_cast<QWidget*>(m_sendReceipt)
                                              : static_cast<QWidget*>(m_noticeText);
    const int w = right - kMargin;
    // Wrapped text needs its height computed for the given width, while the check box uses its
    // size hint. With a title 16 high and a text 30 high, the text starts at 40, ends at 70 and
    // the separator lands at 80.
    const int h =
        m_noticeText != nullptr ? m_noticeText->heightForWidth(w) : below->sizeHint().height();
    below->setGeometry(kMargin, y + 2, w, h);
    return below->geometry().bottom() + 1 + 10;
}

void QelMSEReadPassPhrase::Activate() {
    // The box is ticked afresh at each activation, so an earlier untick does not survive a return
    // to the step.
    if (m_sendReceipt != nullptr) {
        m_sendReceipt->setChecked(true);
    }
    QelMSEPassPhraseBase::Activate();
}

void QelMSEReadPassPhrase::OnOK() {
    std::string decrypted;
    const Result result = m_identification->OpenWithOwnKey(&decrypted);
    if (result == 0) {
        // Stored before the message goes out, so that the frame can read DecryptedFile while
        // handling it. A failed try leaves the earlier value alone.
        m_decrypted = decrypted;
        const bool send =
            m_identification->ReceiptType() == kArrivedReturnReceiptAsked && SendReceipt();
        SendWindowMessage(Frame(), WM_PASSPHRASE_OK, send ? 1 : 0, 0);
        return;
    }
    // A result that has no notice of its own is passed over without a message.
    if (const auto ids = PassPhraseNotice(result)) {
        Notice notice;
        notice.owner = this;
        notice.iconBitmap = kMessageIcon;
        notice.caption = std::string(LoadStringText(ids->caption));
        // The address goes into markup text, so it is escaped to keep a character such as "<" from
        // being read as a tag.
        notice.text =
            FormatText(LoadStringText(ids->text), {EscapeMarkup(m_identification->Address())});
        notice.buttons = 256;
        notice.fallback = 256;
        GetNotifier().Show(notice);
    }
    // The edit gets the focus back for another try, except when the key is not on this machine,
    // which retyping cannot change.
    if (result != E_KEY_NOT_ON_MACHINE && PromptCreated()) {
        FocusPassPhrasePrompt();
    }
}

void QelMSEReadPassPhrase::Draw(QPainter& painter) {
    if (m_identification->ReceiptType() != kArrivedPlain) {
        painter.setPen(ThemePen(0));
        painter.drawLine(kMargin, SeparatorY(), width() - kMargin, SeparatorY());
    }
    DrawBitmaps(painter);
}

}  // namespace vantrel
