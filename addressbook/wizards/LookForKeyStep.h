// The look-up step (dialog 159) of the add-contact wizard: "Checking Orvek
// Signature for:" the new contact, while a progress bar moves. A ticker paces
// it; the look-up itself runs on the user-interface thread, in a tick.
// The import wizard's look-up step is built on it.
#pragma once

#include <memory>

#include "addressbook/wizards/AddressBookStep.h"
#include "addressbook/wizards/rules/AddContactRules.h"
#include "foundation/ui/thread/QelThread.h"

class QLabel;

namespace vantrel {

class CAddressEntry;
class CQelProgressCtrl;

inline constexpr int kLookForKeyTemplate = 159;
inline constexpr int kLookupHeadingId = 4003;
inline constexpr int kLookupAddressId = 1222;
inline constexpr int kLookupProgressId = 1223;

// 50 ms ticks of a look-up step.
class CLookForKeyTicker : public CTicker {
public:
    explicit CLookForKeyTicker(std::unique_ptr<TickReceiver> owner,
                               std::chrono::milliseconds period = std::chrono::milliseconds(50))
        : CTicker(std::move(owner), period, WM_TICK_LOOKUP, 10) {}
};

class CQelLookForKeyStep : public CAddressBookStep {
    Q_OBJECT

public:
    CQelLookForKeyStep(QWidget* frame, CLookupProgress& progress, int width = 450, int height = 209,
                       int captionId1 = -1, int captionId2 = -1);
    ~CQelLookForKeyStep() override;

    bool OnInitDialog() override;
    void SetState(int state) override;
    void OnOK() override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    CAddressEntry* Entry() const { return m_entry; }
    CQelProgressCtrl* Progress() const { return m_progressCtrl; }
    QLabel* AddressLabel() const { return m_address; }
    bool TickerRunning() const { return m_ticker != nullptr; }
    // Stops the ticks and shows the bar at `progress` (for pictures).
    void ShowStill(int progress);

protected:
    void CreateControls() override;
    // One tick of the ticker while the step is current.
    virtual void OnLookupTick();
    CLookupProgress& SharedProgress() { return m_progress; }
    void SetAddressText(const QString& text);

private:
    void Layout();

    CLookupProgress& m_progress;
    CAddContactLookup m_lookup;
    CAddressEntry* m_entry = nullptr;
    std::unique_ptr<CLookForKeyTicker> m_ticker;
    QLabel* m_heading = nullptr;
    QLabel* m_address = nullptr;
    CQelProgressCtrl* m_progressCtrl = nullptr;
};

}  // namespace vantrel
