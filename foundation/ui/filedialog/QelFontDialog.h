// The font dialog in the program's theme, with bitmap OK and Cancel buttons.
#pragma once

#include <QFontDialog>
#include <cstdint>

namespace vantrel {

class QelBitmapButton;

inline constexpr uint32_t CF_SCREENFONTS = 0x1;
inline constexpr uint32_t CF_EFFECTS = 0x100;

class QelFontDialog : public QFontDialog {
    Q_OBJECT

public:
    // `flags`: CF_EFFECTS shows strike-out and underline (Qt always does).
    QelFontDialog(const QFont& initial, uint32_t flags, QWidget* parent);

    // IDOK (1) with a font chosen, IDCANCEL (2) otherwise; a queued
    // ModalAnswers answer is returned without showing the dialog.
    int DoModal();

    QelBitmapButton* OkButton() const { return m_ok; }
    QelBitmapButton* CancelButton() const { return m_cancel; }

private:
    QelBitmapButton* m_ok = nullptr;
    QelBitmapButton* m_cancel = nullptr;
};

}  // namespace vantrel
