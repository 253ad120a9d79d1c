// "Dictionaries": the user lexicons and their words, filled and changed by
// the engine; "New File..." opens "New Dictionary".
#pragma once

#include "foundation/ui/spelling/SpellDialog.h"

namespace vantrel {

class CDictionariesDlg : public CSpellDialog {
    Q_OBJECT

public:
    CDictionariesDlg(QWidget* parent, void* data, SpellEngine& engine = TheSpellEngine());

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;
    // "New File...": "New Dictionary" modally, then the engine on OK.
    void OnNewFile();

    bool OnInitDialog() override;

protected:
    void InitEngine() override;
};

}  // namespace vantrel
