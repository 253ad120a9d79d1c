/*
 * Runs an icon box as a modeless notice: the message is set first, then show() returns at once and
 * the caller's work goes on.
 */
#include "foundation/ui/messagebox/WaitMessageBox.h"

namespace vantrel {

CWaitMessageBox::CWaitMessageBox(QWidget* parent, uint32_t iconBitmapId)
    : CIconMessageBox(parent, iconBitmapId, kWaitMessageTemplate) {
    setModal(false);
}

void CWaitMessageBox::Create(const QString& text, const QString& caption) {
    SetMessage(text, caption, 0, kNoDefaultButton);
    show();
}

bool CWaitMessageBox::OnInitDialog() {
    CIconMessageBox::OnInitDialog();
    return false;
}

}  // namespace vantrel
