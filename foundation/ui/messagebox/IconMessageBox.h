// The usual message box: an icon at the top left and a marked-up text.
#pragma once

#include <QPixmap>
#include <cstdint>

#include "foundation/BitmapIds.h"
#include "foundation/ui/messagebox/MessageDialog.h"

namespace vantrel {

class CBitmapStatic;
class CMarkupLabel;

// The icon of the standard message box's icon flags (0x10 error, 0x20
// question, 0x30 warning, 0x40 information) in the look of the desktop;
// null for other flags.
QPixmap StandardMessageIcon(unsigned iconFlags);

class CIconMessageBox : public CMessageDialog {
    Q_OBJECT

public:
    CIconMessageBox(QWidget* parent, uint32_t iconBitmapId);

    bool OnInitDialog() override;
    // Shows `icon` instead of the bitmap (before the box is shown).
    void SetIcon(const QPixmap& icon) { m_givenIcon = icon; }
    const QPixmap& Icon() const { return m_icon; }

    uint32_t IconBitmapId() const { return m_iconId; }
    CMarkupLabel* Label() const { return m_label; }
    CBitmapStatic* IconControl() const { return m_iconControl; }

protected:
    CIconMessageBox(QWidget* parent, uint32_t iconBitmapId, int templateId);

private:
    CMarkupLabel* m_label;
    CBitmapStatic* m_iconControl;
    QPixmap m_icon;
    QPixmap m_givenIcon;
    uint32_t m_iconId;
};

}  // namespace vantrel
