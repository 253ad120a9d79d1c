/*
 * Builds a wizard page from two labels and two empty placeholder widgets, which mark where the
 * address and the phrase edit of a separately created prompt belong. LayoutPrompt works out the
 * placeholder rectangles, and Activate hands them to CreatePassPhrasePrompt, so layout has to come
 * before creation. m_promptCreated records whether this step has a prompt, and it decides whether
 * later calls move, focus or destroy one. Derived steps steer the page through CreateNotice,
 * LayoutNotice, PromptAddress and PromptSecureFile.
 */
#include "app/open/QelMSEPassPhraseBase.h"

#include <QLineEdit>
#include <QPainter>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/ui/PassPhrasePrompt.h"

namespace vantrel {

namespace {

constexpr int kTextFont = 4;
constexpr int kBoldFont = 5;

QLabel* MakeLabel(QWidget* parent, int id, uint32_t textId, int font) {
    auto* label = new QLabel(QString::fromStdString(std::string(LoadStringText(textId))), parent);
    label->setFont(ThemeFont(font));
    SetControlId(label, id);
    return label;
}

}  // namespace

QelMSEPassPhraseBase::QelMSEPassPhraseBase(QWidget* frame, int templateId, int width, int height,
                                           int captionId1, int captionId2, uint32_t headingText,
                                           int headingId)
    : QMSElement(frame, templateId, width, height, captionId1, captionId2),
      m_headingText(headingText),
      m_headingId(headingId) {}

QelMSEPassPhraseBase::~QelMSEPassPhraseBase() {
    // DestroyPassPhrasePrompt takes no handle, so the flag is what ties the prompt to this step.
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
}

void QelMSEPassPhraseBase::CreateControls() {
    // The notice is made first because LayoutPrompt, the last call here, asks LayoutNotice to
    // place it.
    CreateNotice();
    m_heading = MakeLabel(this, m_headingId, m_headingText, kBoldFont);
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

int QelMSEPassPhraseBase::LayoutNotice(int) {
    return kMargin;
}

void QelMSEPassPhraseBase::LayoutPrompt() {
    // A null heading means CreateControls has not run yet, so a resize that arrives early has
    // nothing to place.
    if (m_heading == nullptr) {
        return;
    }
    const int right = width() - kMargin;
    m_separatorY = LayoutNotice(right);
    m_heading->adjustSize();
    m_heading->move(kMargin, m_separatorY + 11);
    const QPixmap decoration = LoadThemeBitmap(kBitmapPhrasePicture);
    // The address row clears both the heading and the picture. With the separator at 22, a heading
    // 20 high and a picture 60 high, the candidates are 69 and 125, so the row starts at 125. The
    // +1 is needed because QRect::bottom() is the last row inside the rectangle.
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
    // The edit is at most 260 wide and shrinks when the page leaves less room than that.
    m_editPlace->setGeometry(fieldX, editTop, std::min(260, right - fieldX), editHeight);
    m_phraseLabel->move(kMargin, editTop + (editHeight - m_phraseLabel->height()) / 2);
    // The prompt took its rectangles when it was created, so its two controls must be moved along
    // with the placeholders.
    if (m_promptCreated) {
        if (QLabel* label = PassPhraseLabel()) {
            label->setGeometry(m_addressPlace->geometry());
        }
        if (QLineEdit* edit = PassPhraseEdit()) {
            edit->setGeometry(m_editPlace->geometry());
        }
    }
}

void QelMSEPassPhraseBase::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    LayoutPrompt();
}

void QelMSEPassPhraseBase::Activate() {
    QMSElement::Activate();
    LayoutPrompt();
    // Coming back to the step replaces the earlier prompt, since the flag can stand for one prompt
    // at a time.
    if (m_promptCreated) {
        DestroyPassPhrasePrompt();
    }
    PassPhrasePrompt prompt;
    prompt.owner = this;
    const QRect label = m_addressPlace->geometry();
    const QRect edit = m_editPlace->geometry();
    // Rect gets exclusive right and bottom edges: an edit at x 110 and 260 wide has right() 369
    // and is passed as 370.
    prompt.labelRect = Rect{label.left(), label.top(), label.right() + 1, label.bottom() + 1};
    prompt.editRect = Rect{edit.left(), edit.top(), edit.right() + 1, edit.bottom() + 1};
    prompt.address = PromptAddress();
    prompt.secureFile = PromptSecureFile();
    m_promptCreated = CreatePassPhrasePrompt(&prompt) == 0;
    if (m_promptCreated) {
        FocusPassPhrasePrompt();
    }
}

void QelMSEPassPhraseBase::OnCancel() {
    if (Frame() == nullptr) {
        QMSElement::OnCancel();
        return;
    }
    SendWindowMessage(Frame(), WM_STEP_CANCEL, 0, 0);
}

void QelMSEPassPhraseBase::DrawBitmaps(QPainter& painter) {
    const QPixmap decoration = LoadThemeBitmap(kBitmapPhrasePicture);
    if (!decoration.isNull()) {
        // Without a notice the separator equals the margin and the picture starts there; a
        // separator at 80 puts it at 91.
        const int y = m_separatorY == kMargin ? kMargin : m_separatorY + 11;
        painter.drawPixmap(width() - kMargin - decoration.width(), y, decoration);
    }
    // The qualified call skips virtual dispatch; a plain Draw would come back here without end.
    QMSElement::Draw(painter);
}

void QelMSEPassPhraseBase::Draw(QPainter& painter) {
    DrawBitmaps(painter);
}

}  // namespace vantrel
