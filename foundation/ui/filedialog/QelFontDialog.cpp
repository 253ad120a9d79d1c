#include "foundation/ui/filedialog/QelFontDialog.h"

#include <QDialogButtonBox>

#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"

namespace vantrel {

QelFontDialog::QelFontDialog(const QFont& initial, uint32_t, QWidget* parent)
    : QFontDialog(initial, parent) {
    setOption(QFontDialog::DontUseNativeDialog);
    const QBrush brush = DialogBrush(0);
    if (brush.style() != Qt::NoBrush) {
        QPalette p = palette();
        p.setBrush(QPalette::Window, brush);
        setPalette(p);
        setAutoFillBackground(true);
    }
    if (auto* box = findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            button->hide();
        }
        m_ok = new QelBitmapButton(this, 1);
        m_ok->setText(QStringLiteral("OK"));
        m_ok->LoadBitmaps(256, 257, 258, 259);
        m_ok->SizeToContent();
        SetControlId(m_ok, 1);
        m_cancel = new QelBitmapButton(this, 2);
        m_cancel->setText(QStringLiteral("Cancel"));
        m_cancel->LoadBitmaps(7000, 7001, 7002, 7003);
        m_cancel->SizeToContent();
        SetControlId(m_cancel, 2);
        box->addButton(m_ok, QDialogButtonBox::AcceptRole);
        box->addButton(m_cancel, QDialogButtonBox::RejectRole);
    }
}

int QelFontDialog::DoModal() {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace vantrel
