/*
 * Supplies the small pieces a send step is put together from. The makers give a control its theme
 * font and its id; the hold-days pair routes typing and arrow clicks through the edit's
 * textChanged signal to one handler; the last two functions grey a step's disabled texts and turn
 * Enter into OK or Cancel.
 */
#include "compose/send/SendStepControls.h"

#include <QKeyEvent>
#include <QPalette>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "compose/send/rules/SendOptionsRules.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

QLabel* MakeStepLabel(QWidget* parent, int id, const QString& text, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setFont(ThemeFont(bold ? kSendBoldFont : kSendTextFont));
    SetControlId(label, id);
    return label;
}

QCheckBox* MakeStepCheck(QWidget* parent, int id, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setFont(ThemeFont(kSendTextFont));
    SetControlId(box, id);
    return box;
}

QRadioButton* MakeStepRadio(QWidget* parent, int id, const QString& text) {
    auto* radio = new QRadioButton(text, parent);
    radio->setFont(ThemeFont(kSendTextFont));
    SetControlId(radio, id);
    return radio;
}

// The parent owns both widgets, and the connections capture this, so the object must stay at the
// same address while the edit and arrows can still signal.
CHoldDaysEdit::CHoldDaysEdit(QWidget* parent, int editId, int upDownId)
    : m_edit(new QLineEdit(parent)), m_upDown(new QWidget(parent)) {
    m_edit->setFont(ThemeFont(kSendTextFont));
    m_edit->setMaxLength(3);
    SetControlId(m_edit, editId);
    SetControlId(m_upDown, upDownId);
    auto* layout = new QVBoxLayout(m_upDown);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto* arrow = new QToolButton(m_upDown);
        arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        // Auto-repeat makes a held arrow step again and again; NoFocus leaves the focus where it
        // was, which HandleStepEnter depends on.
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow->setAccessibleName(up ? QStringLiteral("More days") : QStringLiteral("Fewer days"));
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, m_edit, [this, up] { Step(up ? 1 : -1); });
    }
    QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this] {
        if (m_changed)
            m_changed();
    });
}

void CHoldDaysEdit::SetGeometry(int x, int y, int editWidth, int height) {
    m_edit->setGeometry(x, y, editWidth, height);
    m_upDown->setGeometry(x + editWidth, y, 16, height);
}

void CHoldDaysEdit::SetEnabled(bool enabled) {
    m_edit->setEnabled(enabled);
    m_upDown->setEnabled(enabled);
}

void CHoldDaysEdit::SetTextQuietly(const QString& text) {
    const QSignalBlocker block(m_edit);
    m_edit->setText(text);
}

void CHoldDaysEdit::OnChanged(std::function<void()> handler) {
    m_changed = std::move(handler);
}

void CHoldDaysEdit::Step(int delta) {
    // The sum is clamped, so a step up from the maximum gives the same number; setText then
    // changes nothing and the handler is not called.
    const int value =
        std::clamp(HoldDaysValue(m_edit->text().toStdString()) + delta, kHoldDaysMin, kHoldDaysMax);
    m_edit->setText(QString::number(value));
}

void UseReadableDisabledText(QWidget* step) {
    QPalette palette = step->palette();
    const QColor grey(0x80, 0x80, 0x80);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, grey);
    }
    step->setPalette(palette);
}

bool HandleStepEnter(QMSElement* step, QKeyEvent* event, const std::function<void()>& ok,
                     const std::function<void()>& cancel) {
    // Other keys leave the event untouched, so that the caller can pass it on; an accepted Enter
    // does not go on to the parent widget.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    event->accept();
    QWidget* focused = step->focusWidget();
    // The null test matters: with no focus and no Cancel button, two null pointers would compare
    // equal and Enter would cancel.
    if (focused != nullptr && focused == step->Button(kSendCancelButtonId)) {
        cancel();
    } else {
        ok();
    }
    return true;
}

}  // namespace vantrel
