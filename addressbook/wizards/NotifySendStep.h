// The notify wizard's fourth step (dialog 199): one notice per picked
// contact, one per tick, with a counter and a progress bar. A notice answered
// "the sender's signature is not active" stops the sending after its box.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "foundation/ui/thread/QelThread.h"

class QLabel;

namespace vantrel {

class CQelProgressCtrl;

inline constexpr int kNotifySendTemplate = 199;
inline constexpr int kNotifySendCounterId = 4052;

class CQelNotifySend : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelNotifySend(QWidget* frame, int width = 500, int height = 340);
    ~CQelNotifySend() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void OnOK() override;
    void OnCancel() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    QString CounterText() const;
    bool TickerRunning() const { return m_run.Ticking(); }
    // Stops the ticks and shows the step at `current` of `total` (pictures).
    void ShowStill(int current, int total);

protected:
    void CreateControls() override;

private:
    void Layout();
    void OnTick();

    CPacedRun<CNotifySendRun, CNotifySendTicker> m_run{this};
    QLabel* m_counter = nullptr;
    CQelProgressCtrl* m_progress = nullptr;
    bool m_ended = false;
};

}  // namespace vantrel
