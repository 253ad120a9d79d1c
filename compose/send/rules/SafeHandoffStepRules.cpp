/*
 * Decides, without widgets, what the SafeHandoff step shows and what its OK and Cancel do.
 * Activation loads the stored choices and lists the recipients without a signature. OK then walks
 * the record's own list by a running index, offers each one to the record as a SafeHandoff
 * recipient and saves the choices, while Cancel leaves the record as it is and reports each one as
 * not sent.
 */
#include "compose/send/rules/SafeHandoffStepRules.h"

#include "compose/send/rules/SafeHandoffDefaults.h"
#include "compose/send/rules/SendOptionsRules.h"
#include "compose/send/rules/SendStatusItem.h"
#include "foundation/settings/SettingsStore.h"

namespace vantrel {

bool CSafeHandoffStepRules::OnActivate() {
    if (const auto stored = LoadStoredHandoffChoices()) {
        m_choices.holdDaysText = stored->holdDaysText;
        m_choices.anonymous = stored->anonymous;
        m_rememberedPickup = stored->pickupReceipt;
        // The record can check the box too, but m_rememberedPickup keeps the user's own choice
        // apart, so that one certified message does not change what OnOK saves.
        m_choices.pickupReceipt =
            m_rememberedPickup ||
            (m_record != nullptr && (m_record->m_deliveryFlags & kDeliveryCertifiedReceipt) != 0);
    }
    m_listed.clear();
    if (m_record != nullptr) {
        for (int i = 0; i < m_record->GetUnsignedCount(); ++i) {
            m_listed.emplace_back(m_record->GetUnsignedRecipient(i));
        }
    }
    // The index starts at -1, so the first activation puts it on recipient 0.
    ++m_nextIndex;
    return ReadSafeHandoffMenuMode() == kHandoffModeAlways ||
           (m_record != nullptr && m_record->m_selfOnly != 0);
}

void CSafeHandoffStepRules::OnPickupClicked(bool checked) {
    m_rememberedPickup = checked;
    m_choices.pickupReceipt = checked;
}

void CSafeHandoffStepRules::AddFailedRow(const std::string& address) {
    CListItem::InsertInto(m_completion, std::make_unique<CSendStatusItem>(address, kStatusNotSent,
                                                                          kMethodSafeHandoff, 1));
}

void CSafeHandoffStepRules::OnOK() {
    if (m_record != nullptr) {
        int flags = 0;
        flags |= m_choices.anonymous ? kHandoffAnonymous : 0;
        flags |= m_choices.pickupReceipt ? kHandoffPickupReceipt : 0;
        const int hold = HoldDaysValue(m_choices.holdDaysText) * kSecondsPerDay;
        // Covers an OK that comes before any activation, while the index is still -1.
        m_nextIndex = std::max(m_nextIndex, 0);
        // The index always moves on: a recipient the record refuses is not
        // asked for again, and the user sees it was not sent.
        for (; m_nextIndex < m_record->GetUnsignedCount(); ++m_nextIndex) {
            const std::string address = m_record->GetUnsignedRecipient(m_nextIndex);
            // The count is compared as well, because a result of 0 that adds nobody is also
            // treated as a refusal.
            const int before = m_record->GetSafeHandoffCount();
            if (m_record->AddSafeHandoffRecipient(address, hold, flags) != 0 ||
                m_record->GetSafeHandoffCount() == before) {
                AddFailedRow(address);
            }
        }
    }
    uint8_t saved = 0;
    saved |= m_choices.anonymous ? kHandoffDefaultAnonymous : 0;
    saved |= m_rememberedPickup ? kHandoffDefaultPickupReceipt : 0;
    (void)SaveSafeHandoffDefaults("", saved,
                                  static_cast<uint32_t>(HoldDaysValue(m_choices.holdDaysText)));
}

void CSafeHandoffStepRules::OnCancel() {
    if (m_record == nullptr) {
        return;
    }
    for (int i = 0; i < m_record->GetUnsignedCount(); ++i) {
        AddFailedRow(m_record->GetUnsignedRecipient(i));
    }
}

}  // namespace vantrel
