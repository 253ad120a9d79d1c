// The spelling "Options": which words are skipped or reported, the main
// dictionary language and the suggestion speed.
#pragma once

#include "foundation/ui/spelling/SpellDialog.h"

namespace vantrel {

class CSpellOptionsDlg : public CSpellDialog {
    Q_OBJECT

public:
    CSpellOptionsDlg(QWidget* parent, void* data, SpellEngine& engine = TheSpellEngine());

    void OnOK() override;

    bool OnInitDialog() override;

protected:
    void InitEngine() override;
};

}  // namespace vantrel
