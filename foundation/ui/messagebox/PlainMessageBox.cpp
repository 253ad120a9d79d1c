/*
 * Gives the message box a markup label as its text control, then fits the box around that label
 * once the base has laid it out.
 */
#include "foundation/ui/messagebox/PlainMessageBox.h"

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"

namespace vantrel {

CPlainMessageBox::CPlainMessageBox(QWidget* parent)
    : CMessageDialog(parent, kPlainMessageTemplate, true), m_label(new CMarkupLabel(this)) {
    SetControlId(m_label, kMessageTextId);
    m_label->SetText(QStringLiteral("Message goes here."));
}

bool CPlainMessageBox::OnInitDialog() {
    CMessageDialog::OnInitDialog();
    FitAroundTextControl();
    // Centred last, since the fitting can change the box's size.
    CenterWindow(CentringParent());
    return true;
}

}  // namespace vantrel
