// The base of the address book's wizard steps: Continue and OK run the
// step's OnOK, Cancel its OnCancel (which ends the wizard unless the step
// says otherwise), and Enter runs OnOK, or OnCancel while the focus is on
// Cancel. A step with buttons of its own handles them in OnStepCommand.
#pragma once

#include "foundation/ui/wizard/QMSElement.h"

namespace vantrel {

class CAddressBookStep : public QMSElement {
    Q_OBJECT

public:
    using QMSElement::QMSElement;

    // False while the step is hidden or disabled.
    bool OnCommand(int controlId) override;
    // Ends the wizard (WM_WIZARD_FINISH to the frame).
    void OnCancel() override;

protected:
    // A click on one of the step's other buttons; false when it has none.
    virtual bool OnStepCommand(int controlId);
    // Steps that move on by themselves take no Enter.
    void SetEnterRunsOk(bool on) { m_enterRunsOk = on; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_enterRunsOk = true;
};

}  // namespace vantrel
