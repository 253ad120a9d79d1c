// "Check Spelling": the engine shows each problem word with its suggestions;
// every button and notification goes to the engine, which ends the dialog
// with WM_SPELL_ENGINE code 9.
#pragma once

#include "foundation/ui/spelling/SpellDialog.h"

namespace vantrel {

class CCheckSpellingDlg : public CSpellDialog {
    Q_OBJECT

public:
    CCheckSpellingDlg(QWidget* parent, void* data, SpellEngine& engine = TheSpellEngine());

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    bool OnInitDialog() override;

protected:
    void InitEngine() override;
};

}  // namespace vantrel
