// The notify wizard's first step (dialog 196): every contact's signature
// state refreshed on the signature server, one row per tick, with a counter
// and a progress bar; the wizard goes on by itself when the last is done.
#pragma once

#include "addressbook/wizards/AddressBookStep.h"
#include "addressbook/wizards/WizardStepParts.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "foundation/ui/thread/QelThread.h"

class QLabel;

namespace vantrel {

class CQelProgressCtrl;

inline constexpr int kNotifyUpdateTemplate = 196;
inline constexpr int kNotifyProgressId = 1223;
inline constexpr int kNotifyUpdateTitleId = 1214;
inline constexpr int kNotifyUpdateCounterId = 1231;

class CQelNotifyUpdate : public CAddressBookStep {
    Q_OBJECT

public:
    explicit CQelNotifyUpdate(QWidget* frame, int width = 500, int height = 340);
    ~CQelNotifyUpdate() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void OnOK() override;
    void OnCancel() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    QString CounterText() const;
    CQelProgressCtrl* Progress() const { return m_progress; }
    bool TickerRunning() const { return m_run.Ticking(); }
    // Stops the ticks and shows the step at row `current` (for pictures).
    void ShowStill(int current, int total);

protected:
    void CreateControls() override;

private:
    void Layout();
    void OnTick();

    CPacedRun<CNotifyUpdateRun, CNotifyUpdateTicker> m_run{this};
    QLabel* m_title = nullptr;
    QLabel* m_counter = nullptr;
    CQelProgressCtrl* m_progress = nullptr;
};

}  // namespace vantrel
