/*
 * Sets up Qt's own font dialog with themed bitmap buttons wired to accept and reject, and runs it
 * modally unless a queued answer settles the call first.
 */
#include "foundation/ui/filedialog/QelFontDialog.h"

#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/filedialog/DialogDressing.h"
#include "foundation/ui/modal/ModalAnswers.h"

namespace vantrel {

QelFontDialog::QelFontDialog(const QFont& initial, uint32_t, QWidget* parent)
    : QFontDialog(initial, parent) {
    // The replacement buttons are child widgets, which a platform-native dialog would not show.
    setOption(QFontDialog::DontUseNativeDialog);
    ApplyThemeBackground(this, 0);
    m_ok = MakeOkFaceButton(this);
    m_cancel = MakeCancelFaceButton(this);
    connect(m_ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    ReplaceButtonBox(this, m_ok, m_cancel);
}

int QelFontDialog::DoModal() {
    if (const auto answer = ModalAnswers::TakeNextAnswer()) {
        return *answer;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

}  // namespace vantrel
