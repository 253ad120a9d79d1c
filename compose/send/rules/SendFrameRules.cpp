/*
 * Turns the reports of the wizard's steps into changes on the caller's record and into the next
 * step to show. PrepareRecord saves To and body, OnOptionsDone derives the outgoing texts from
 * those saved copies, and PreparePass copies the changed record into a package that the encrypt
 * pass works on. Restore undoes the To and body changes, and the completion paths run it before
 * they save or return. m_succeeded is shared by the steps: it starts true, failures and cancels
 * clear it, and nothing sets it again, so Finish answers IDCANCEL after the first of them.
 */
#include "compose/send/rules/SendFrameRules.h"

#include <filesystem>
#include <system_error>

#include "compose/send/rules/SendWizardMessages.h"
#include "foundation/StringIds.h"
#include "foundation/files/EmailSyntax.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

bool EndsWithSemicolon(const std::string& text) {
    return !text.empty() && text.back() == ';';
}

// Replaces the first "%s" alone; a text without one comes back unchanged, and the inserted value
// is not searched for further placeholders.
std::string WithFormatted(uint32_t id, const std::string& value) {
    std::string text(LoadStringText(id));
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The To text into the addresses again, without rewriting it; without an
// address book its tokens as typed, each once.
void ResolveAgain(CMessageRecord& record) {
    // Emptied first, so that an empty list after the resolve means nothing was found and the typed
    // tokens must serve.
    record.m_addresses.clear();
    record.ResolveToAddresses(true, false);
    if (!record.m_addresses.empty())
        return;
    // Tokens A, B, A give the list A, B: each token is compared with the addresses already taken.
    for (const std::string& token : RecipientTokens(record.m_to)) {
        bool seen = false;
        for (const std::string& have : record.m_addresses)
            seen = seen || ListHoldsAddress(have, token);
        if (!seen)
            record.m_addresses.push_back(token);
    }
}

}  // namespace

CSendFrameRules::CSendFrameRules(CMessageRecord* record) : m_record(record) {}

CSendFrameRules::~CSendFrameRules() {
    WipePackageFiles();
}

// Clearing each path after the wipe makes a repeated call harmless, which PreparePass and the
// destructor rely on.
void CSendFrameRules::WipePackageFiles() {
    for (std::string* path : {&m_packagePath, &m_packageCopyPath}) {
        if (!path->empty())
            WipeFile(*path);
        path->clear();
    }
}

bool CSendFrameRules::PrepareRecord(SendFrameNotice* notice) {
    *notice = {};
    CMessageRecord& r = *m_record;
    // Until the checks pass, a way out gives back the texts as they came.
    m_savedTo = r.m_to;
    m_savedBody = r.m_bodyText;
    // From here Restore writes the saved texts back; before this it must not, since the empty
    // members would overwrite the record.
    m_saved = true;
    r.ResolveToAddresses(true, true);
    r.ResolveCcAddresses();
    r.m_deliveryFlags = 0;
    r.m_publicSubject = std::string(TrimRightBlanks(r.m_publicSubject));
    if (r.BuildRecipientList() == E_APP_BAD_ADDRESS) {
        // The record has said which address.
        m_succeeded = false;
        return false;
    }
    if (r.GetAddressCount() == 0) {
        *notice = {std::string(LoadStringText(kStrNoRecipients)), kStrNoRecipientsCaption};
        m_succeeded = false;
        return false;
    }
    // Saved a second time because the resolve above may have rewritten To. Restore gives back this
    // text from now on, not the one first typed.
    m_savedTo = r.m_to;
    m_savedBody = r.m_bodyText;
    // The body of a stored draft is not loaded yet, so the copy just taken is provisional until
    // TakeLoadedBody replaces it.
    m_bodyPending = r.m_storedDraft != 0;
    std::string joined;
    for (int i = 0; i < r.GetAddressCount(); ++i) {
        const std::string address = r.GetAddress(i);
        if (CheckEmailSyntax(address) != 0) {
            *notice = {WithFormatted(kStrUnknownEmailAddress, EscapeMarkup(address)),
                       kStrSendWizardTitle};
            m_succeeded = false;
            return false;
        }
        if (!joined.empty())
            joined += "; ";
        joined += address;
    }
    // Assigned after every address has passed, so a rejected one leaves To unjoined. A and B
    // become "A; B"; the changed text then needs resolving again.
    r.m_to = joined;
    r.m_resolved = false;
    return true;
}

SendFrameAction CSendFrameRules::OnOptionsDone(uint32_t type, uint32_t flags) {
    if (type == kSendStepCancelled) {
        m_succeeded = false;
        return SendFrameAction::EndCancel;
    }
    if (type != kSendStepContinue)
        return SendFrameAction::None;
    // Must come before the body is rewritten below; later, the saved body would take in the To and
    // CC header.
    TakeLoadedBody();
    CMessageRecord& r = *m_record;
    // The low eight bits alone reach the record: 0x104 adds 0x04.
    r.m_deliveryFlags |= flags & 0xFF;
    if (flags & kDeliveryCopyToSender) {
        r.m_selfCopy = 1;
        // A whole address of Cc, not a part of another one.
        if (!ListHoldsAddress(r.m_cc, r.m_from)) {
            std::string cc(TrimRightBlanks(r.m_cc));
            if (!cc.empty() && !EndsWithSemicolon(cc))
                cc += "; ";
            r.m_cc = cc + r.m_from;
        }
    }
    // Saved To "A" and Cc "B" give "A; B", while "A;" gives "A;B". Starting from the saved To
    // keeps a second round from appending Cc twice.
    std::string to(TrimRightBlanks(m_savedTo));
    if (m_savedTo.empty()) {
        to = r.m_cc;
    } else if (!r.m_cc.empty()) {
        if (!EndsWithSemicolon(to))
            to += "; ";
        to += r.m_cc;
    }
    r.m_to = to;
    // Keeps the To part apart from Cc, since m_to now holds both.
    r.m_secondTo = m_savedTo;
    r.m_resolved = false;
    ResolveAgain(r);
    // From the saved body, so a second round adds the header once.
    r.m_bodyText = r.m_cc.empty()
                       ? m_savedBody
                       : "To: " + m_savedTo + "\r\nCC: " + r.m_cc + "\r\n\r\n" + m_savedBody;
    if (flags & kDeliverySafeHandoff)
        r.m_ownAddress = (flags & kDeliveryCopyToSender) ? r.m_from : std::string();
    return SendFrameAction::StartPass;
}

// Copies the record as it stands, so after OnOptionsDone the package carries the merged To and the
// header. The job gets plain pointers: the package stays owned here and lives until a finished
// pass, the next PreparePass or destruction.
Result CSendFrameRules::PreparePass(CSendJob* job, SendFrameNotice* notice) {
    *notice = {};
    // The last pass's package goes before this one is built.
    WipePackageFiles();
    m_package = std::make_unique<CMessageRecord>();
    Result result = m_package->CopyFrom(*m_record);
    if (result >= 0)
        result = m_package->BuildOutgoingFile(&m_packagePath, false);
    // Negative results are failures, and the first one skips the steps after it.
    if (result >= 0)
        result = MakeTempFileName(m_packageCopyPath);
    if (result >= 0) {
        std::error_code error;
        // The error_code overload reports failure without throwing; overwriting lets the copy
        // succeed when the temporary name already exists as a file.
        std::filesystem::copy_file(m_packagePath, m_packageCopyPath,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            result = E_FAIL;
    }
    if (result < 0) {
        *notice = {std::string(LoadStringText(kStrPackageNotCreated)), kStrSendWizardTitle};
        WipePackageFiles();
        m_package.reset();
        Restore();
        m_succeeded = false;
        return E_FAIL;
    }
    ResolveAgain(*m_package);
    job->packagePath = m_packagePath;
    job->packageCopyPath = m_packageCopyPath;
    job->record = m_package.get();
    job->handoverRecord = m_record;
    return 0;
}

SendFrameAction CSendFrameRules::OnEncryptDone(uint32_t type) {
    Restore();
    if (type == kPassFinished) {
        WipePackageFiles();
        m_package.reset();
        // The SafeHandoff step is for recipients left unsigned while none is on the SafeHandoff
        // list yet; otherwise the wizard goes to completion.
        if (m_record->GetUnsignedCount() > 0 && m_record->GetSafeHandoffCount() == 0)
            return SendFrameAction::ShowSafeHandoff;
        return SendFrameAction::ShowCompletion;
    }
    if (type == kPassAborted) {
        m_succeeded = false;
        return SendFrameAction::EndCancel;
    }
    return SendFrameAction::None;
}

SendFrameAction CSendFrameRules::OnSafeHandoffDone(uint32_t type) {
    if (type == kSendStepContinue)
        return SendFrameAction::StartPass;
    // Cancelling here does not clear m_succeeded: an encrypt pass has already finished, so the
    // user still sees its completion rows.
    if (type == kSendStepCancelled)
        return SendFrameAction::ShowCompletion;
    return SendFrameAction::None;
}

Result CSendFrameRules::SaveDraft(uint32_t choice) {
    if (choice != kCompleteEncryptedDraft && choice != kCompleteUnencryptedDraft)
        return 0;
    // Without this the draft could be saved with the merged To and the header in its body.
    Restore();
    return m_record->SaveDraft(choice == kCompleteEncryptedDraft);
}

int CSendFrameRules::Finish(bool encryptFailed) {
    Restore();
    return m_succeeded && !encryptFailed ? kSendFrameOk : kSendFrameCancel;
}

// Acts once, when the options step has loaded the draft and cleared m_storedDraft.
void CSendFrameRules::TakeLoadedBody() {
    if (!m_bodyPending || m_record->m_storedDraft != 0)
        return;
    m_savedBody = m_record->m_bodyText;
    m_bodyPending = false;
}

// May run repeatedly, as each call writes the same saved texts. Cc and the delivery flags are not
// put back, which is why OnOptionsDone looks for the sender in Cc before adding it.
void CSendFrameRules::Restore() {
    m_record->m_selfCopy = 0;
    TakeLoadedBody();
    if (!m_saved)
        return;
    m_record->m_to = m_savedTo;
    m_record->m_resolved = false;
    m_record->m_bodyText = m_savedBody;
    m_record->m_selfCopy = 0;
}

}  // namespace vantrel
