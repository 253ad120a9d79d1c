/*
 * Builds the wizard page that asks how a draft is stored, and turns the checked controls into one
 * message to the frame. CreateControls makes the widgets and loads the bitmaps, then Layout places
 * them in a column. The bitmaps are no widgets: Layout only computes their rectangles, and Draw
 * paints them there. Layout therefore runs again after each size change, or the pictures would
 * stay behind while the buttons move.
 */
#include "app/savedraft/DraftOptionStep.h"

#include <QPainter>

#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

namespace {

constexpr int kLeft = 26;
constexpr int kTop = 26;
constexpr int kRightMargin = 22;
constexpr int kTextFont = 4;
constexpr int kBoldFont = 5;
constexpr int kSmallFont = 2;  // the theme's italic text font
constexpr ControlTableEntry kToolTips[] = {
    {kDraftPlainRadioId, kStrDraftPlainTip, 0, 0, 0, 0, 0, 0},
    {kDraftEncryptedRadioId, kStrDraftEncryptedTip, 0, 0, 0, 0, 0, 0},
};

template <typename Widget>
Widget* Make(QWidget* parent, int id, const char* text, int font) {
    auto* widget = new Widget(QString::fromUtf8(text), parent);
    widget->setFont(ThemeFont(font));
    SetControlId(widget, id);
    return widget;
}

}  // namespace

CDraftOptionStep::CDraftOptionStep(QWidget* frame, int width, int height)
    : QMSElement(frame, kDraftOptionTemplate, width, height, kStrSaveTab, kStrOptionTab) {
    SetToolTipTable(kToolTips);
}

void CDraftOptionStep::CreateControls() {
    m_question = Make<QLabel>(this, 1214, "How should Vantrel save this draft?", kBoldFont);
    m_plain =
        Make<QRadioButton>(this, kDraftPlainRadioId, "Save as draft - &unencrypted", kTextFont);
    m_encrypted =
        Make<QRadioButton>(this, kDraftEncryptedRadioId, "Save as draft - &encrypted", kTextFont);
    m_requires = Make<QLabel>(this, 4042, "(will require signature phrase to reopen)", kSmallFont);
    m_saveAsNew = Make<QCheckBox>(this, kDraftSaveAsNewCheckId, "Save as &new draft?", kTextFont);
    m_note = Make<QLabel>(this, 5103,
                          "NOTE:  A copy of all attachments will be made and any alterations to "
                          "the original attached file will be reflected in the Vantrel when the "
                          "draft is reopened.",
                          kTextFont);
    m_note->setWordWrap(true);
    m_plainBitmap = LoadThemeBitmap(kBitmapDraftPlain);
    m_encryptedBitmap = LoadThemeBitmap(kBitmapDraftEncrypted);
    m_saveAsNew->setChecked(true);
    // Radio buttons with the same parent exclude each other, so checking the encrypted one clears
    // this one. One of the two is thus checked from the start, and OnOK needs to test only this
    // one.
    m_plain->setChecked(true);
    AddStepButton(kStepContinueId, QStringLiteral("Continue"));
    AddStepButton(2, QStringLiteral("Cancel"));
    Layout();
}

void CDraftOptionStep::Layout() {
    // A resize may come before CreateControls has run. The question label is the first control
    // made, so null here means there is nothing to place yet.
    if (m_question == nullptr) {
        return;
    }
    auto below = [](QWidget* control, QWidget* above, int gap) {
        control->adjustSize();
        // QRect::bottom() is y + height - 1, so the 1 leads to the first free row: a control at y
        // 26 with height 20 has its bottom at 45, and with a gap of 5 the next starts at 51.
        control->move(above->x(), above->geometry().bottom() + 1 + gap);
    };
    m_question->adjustSize();
    m_question->move(kLeft, kTop);
    below(m_plain, m_question, 5);
    below(m_encrypted, m_plain, 5);
    below(m_requires, m_encrypted, 5);
    below(m_saveAsNew, m_requires, 20);
    // At the default width of 450 the note gets 450 - 22 - 26 = 402 pixels. The floor of 40 keeps
    // the width positive in a very narrow step, as the wrapped height is computed from it.
    const int noteWidth = std::max(40, width() - kRightMargin - kLeft);
    m_note->setGeometry(kLeft, m_saveAsNew->geometry().bottom() + 1 + 5, noteWidth,
                        m_note->heightForWidth(noteWidth));

    // Each bitmap 2 pixels right of its button's text, centred on it; both
    // at the larger of the two x positions.
    auto textRight = [](const QRadioButton* button) {
        return button->x() + button->sizeHint().width();
    };
    const int x = std::max(textRight(m_plain), textRight(m_encrypted)) + 2;
    auto centred = [x](const QWidget* button, const QPixmap& bitmap) {
        // The device-independent size keeps the rectangle in layout units: a pixmap of 64 pixels
        // with a ratio of 2 takes 32. A bitmap that did not load gets an empty rectangle, and Draw
        // skips it.
        const QSize size = bitmap.isNull() ? QSize(0, 0) : bitmap.deviceIndependentSize().toSize();
        // A bitmap taller than its button starts above it: for a button at y 51 with height 20 and
        // a bitmap of height 32, y is 51 + (20 - 32) / 2 = 45.
        return QRect(QPoint(x, button->y() + (button->height() - size.height()) / 2), size);
    };
    m_plainRect = centred(m_plain, m_plainBitmap);
    m_encryptedRect = centred(m_encrypted, m_encryptedBitmap);
    update();
}

bool CDraftOptionStep::OnInitDialog() {
    const bool result = QMSElement::OnInitDialog();
    Layout();
    return result;
}

void CDraftOptionStep::resizeEvent(QResizeEvent* event) {
    QMSElement::resizeEvent(event);
    Layout();
}

void CDraftOptionStep::OnResize(int cx, int cy) {
    QMSElement::OnResize(cx, cy);
    Layout();
}

void CDraftOptionStep::Draw(QPainter& painter) {
    if (!m_plainBitmap.isNull())
        painter.drawPixmap(m_plainRect, m_plainBitmap);
    if (!m_encryptedBitmap.isNull())
        painter.drawPixmap(m_encryptedRect, m_encryptedBitmap);
    QMSElement::Draw(painter);
}

void CDraftOptionStep::OnOK() {
    // Without a frame nobody can take the choice, so the step closes itself with the same result
    // as a cancel.
    if (Frame() == nullptr) {
        done(2);
        return;
    }
    const WParam asNew = m_saveAsNew->isChecked() ? 1 : 0;
    const uint32_t message = m_plain->isChecked() ? WM_DRAFT_SAVE_PLAIN : WM_DRAFT_SAVE_ENCRYPTED;
    SendWindowMessage(Frame(), message, asNew, 0);
}

void CDraftOptionStep::OnCancel() {
    if (Frame() == nullptr) {
        done(2);
        return;
    }
    SendWindowMessage(Frame(), WM_STEP_CANCEL, 0, 0);
}

}  // namespace vantrel
