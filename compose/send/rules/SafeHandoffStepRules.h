// The SafeHandoff step without its widgets: which recipients it lists, the
// choices it starts with, what OK does to the record (each recipient without
// a signature becomes a SafeHandoff recipient) and the rows Cancel leaves in
// the completion list.
#pragma once

#include <string>
#include <vector>

#include "app/message/MessageRecord.h"
#include "foundation/list/ListItem.h"

namespace vantrel {

// Control ids of the SafeHandoff step.
inline constexpr int kHandoffListId = 5091;
inline constexpr int kHandoffExplanationId = 5095;
inline constexpr int kHandoffAnonymousId = 5080;
inline constexpr int kHandoffPickupId = 5096;
inline constexpr int kHandoffHoldDaysId = 5077;
inline constexpr int kHandoffHoldDaysLabelId = 5076;
// Settings item 32: 3 sends through SafeHandoff without asking.
inline constexpr int kHandoffModeAlways = 3;

struct SafeHandoffChoices {
    bool anonymous = false;          // 5080
    bool pickupReceipt = false;      // 5096 as shown
    std::string holdDaysText = "7";  // 5077
};

class CSafeHandoffStepRules {
public:
    explicit CSafeHandoffStepRules(CMessageRecord* record) : m_record(record) {}

    // The completion list the refused and declined recipients go into.
    void SetCompletionList(IListRows* list) { m_completion = list; }

    SafeHandoffChoices& Choices() { return m_choices; }
    bool RememberedPickup() const { return m_rememberedPickup; }
    const std::vector<std::string>& Listed() const { return m_listed; }
    int NextIndex() const { return m_nextIndex; }

    // The step becomes current: the stored defaults (the pickup box also
    // checked when the record asks for a return receipt), the recipients
    // without a signature. True when OK is to run at once: SafeHandoff mode 3
    // or a self-only send.
    bool OnActivate();
    // 5096 clicked: the user's own choice is the box's new state.
    void OnPickupClicked(bool checked);
    // Every listed recipient becomes a SafeHandoff recipient; one the record
    // refuses gets a red row. The defaults are saved.
    void OnOK();
    // Every recipient without a signature: a red row "not sent" / "SafeHandoff".
    void OnCancel();

private:
    void AddFailedRow(const std::string& address);

    CMessageRecord* m_record;
    IListRows* m_completion = nullptr;
    SafeHandoffChoices m_choices;
    bool m_rememberedPickup = false;
    std::vector<std::string> m_listed;
    int m_nextIndex = -1;
};

}  // namespace vantrel
