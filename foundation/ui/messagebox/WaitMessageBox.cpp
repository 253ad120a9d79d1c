#include "foundation/ui/messagebox/WaitMessageBox.h"

namespace vantrel {

CWaitMessageBox::CWaitMessageBox(QWidget* parent, uint32_t iconBitmapId)
    : CIconMessageBox(parent, iconBitmapId, kWaitMessageTemplate) {
    setModal(false);
}

void CWaitMessageBox::Create(const QString& text, const QString& caption) {
    m_text = text;
    m_caption = caption;
    m_buttonMask = 0;
    m_defaultButton = kNoDefaultButton;
    m_shownCount = 0;
    show();
}

bool CWaitMessageBox::OnInitDialog() {
    CIconMessageBox::OnInitDialog();
    return false;
}

}  // namespace vantrel
