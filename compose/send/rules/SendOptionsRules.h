// The send options step without its widgets: the state of its option
// buttons, what each click changes, the check of the hold days, and what
// Continue does to the record and the settings. The widget shows the state,
// forwards the clicks and posts the flags this answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/message/MessageRecord.h"
#include "app/seams/Notifier.h"
#include "foundation/ResultCodes.h"

namespace vantrel {

// Control ids of the options step.
inline constexpr int kOptionNormalId = 5045;
inline constexpr int kOptionTrackingOnlyId = 5030;
inline constexpr int kOptionReturnReceiptId = 5031;
inline constexpr int kOptionCopyToMeId = 1010;
inline constexpr int kOptionSafeHandoffId = 5048;
inline constexpr int kOptionPickupReceiptId = 5094;
inline constexpr int kOptionAnonymousId = 5088;
inline constexpr int kOptionTrackingInfoId = 5076;
inline constexpr int kOptionHoldDaysId = 5085;
inline constexpr int kOptionHoldDaysLabelId = 5084;

inline constexpr int kHoldDaysMin = 1;
inline constexpr int kHoldDaysMax = 21;
inline constexpr int kSecondsPerDay = 86400;

// The state of the step's controls.
struct SendOptionsChoices {
    bool normal = true;              // 5045
    bool trackingOnly = false;       // 5030 (never enabled)
    bool returnReceipt = false;      // 5031
    bool copyToMe = false;           // 1010
    bool safeHandoff = false;        // 5048
    bool pickupReceipt = false;      // 5094 as shown
    bool anonymous = false;          // 5088
    std::string trackingInfo;        // 5076
    std::string holdDaysText = "7";  // 5085
};

// Which controls can be used.
struct SendOptionsEnabled {
    bool normal = true;
    bool trackingOnly = false;
    bool returnReceipt = true;
    bool pickupReceipt = false;
    bool anonymous = false;
    bool holdDays = false;
};

// The delivery flags: 0x100 SafeHandoff; else 0x10 tracking only; else 0x02
// return receipt; 0x04 for the copy to the sender with any of them.
uint32_t SendDeliveryFlags(const SendOptionsChoices& choices);
// A SafeHandoff send with a copy to the sender.
bool SendSelfOnly(const SendOptionsChoices& choices);

// The decimal value of a hold-days text (0 when it has none).
int HoldDaysValue(std::string_view text);
// 1 to 21, written exactly as its value is written back.
bool HoldDaysValid(std::string_view text);
// Every change of a hold-days edit: an invalid text is said ("Invalid Hold
// Time") and replaced by "7". False when it was replaced.
bool ValidateHoldDays(std::string& text, NoticeOwner owner);

// What Continue answers.
struct SendOptionsOutcome {
    bool proceed = false;  // post (3, flags); otherwise the step stays
    uint32_t flags = 0;
    bool focusPhrase = false;  // the phrase was wrong: select it again
};

class CSendOptionsRules {
public:
    // The From address is taken from the record now.
    explicit CSendOptionsRules(CMessageRecord* record);

    SendOptionsChoices& Choices() { return m_choices; }
    const SendOptionsChoices& Choices() const { return m_choices; }
    SendOptionsEnabled Enabled() const;
    bool RememberedPickup() const { return m_rememberedPickup; }
    const std::string& From() const { return m_from; }

    // The dialog's start: the copy to the sender as settings item 21 says
    // (unchecked when it cannot be read), Normal checked.
    void OnInit();
    // The step becomes current: the stored SafeHandoff defaults, when they
    // can be asked for, set the hold days, the anonymous box and the
    // remembered pickup choice.
    void OnActivate();
    // 5048 changed (its new state is in Choices()).
    void OnSafeHandoffClicked();
    // 5094 clicked: the user's own pickup choice turns over.
    void OnPickupClicked();
    // The pickup box: checked when the user chose it, or when a certified
    // return receipt is asked for outside SafeHandoff.
    void UpdatePickupCheck();

    // Continue with the result of the pass-phrase check: the boxes of a
    // failed check or a draft that does not load; else the record gets its
    // tracking info, self-only flag and SafeHandoff list, and the settings
    // the copy-to-me choice and the SafeHandoff defaults.
    SendOptionsOutcome OnOK(Result phraseCheck, NoticeOwner owner);
    // Empties the record's SafeHandoff list and, for a SafeHandoff send,
    // makes each address a SafeHandoff recipient (or, self-only, a recipient
    // without a signature); the record's own address is emptied.
    void SetUpSafeHandoffRecipients();

private:
    CMessageRecord* m_record;
    std::string m_from;
    SendOptionsChoices m_choices;
    bool m_rememberedPickup = false;
};

}  // namespace vantrel
