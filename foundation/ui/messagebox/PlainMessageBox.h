// A message box whose text is marked up (the markup label draws it).
#pragma once

#include "foundation/ui/messagebox/MessageDialog.h"

namespace vantrel {

class CMarkupLabel;

class CPlainMessageBox : public CMessageDialog {
    Q_OBJECT

public:
    explicit CPlainMessageBox(QWidget* parent);

    bool OnInitDialog() override;
    CMarkupLabel* Label() const { return m_label; }

private:
    CMarkupLabel* m_label;
};

}  // namespace vantrel
