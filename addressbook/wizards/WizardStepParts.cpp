/*
 * Builds the labels and edits that the wizard steps share, each a child of the given parent and
 * carrying its control id.
 */
#include "addressbook/wizards/WizardStepParts.h"

#include <QLabel>
#include <QLineEdit>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

QLabel* MakeStepLabel(QWidget* parent, int controlId, const QString& text, int font) {
    auto* label = new QLabel(text, parent);
    label->setFont(ThemeFont(font));
    SetControlId(label, controlId);
    // Has to follow setFont, because the size depends on the font. The update step only moves its
    // title, which therefore keeps the size set here.
    label->adjustSize();
    return label;
}

CMarkupLabel* MakeStepMarkup(QWidget* parent, int controlId, const QString& markup) {
    auto* label = new CMarkupLabel(parent);
    SetControlId(label, controlId);
    label->SetText(markup);
    label->adjustSize();
    return label;
}

QLineEdit* MakeStepEdit(QWidget* parent, int controlId) {
    auto* edit = new QLineEdit(parent);
    edit->setFont(ThemeFont(kStepTextFont));
    SetControlId(edit, controlId);
    return edit;
}

NoticeOwner StepOwner(QWidget* step) {
    return static_cast<NoticeOwner>(step);
}

}  // namespace vantrel
