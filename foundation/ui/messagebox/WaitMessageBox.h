// A notice shown while the program works: an icon box without buttons,
// modeless, made and closed by its owner.
#pragma once

#include "foundation/ui/messagebox/IconMessageBox.h"

namespace vantrel {

class CWaitMessageBox : public CIconMessageBox {
    Q_OBJECT

public:
    CWaitMessageBox(QWidget* parent, uint32_t iconBitmapId = kWaitIcon);

    // Shows the notice with `text` (markup) under `caption` without waiting.
    void Create(const QString& text, const QString& caption);

    bool OnInitDialog() override;
};

}  // namespace vantrel
