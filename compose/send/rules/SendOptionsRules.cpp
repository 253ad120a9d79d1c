/*
 * Keeps the choices of the send options step consistent and, on OK, writes them into the message
 * record. OnInit and OnActivate load the remembered settings, the click handlers adjust dependent
 * choices, and OnOK checks the signing phrase result, loads a stored draft, derives the delivery
 * flags, saves the settings and fills the SafeHandoff list. The pickup receipt has two states: the
 * user's own choice in m_rememberedPickup, and the tick shown, which UpdatePickupCheck derives
 * from it. OnOK reports through its outcome, and sets proceed once the checks and the draft load
 * have succeeded.
 */
#include "compose/send/rules/SendOptionsRules.h"

#include <cstdio>

#include "compose/send/rules/SafeHandoffDefaults.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr uint32_t kErrorIcon = 10060;
constexpr char kHoldTimeText[] = "The hold time must be in the range of 1 to 21 days";
constexpr char kHoldTimeCaption[] = "Invalid Hold Time";
constexpr char kDraftText[] = "Could not load draft for sending";
constexpr char kDraftCaption[] = "Open Draft";

void ShowBox(NoticeOwner owner, std::string caption, std::string text, unsigned buttons) {
    Notice notice;
    notice.owner = owner;
    notice.iconBitmap = kErrorIcon;
    notice.caption = std::move(caption);
    notice.text = std::move(text);
    notice.buttons = buttons;
    notice.fallback = buttons;
    GetNotifier().Show(notice);
}

std::string Loaded(uint32_t id) {
    return std::string(LoadStringText(id));
}

}  // namespace

// The three kinds exclude each other, with SafeHandoff first, then tracking, then the return
// receipt; the copy to the sender is added to whichever won. With safeHandoff, returnReceipt and
// copyToMe all set, the result is kDeliverySafeHandoff | kDeliveryCopyToSender.
uint32_t SendDeliveryFlags(const SendOptionsChoices& c) {
    uint32_t flags = 0;
    if (c.safeHandoff) {
        flags = kDeliverySafeHandoff;
    } else if (c.trackingOnly) {
        flags = kDeliveryTrackingOnly;
    } else if (c.returnReceipt) {
        flags = kDeliveryCertifiedReceipt;
    }
    if (c.copyToMe) {
        flags |= kDeliveryCopyToSender;
    }
    return flags;
}

bool SendSelfOnly(const SendOptionsChoices& c) {
    return c.copyToMe && c.safeHandoff;
}

// Reads leading blanks, one sign and digits, and stops at the first other character: " -5x" gives
// -5, and text without digits gives 0.
int HoldDaysValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap keeps a long row of digits from overflowing: from 1000000 the next step reaches
        // at most 10000009 before it is cut back.
        value = std::min(value * 10 + (text[i] - '0'), 1000000L);
    }
    return static_cast<int>(negative ? -value : value);
}

bool HoldDaysValid(std::string_view text) {
    const int value = HoldDaysValue(text);
    // Comparing with the printed number rejects what the parser tolerates: "07", "+7" and "7 days"
    // all parse as 7 but are not the text "7".
    return value >= kHoldDaysMin && value <= kHoldDaysMax && std::to_string(value) == text;
}

// On bad input the caller's text is replaced by the default, so the field holds a usable number
// after the message.
bool ValidateHoldDays(std::string& text, NoticeOwner owner) {
    if (HoldDaysValid(text)) {
        return true;
    }
    ShowBox(owner, kHoldTimeCaption, kHoldTimeText, kMessageButtonOk);
    text = std::to_string(kHandoffDefaultDays);
    return false;
}

// The From address is copied so that the phrase messages have one even with a null record.
CSendOptionsRules::CSendOptionsRules(CMessageRecord* record)
    : m_record(record), m_from(record != nullptr ? record->m_from : std::string()) {}

// The choice of SafeHandoff decides the rest: its own options open as the normal and receipt kinds
// close. Tracking stays disabled in both cases.
SendOptionsEnabled CSendOptionsRules::Enabled() const {
    SendOptionsEnabled e;
    const bool handoff = m_choices.safeHandoff;
    e.normal = !handoff;
    e.trackingOnly = false;
    e.returnReceipt = !handoff;
    e.pickupReceipt = handoff;
    e.anonymous = handoff;
    e.holdDays = handoff;
    return e;
}

void CSendOptionsRules::OnInit() {
    int ccSelf = 0;
    // A failed read counts as not set, so the copy is ticked just when the setting was read and is
    // nonzero.
    m_choices.copyToMe = ReadConfigFlag(kConfigCcSelf, ccSelf) == 0 && ccSelf != 0;
    m_choices.normal = true;
    m_choices.trackingOnly = false;
    m_choices.returnReceipt = false;
    UpdatePickupCheck();
}

void CSendOptionsRules::OnActivate() {
    // Without stored choices the present ones stay as they are.
    if (const auto stored = LoadStoredHandoffChoices()) {
        m_choices.holdDaysText = stored->holdDaysText;
        m_choices.anonymous = stored->anonymous;
        m_rememberedPickup = stored->pickupReceipt;
    }
    UpdatePickupCheck();
}

void CSendOptionsRules::OnSafeHandoffClicked() {
    if (m_choices.safeHandoff) {
        // SafeHandoff excludes the certified kinds.
        m_choices.trackingOnly = false;
    }
    UpdatePickupCheck();
}

void CSendOptionsRules::OnPickupClicked() {
    // Toggles the user's choice, not the tick shown, which a return receipt can hold on by itself.
    m_rememberedPickup = !m_rememberedPickup;
    UpdatePickupCheck();
}

void CSendOptionsRules::UpdatePickupCheck() {
    // With nothing remembered, a return receipt shows the tick; switching to SafeHandoff removes
    // it, and switching back shows it again.
    m_choices.pickupReceipt =
        m_rememberedPickup || (!m_choices.safeHandoff && m_choices.returnReceipt);
}

SendOptionsOutcome CSendOptionsRules::OnOK(Result phraseCheck, NoticeOwner owner) {
    SendOptionsOutcome outcome;
    // A key that is not activated yet does not stop the send; every other nonzero result ends in a
    // message and a return without proceed.
    if (phraseCheck != 0 && phraseCheck != E_KEY_NOT_ACTIVATED) {
        // Every address goes into the markup escaped.
        if (phraseCheck == E_SIG_VERIFY_FAILED) {
            ShowBox(owner, Loaded(kStrOrvekErrorCaption),
                    FormatText(LoadStringText(kStrWrongPhraseText), {EscapeMarkup(m_from)}),
                    kMessageButtonRetry);
            // A wrong phrase can be typed again, so this case alone asks for the focus on the
            // phrase field.
            outcome.focusPhrase = true;
            return outcome;
        }
        const uint32_t text = phraseCheck == E_KEY_NOT_ON_MACHINE ? kStrSignatureNotFoundText
                              : phraseCheck == E_KEY_READ         ? kStrSignatureUnreadableText
                                                                  : kStrSignatureOtherErrorText;
        const std::string from = m_record != nullptr ? m_record->m_from : m_from;
        ShowBox(owner, Loaded(kStrSignatureErrorCaption),
                FormatText(LoadStringText(text), {EscapeMarkup(from)}), kMessageButtonOk);
        return outcome;
    }
    if (m_record == nullptr) {
        return outcome;
    }
    // A failed load leaves m_storedDraft set, so the next OK tries again.
    if (m_record->m_storedDraft != 0) {
        if (m_record->LoadDraft() != 0) {
            ShowBox(owner, kDraftCaption, kDraftText, kMessageButtonOk);
            return outcome;
        }
        // CSendFrameRules waits for this zero before it takes the record's body as the saved one.
        m_record->m_storedDraft = 0;
        // The lists built before the load are built again, because SetUpSafeHandoffRecipients
        // below walks the record's addresses.
        m_record->ResolveToAddresses(true, false);
        m_record->ResolveCcAddresses();
        m_record->BuildRecipientList();
    }
    m_record->m_trackingInfo = m_choices.trackingInfo;
    outcome.flags = SendDeliveryFlags(m_choices);
    // Must be set before SetUpSafeHandoffRecipients, which reads it to choose the list for each
    // address.
    m_record->m_selfOnly = SendSelfOnly(m_choices) ? 1 : 0;
    outcome.proceed = true;

    WriteConfigFlag(kConfigCcSelf, m_choices.copyToMe);
    uint8_t flags = 0;
    flags |= m_choices.anonymous ? kHandoffDefaultAnonymous : 0;
    // Saves the remembered choice, so a tick that came from the return receipt does not become the
    // default for later sends.
    flags |= m_rememberedPickup ? kHandoffDefaultPickupReceipt : 0;
    // A failed save is not reported: the next send offers the defaults.
    (void)SaveSafeHandoffDefaults("", flags,
                                  static_cast<uint32_t>(HoldDaysValue(m_choices.holdDaysText)));
    SetUpSafeHandoffRecipients();
    return outcome;
}

void CSendOptionsRules::SetUpSafeHandoffRecipients() {
    if (m_record == nullptr) {
        return;
    }
    // Emptied before the mode is checked: a second OK adds no duplicates, and a send without
    // SafeHandoff keeps no entries from an earlier choice.
    m_record->SafeHandoffList().RemoveAll();
    if (!m_choices.safeHandoff) {
        return;
    }
    int flags = 0;
    flags |= m_choices.anonymous ? kHandoffAnonymous : 0;
    flags |= m_choices.pickupReceipt ? kHandoffPickupReceipt : 0;
    // The hold time is passed in seconds: "3" gives 3 * kSecondsPerDay.
    const int hold = HoldDaysValue(m_choices.holdDaysText) * kSecondsPerDay;
    for (int i = 0; i < m_record->GetAddressCount(); ++i) {
        const std::string address = m_record->GetAddress(i);
        // With a copy to the sender the addresses are entered as unsigned recipients, without hold
        // time or flags; otherwise each gets both.
        if (m_record->m_selfOnly != 0) {
            m_record->AddUnsignedRecipient(address);
        } else {
            m_record->AddSafeHandoffRecipient(address, hold, flags);
        }
    }
    m_record->m_ownAddress.clear();
}

}  // namespace vantrel
