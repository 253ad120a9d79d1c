/*
 * Runs one send pass as a chain of stages on a runner that reports back by messages. Start picks
 * the kind of pass and the first recipient; a batch is looked up and signed, then its recipients
 * are encrypted and sent one by one, until NextRecipient opens the next batch or ends the pass. A
 * failed recipient puts the pass on hold until OnErrorHoldEnded or Cancel moves it on. m_cancelled
 * is the shared signal: Cancel sets it, and the stage handlers and NextRecipient act on it. Each
 * way out goes through EndPass, which tells the view.
 */
#include "compose/send/rules/SendEncryptPass.h"

#include <algorithm>
#include <cstdio>

#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/StringIds.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr char kDefaultBatchFormat[] =
    "Getting Orvek Signatures from Orvek \nCentral Key Directory ( %d - %d of %d)";
constexpr char kDefaultRecipientFormat[] = "Vantrel %d of %d to: <B> %s </B>";
constexpr int kSafeHandoffNever = 1;

bool SameAddress(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Fills a format holding %d and %s conversions only, in order.
std::string FormatLine(const std::string& format, std::vector<int> numbers, std::string text) {
    // The text is appended, not scanned again, so a %d inside an address stays as it is. A %d
    // beyond the given numbers yields nothing: "%d of %d" with {2} becomes "2 of ".
    std::string out;
    size_t n = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == 'd') {
                out += n < numbers.size() ? std::to_string(numbers[n++]) : std::string();
                ++i;
                continue;
            }
            if (c == 's') {
                out += text;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

}  // namespace

uint32_t LookupReceiptOptions(uint32_t flags) {
    uint32_t options = 0;
    if (flags & 1)
        options |= 1;
    // 0x32 contains the bits of 0x12, so both receipt flags together still give 0x32; certified
    // with a copy to the sender gives 0x32 | 4 = 0x36.
    if (flags & kDeliveryCertifiedReceipt)
        options |= 0x32;
    if (flags & kDeliveryTrackingOnly)
        options |= 0x12;
    if (flags & kDeliveryCopyToSender)
        options |= 4;
    return options;
}

std::string SubjectForRecipient(const CMessageRecord& record, std::string_view recipient) {
    const std::string& subject = record.m_publicSubject;
    const bool copy = (record.m_selfCopy && SameAddress(recipient, record.m_from)) ||
                      ListHoldsAddress(record.m_cc, recipient);
    std::string prefix;
    // A copy gets its prefix whatever the subject holds. Otherwise a colon as the fourth
    // character, as in "Fwd: plan", counts as a prefix already there.
    if (copy)
        prefix = std::string(LoadStringText(kStrSubjectCcPrefix));
    else if (!(subject.size() >= 4 && subject[3] == ':'))
        prefix = std::string(LoadStringText(kStrSubjectPrefix));
    return TrimRight(prefix + subject);
}

CSendEncryptPass::CSendEncryptPass(ISendStageRunner* runner, ISendPassView* view)
    : m_runner(runner),
      m_view(view),
      m_batchFormat(kDefaultBatchFormat),
      m_recipientFormat(kDefaultRecipientFormat) {}

void CSendEncryptPass::SetLineFormats(std::string batchFormat, std::string recipientFormat) {
    m_batchFormat = std::move(batchFormat);
    m_recipientFormat = std::move(recipientFormat);
}

void CSendEncryptPass::Start(const CSendJob& job) {
    m_record = job.record;
    // Recipients to be offered SafeHandoff are put on m_handover, which may be a different record
    // from the one being sent.
    m_handover = job.handoverRecord ? job.handoverRecord : job.record;
    m_packagePath = job.packagePath;
    m_packageCopyPath = job.packageCopyPath;
    m_count = m_record->GetAddressCount();
    m_processed = 0;
    m_from = m_record->m_from;
    m_cancelled = false;
    m_busy = false;
    m_holding = false;
    m_running = true;
    if (m_record->GetSafeHandoffCount() > 0) {
        // One message to the SafeHandoff service.
        m_kind = Kind::SafeHandoff;
        m_index = 0;
        m_count = 1;
        m_current = GetSafeHandoffAddress();
    } else if (m_record->m_selfOnly && m_count > 0) {
        // Only the sender's copy, the last address.
        m_kind = Kind::SelfOnly;
        m_index = m_count - 1;
        m_count = 1;
        m_current = m_from;
    } else {
        m_kind = Kind::Recipients;
        m_index = 0;
        m_current = m_count > 0 ? m_record->GetAddress(0) : std::string();
    }
    m_firstBatch = true;
    m_runner->BeginPass(job);
    m_runner->ResetCancel();
    // An empty list still ends through EndPass, so that the runner's BeginPass is matched and the
    // view hears of the end.
    if (m_count <= 0) {
        EndPass(kPassFinished, 0);
        return;
    }
    StartBatch();
}

int CSendEncryptPass::BatchLimit() const {
    // The relay's address takes one place in the look-up when either flag is set, which leaves
    // room for one recipient fewer.
    return (m_record->m_deliveryFlags & (kDeliveryCertifiedReceipt | kDeliveryTrackingOnly))
               ? kLookupBatchSize - 1
               : kLookupBatchSize;
}

void CSendEncryptPass::StartBatch() {
    m_stage = kStageFetching;
    // With a limit of 20 and 45 addresses the batches would be 20, 20 and 5, and the second line
    // would show 21 - 40 of 45.
    m_batch = std::min(BatchLimit(), m_count - m_processed);
    m_doneInBatch = 0;
    m_view->ShowBatchLine(
        FormatLine(m_batchFormat, {m_processed + 1, m_processed + m_batch, m_count}, {}));
    m_view->ShowStage(m_stage);

    SendFetchRequest request;
    request.firstBatch = m_firstBatch;
    request.receiptOptions = LookupReceiptOptions(m_record->m_deliveryFlags);
    if (m_kind == Kind::SafeHandoff) {
        request.addresses = {m_current};
        request.reportedCount = m_record->GetSafeHandoffCount();
        request.seals = {EncryptRequestFor(m_current)};
    } else if (m_kind == Kind::SelfOnly) {
        request.addresses = {m_from};
        request.reportedCount = 1;
        request.seals = {EncryptRequestFor(m_current)};
    } else {
        // The relay goes first and has no entry in seals, so in such a batch seals[i] belongs to
        // addresses[i + 1].
        if (m_record->m_deliveryFlags & (kDeliveryCertifiedReceipt | kDeliveryTrackingOnly))
            request.addresses.push_back(m_record->GetRelayAddress());
        for (int i = m_processed; i < m_processed + m_batch; ++i) {
            request.addresses.push_back(m_record->GetAddress(i));
            request.seals.push_back(EncryptRequestFor(m_record->GetAddress(i)));
        }
        if (request.addresses.size() > static_cast<size_t>(kLookupBatchSize))
            request.addresses.resize(kLookupBatchSize);
        request.reportedCount = static_cast<int>(request.addresses.size());
    }
    m_runner->StartFetch(request);
}

void CSendEncryptPass::OnStageMessage(uint32_t message, uint32_t type, Result code) {
    // A message is taken only in its own stage, and none during an error hold or after the end, so
    // a leftover report from another stage cannot move the pass on.
    if (!m_running || m_holding)
        return;
    switch (message) {
        case WM_SEND_STAGE_FETCHED:
            if (m_stage == kStageFetching)
                OnSignaturesFetched(type, code);
            break;
        case WM_SEND_STAGE_SIGNED:
            if (m_stage == kStageSigning)
                OnPackageSigned(type, code);
            break;
        case WM_SEND_STAGE_ENCRYPTED:
            if (m_stage == kStageEncrypting)
                OnRecipientEncrypted(type, code);
            break;
        case WM_SEND_STAGE_SENT:
            if (m_stage == kStageSending)
                OnMessageSent(type, code);
            break;
        default:
            break;
    }
}

void CSendEncryptPass::OnSignaturesFetched(uint32_t type, Result) {
    if (m_cancelled) {
        // The look-up watched the cancel flag: the pass ends without a word.
        EndPass(kPassAborted, E_CANCELLED);
        return;
    }
    if (type == kStageSucceeded) {
        StartSigning();
        return;
    }
    std::string text;
    uint32_t caption = 0;
    m_runner->FetchFailure(&text, &caption);
    if (!text.empty())
        m_view->ShowMessage(text, caption);
    EndPass(kPassAborted, 5);
}

void CSendEncryptPass::StartSigning() {
    m_stage = kStageSigning;
    m_view->ShowStage(m_stage);
    m_runner->StartSign();
}

void CSendEncryptPass::OnPackageSigned(uint32_t type, Result code) {
    // A signature finished after Cancel is not used: it falls through to the end with E_CANCELLED
    // and shows no message.
    if (type == kStageSucceeded && !m_cancelled) {
        StartEncrypting();
        return;
    }
    if (!m_cancelled && code != E_CANCELLED) {
        std::string text(LoadStringText(kStrSenderKeyNotValid));
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, EscapeMarkup(m_from));
        m_view->ShowMessage(text, kStrSenderKeyCaption);
    }
    EndPass(kPassAborted, m_cancelled ? E_CANCELLED : code);
}

void CSendEncryptPass::StartEncrypting() {
    m_stage = kStageEncrypting;
    // A self-only pass over five addresses has m_index 4 but m_count 1; the line must read 1 of 1,
    // not 5 of 1.
    const int shown = m_kind == Kind::Recipients ? m_index + 1 : 1;
    m_view->ShowRecipientLine(
        FormatLine(m_recipientFormat, {shown, m_count}, EscapeMarkup(m_current)));
    m_view->ShowStage(m_stage);
    m_runner->StartEncrypt(EncryptRequestFor(m_current));
}

// Used for the look-up's seals and for the encryption itself, so both describe a recipient in the
// same way.
SendEncryptRequest CSendEncryptPass::EncryptRequestFor(const std::string& recipient) const {
    SendEncryptRequest request;
    request.recipient = recipient;
    request.secondPass = m_kind == Kind::SafeHandoff;
    request.certified =
        (m_record->m_deliveryFlags & (kDeliveryCertifiedReceipt | kDeliveryTrackingOnly)) != 0;
    request.toSender = SameAddress(recipient, m_from);
    return request;
}

void CSendEncryptPass::OnRecipientEncrypted(uint32_t type, Result code) {
    if (type == kStageSucceeded && !m_cancelled) {
        StartSending();
        return;
    }
    // Reached with success only when the pass was cancelled meanwhile. No row is written here; in
    // a cancelled pass FinishCancelled does that.
    if (type == kStageSucceeded || code == E_CANCELLED) {
        // Sealed, or stopped, after the cancel: nothing leaves.
        m_runner->DropEncrypted();
        NextRecipient();
        return;
    }
    m_runner->DropEncrypted();
    AddStatusRows(type, code);
    ShowErrorState(code);
}

void CSendEncryptPass::StartSending() {
    m_stage = kStageSending;
    m_view->ShowStage(m_stage);
    m_runner->StartSend({m_current, SubjectForRecipient(*m_record, m_current), m_relayUsed});
}

void CSendEncryptPass::OnMessageSent(uint32_t type, Result code) {
    if (code == E_CANCELLED && LastRecipient()) {
        m_busy = true;
        m_view->SetBusy(true);
    }
    // Stays set once a message has gone by the relay; later sends are told so, and successful rows
    // then name the relay.
    m_relayUsed = m_relayUsed || m_runner->RelayUsed();
    m_runner->DropEncrypted();
    AddStatusRows(type, code);
    if (type == kStageFailed && code != E_CANCELLED) {
        ShowErrorState(code);
        return;
    }
    NextRecipient();
}

void CSendEncryptPass::ShowErrorState(Result code) {
    m_stage = kStageErrorShown;
    if (code != kEncryptNoKeyCode)
        m_failed = true;
    if (code == kEncryptNoKeyNoHandoffCode || code == kEncryptNoKeyCode ||
        code == E_APP_KEY_NOT_FOUND)
        m_errorText = std::string(LoadStringText(kStrSignatureNotFoundRow));
    else if (code == kSendStageFailed)
        m_errorText = std::string(LoadStringText(kStrSendFailed));
    // Set before the view is called, so that an OnErrorHoldEnded or Cancel coming from inside
    // ShowError already finds the hold.
    m_holding = true;
    m_view->ShowStage(m_stage);
    m_view->ShowError(m_errorText);
}

void CSendEncryptPass::OnErrorHoldEnded() {
    // Without this test a call that comes after Cancel has ended the hold would run the end of the
    // pass a second time.
    if (!m_holding)
        return;
    m_holding = false;
    NextRecipient();
}

bool CSendEncryptPass::HasRow(std::string_view address) const {
    if (!m_completion)
        return false;
    for (int i = 0; i < m_completion->GetItemCount(); ++i) {
        const auto* row = dynamic_cast<const CSendStatusItem*>(m_completion->GetItem(i));
        if (row && SameAddress(row->Address(), address))
            return true;
    }
    return false;
}

void CSendEncryptPass::AddRow(const std::string& address, uint32_t status, uint32_t method,
                              bool failed) {
    if (m_completion)
        m_completion->InsertItem(
            std::make_unique<CSendStatusItem>(address, status, method, failed ? 1 : 0));
}

void CSendEncryptPass::AddStatusRows(uint32_t type, Result code) {
    const bool relay = m_relayUsed || m_runner->RelayUsed();
    // These three values stand for any outcome not named below, such as a failed type with an
    // unlisted code: signature found, not sent, failed.
    uint32_t status = kStrSignatureFoundRow;
    uint32_t method = kStrNotSent;
    bool failed = true;
    if (type == kStageSucceeded && code == 0) {
        status = kStrSentEncrypted;
        method = relay ? kStrMethodRelay : kStrMethodSmtp;
        failed = false;
    } else if (type == kStageSucceeded && code == E_CANCELLED) {
        status = kStrNotSent;
    } else if (type == kStageFailed && code == kEncryptNoKeyNoHandoffCode) {
        status = kStrSignatureNotFoundRow;
    } else if (type == kStageFailed && code == kEncryptNoKeyCode) {
        status = kStrSignatureNotFoundRow;
        failed = false;
    } else if (type == kStageFailed && code == kSendStageFailed) {
        status = relay ? kStrRelayFailed : kStrSmtpHostFailed;
    }
    // Set before the early returns below, so a failure counts even when it gets no row.
    if (failed)
        m_failed = true;

    if (m_kind == Kind::SafeHandoff) {
        for (int i = 0; i < m_record->GetSafeHandoffCount(); ++i)
            AddRow(m_record->GetSafeHandoffRecipient(i), status, kStrMethodSafeHandoff, failed);
        return;
    }
    // An address listed twice keeps its first row, and is not handed over either.
    if (HasRow(m_current))
        return;
    if (SameAddress(m_record->m_ownAddress, GetSafeHandoffAddress()))
        return;
    // Unless the mode is kSafeHandoffNever, a recipient that could not be sent to gets no row yet:
    // it joins the unsigned recipients, which CSafeHandoffStepRules lists and reports on. A
    // cancelled one gets its row at once.
    if (ReadSafeHandoffMenuMode() != kSafeHandoffNever && status != kStrSentEncrypted &&
        code != E_CANCELLED) {
        // The SafeHandoff step shows it.
        m_handover->AddUnsignedRecipient(m_current);
        return;
    }
    AddRow(m_current, status, method, failed);
}

bool CSendEncryptPass::LastRecipient() const {
    return m_kind != Kind::Recipients || m_index + 1 >= m_count;
}

void CSendEncryptPass::NextRecipient() {
    if (LastRecipient()) {
        m_busy = true;
        m_view->SetBusy(true);
    }
    if (m_cancelled) {
        FinishCancelled();
        return;
    }
    m_runner->ResetCancel();
    // For a self-only pass m_index was a place in the address list; it is set to 0 here so that
    // the increment ends it at m_count, as in a full pass.
    if (m_kind != Kind::Recipients)
        m_index = m_count - 1;
    ++m_index;
    ++m_processed;
    ++m_doneInBatch;
    if (m_kind != Kind::Recipients || m_index >= m_count) {
        EndPass(kPassFinished, 0);
        return;
    }
    m_current = m_record->GetAddress(m_index);
    // A new batch goes through look-up and signing again; inside a batch only encrypting and
    // sending repeat.
    if (m_doneInBatch >= m_batch) {
        m_firstBatch = false;
        StartBatch();
    } else {
        StartEncrypting();
    }
}

void CSendEncryptPass::FinishCancelled() {
    if (m_kind == Kind::Recipients) {
        // Starts with the current recipient: a cancel at the third of five covers indexes 2 to 4,
        // except where a row already tells the outcome.
        for (int i = m_index; i < m_count; ++i) {
            const std::string address = m_record->GetAddress(i);
            if (!HasRow(address))
                AddRow(address, kStrSendCanceled, kStrNotSent, false);
        }
    } else if (m_kind == Kind::SelfOnly && !HasRow(m_current)) {
        AddRow(m_current, kStrSendCanceled, kStrNotSent, false);
    }
    for (int i = 0; i < m_record->GetUnsignedCount(); ++i)
        AddRow(m_record->GetUnsignedRecipient(i), kStrSendCanceled, kStrMethodSafeHandoff, true);
    m_failed = true;
    m_index = m_count;
    // Reported as finished, while a cancel during look-up or signing is reported as kPassAborted.
    EndPass(kPassFinished, 0);
}

void CSendEncryptPass::Cancel() {
    if (!m_running || m_cancelled)
        return;
    // Set before the runner is told, so a stage that reports from inside Cancel already sees it.
    // Outside an error hold the pass goes on until the running stage reports, and ends there.
    m_cancelled = true;
    m_view->SetBusy(true);
    m_runner->Cancel();
    // The error hold ends the pass at once: nothing more is to be read.
    if (m_holding) {
        m_holding = false;
        NextRecipient();
    }
}

void CSendEncryptPass::EndPass(uint32_t type, Result code) {
    // The state is settled before PassDone, and nothing is touched after it, so the view may start
    // the next pass from inside that call.
    m_running = false;
    m_holding = false;
    m_runner->EndPass();
    m_view->PassDone(type, code);
}

}  // namespace vantrel
