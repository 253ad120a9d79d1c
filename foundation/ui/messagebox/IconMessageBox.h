// The usual message box: an icon at the top left and a marked-up text.
#pragma once

#include <QPixmap>
#include <cstdint>

#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/BitmapIds.h"

namespace vantrel {

class CBitmapStatic;
class CMarkupLabel;

class CIconMessageBox : public CMessageDialog {
    Q_OBJECT

public:
    CIconMessageBox(QWidget* parent, uint32_t iconBitmapId);

    bool OnInitDialog() override;

    uint32_t IconBitmapId() const { return m_iconId; }
    CMarkupLabel* Label() const { return m_label; }
    CBitmapStatic* IconControl() const { return m_iconControl; }

protected:
    CIconMessageBox(QWidget* parent, uint32_t iconBitmapId, int templateId);

private:
    CMarkupLabel* m_label;
    CBitmapStatic* m_iconControl;
    QPixmap m_icon;
    uint32_t m_iconId;
};

}  // namespace vantrel
