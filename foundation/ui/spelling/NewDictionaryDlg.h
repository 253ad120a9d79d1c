// "New Dictionary": the name and language of a new user lexicon.
#pragma once

#include "foundation/ui/spelling/SpellDialog.h"

namespace vantrel {

class CNewDictionaryDlg : public CSpellDialog {
    Q_OBJECT

public:
    CNewDictionaryDlg(QWidget* parent, void* data, SpellEngine& engine = TheSpellEngine());

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;
    void OnOK() override;

    bool OnInitDialog() override;

protected:
    void InitEngine() override;
};

}  // namespace vantrel
