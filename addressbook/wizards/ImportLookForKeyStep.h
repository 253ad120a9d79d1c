// The import wizard's look-up step (dialog 159): one picked contact per
// tick, looked up on the signature server and added to the user's address
// book (CImportRun). Stop in a look-up failure box ends the wizard.
#pragma once

#include <memory>

#include "addressbook/wizards/LookForKeyStep.h"
#include "addressbook/wizards/rules/ImportRun.h"

namespace vantrel {

class CQelImportLookForKeyStep : public CQelLookForKeyStep {
    Q_OBJECT

public:
    explicit CQelImportLookForKeyStep(QWidget* frame, int width = 450, int height = 229);
    ~CQelImportLookForKeyStep() override;

    void SetState(int state) override;
    void OnOK() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    const CImportRun* Run() const { return m_run.get(); }

protected:
    void OnLookupTick() override;

private:
    std::unique_ptr<CImportRun> m_run;
    bool m_moveOn = false;
};

}  // namespace vantrel
