/*
 * Adds to the message data what a draft or a sent or opened message needs: recipient resolution,
 * draft list display, copying, and the outgoing file. To and Cc are texts; m_addresses is derived
 * from them, and m_resolved tells whether that has been done. An outgoing file starts as the
 * package from BuildPackage and may then be wrapped as a handoff or a certified file, each step
 * replacing the file that the caller's path names. Loading, saving and deleting drafts are passed
 * on to m_document. Several look-ups go through the shared address book store, and the code copes
 * with there being none.
 */
#include "app/message/MessageRecord.h"

#include <algorithm>
#include <ctime>

#include "app/message/CertifiedFile.h"
#include "app/message/ContentType.h"
#include "app/message/PackageHeader.h"
#include "app/model/AddressBookStore.h"
#include "app/model/StatusStringArray.h"
#include "app/seams/Notifier.h"
#include "foundation/StringIds.h"
#include "foundation/files/EmailSyntax.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"
#include "security/envelope/FileBlocks.h"
#include "security/keystore/SymmetricKey.h"
#include "security/messages/SendAuthorizationElement.h"
#include "security/package/PackageService.h"

namespace vantrel {

namespace {

constexpr unsigned kBadAddressBoxFlags = 256;

// Step 2 of the resolution: each token as an e-mail, a nickname or itself.
void ResolveInto(CAddressBookStore& store, std::string_view text, std::vector<std::string>& out) {
    // The e-mail look-up comes first, so a token that is both an address and a nickname counts as
    // the address. Addresses are put in lower case, which lets the exact comparison in FindString
    // catch duplicates; the nickname keeps its typed case. An unknown token is kept, so a later
    // syntax check can report it.
    for (const std::string& nickname : RecipientTokens(text)) {
        const std::string address = AsciiLower(nickname);
        if (store.FindByEmail(address) >= 0) {
            if (FindString(out, address) < 0)
                out.push_back(address);
        } else if (store.FindByNickname(nickname) >= 0) {
            store.ExpandMembers(nickname, out);
        } else if (FindString(out, address) < 0) {
            out.push_back(address);
        }
    }
}

std::string JoinAddresses(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        if (item.empty())
            continue;
        if (!joined.empty())
            joined += "; ";
        joined += item;
    }
    return joined;
}

// A group counts as active as soon as one member at any examined level does. The caller starts at
// depth 0, so groups are opened down to depth 8 and a deeper one counts as inactive. The limit
// also ends the recursion if a group contains itself.
bool EntryOrMembersActive(const CAddressEntry& entry, int depth) {
    if (!entry.IsGroup())
        return entry.IsActive();
    if (depth > 8)
        return false;
    for (const auto& member : entry.GetMembers()) {
        if (member && EntryOrMembersActive(*member, depth + 1))
            return true;
    }
    return false;
}

}  // namespace

// The comparison is exact, case included, so callers wanting otherwise must normalise the text
// first.
int FindString(const std::vector<std::string>& array, const std::string& text) {
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

void CMessageRecord::ShowBadAddress(const std::string& address) {
    // Escaped so that characters with a meaning in markup are shown as typed.
    const std::string shown = EscapeMarkup(address);
    std::string text(LoadStringText(kStrBadAddressText));
    const size_t at = text.find("%s");
    // The placeholder is replaced as plain text, so a '%' in the address does no harm. A string
    // without "%s" is shown unchanged.
    if (at != std::string::npos)
        text.replace(at, 2, shown);
    ShowIconBoxText(nullptr, kStrBadAddressCaption, std::move(text), kBadAddressBoxFlags, 0);
}

// A bad address is reported to the user here and left out of m_addresses, so callers need no
// message of their own.
Result CMessageRecord::AddRecipient(const std::string& address) {
    const Result check = CheckEmailSyntax(address);
    if (check != 0) {
        ShowBadAddress(address);
        return check;
    }
    m_addresses.push_back(address);
    return 0;
}

Result CMessageRecord::BuildRecipientList() {
    m_resolved = true;
    std::string all(TrimRightBlanks(m_to));
    // Puts a separator between To and Cc: "a@x" and "b@x" become "a@x; b@x". A To that already
    // ends in ';' gets no second one.
    if (!all.empty() && all.back() != ';') {
        all += "; ";
    }
    all += m_cc;
    all = std::string(TrimBlanks(all));
    // A ';' left at the end, such as the one added above when Cc is empty, would otherwise end up
    // as part of the split.
    while (!all.empty() && all.back() == ';') {
        all.pop_back();
    }
    m_addresses.clear();

    Result first = 0;
    auto add = [&](std::string_view part) {
        const Result result = AddRecipient(std::string(part));
        // Only the first error is kept for the result, but the loop goes on, so each bad address
        // gets its own message and the good ones are still added.
        if (result != 0 && first == 0)
            first = result;
    };
    // A view into all, which must therefore stay unchanged until the last part has been added.
    std::string_view rest = all;
    for (size_t semi; (semi = rest.find(';')) != std::string_view::npos;) {
        add(rest.substr(0, semi));
        rest = TrimLeftBlanks(rest.substr(semi + 1));
    }
    if (!rest.empty()) {
        add(rest);
    }
    // Reached without an error only when To and Cc held no address; a bad address returns its own
    // error instead.
    if (first == 0 && m_addresses.empty()) {
        return E_NO_RECIPIENTS;
    }
    return first;
}

void CMessageRecord::ResolveToAddresses(bool clearArray, bool rewrite) {
    CAddressBookStore* store = GetAddressBookStore();
    // Returns before anything changes, so m_addresses and m_resolved keep their earlier values
    // even with clearArray.
    if (m_to.empty() || store == nullptr) {
        return;
    }
    if (clearArray) {
        m_addresses.clear();
    }
    ResolveInto(*store, m_to, m_addresses);
    if (rewrite) {
        // The text is rebuilt from the whole array, so with clearArray false it also takes in
        // addresses that were there before. The second To text starts equal to To;
        // AddSafeHandoffRecipient later takes handoff recipients out of it.
        m_to = JoinAddresses(m_addresses);
        m_secondTo = m_to;
    }
    m_resolved = true;
}

void CMessageRecord::ResolveCcAddresses() {
    CAddressBookStore* store = GetAddressBookStore();
    if (m_cc.empty() || store == nullptr) {
        return;
    }
    // Resolved into a list of its own, not into m_addresses. Only the Cc text changes, which is
    // why m_resolved is taken back below.
    std::vector<std::string> cc;
    ResolveInto(*store, m_cc, cc);
    m_cc = JoinAddresses(cc);
    m_resolved = false;
}

// Classifies the To tokens in the same order as ResolveInto, but puts the results in out and
// leaves m_addresses at most cleared. With a null out nothing is collected, though hidden entries
// are still created.
void CMessageRecord::CollectRecipients(CStatusStringArray* out, bool clearAddressArray) {
    if (clearAddressArray) {
        m_addresses.clear();
    }
    CAddressBookStore* store = GetAddressBookStore();
    for (const std::string& token : RecipientTokens(m_to)) {
        CStatusString item(token);
        if (store != nullptr && store->FindEntryByEmail(item) != -1) {
            if (out && out->Find(item.text) < 0)
                out->Add(item);
        } else if (store != nullptr && store->FindEntryByNickname(item) != -1) {
            if (out)
                store->ExpandMembersInto(item, *out);
        } else if (out == nullptr || out->Find(item.text) < 0) {
            // A valid address the store doesn't know gets a hidden entry tied to this draft's id,
            // so calling this can change more than the output list.
            if (store != nullptr && item.IsValidAddress()) {
                item.CreateHiddenEntry(m_draftId);
            }
            if (out)
                out->Add(item);
        }
    }
    m_resolved = true;
}

// Clears m_addresses and may create hidden entries through CollectRecipients. Code that must leave
// the record alone, such as the list colours, uses HasSignedRecipientNow.
bool CMessageRecord::HasSignedRecipient() {
    CStatusStringArray recipients;
    CollectRecipients(&recipients, true);
    for (const CStatusString& item : recipients) {
        if (item.entry != nullptr && item.entry->IsActive())
            return true;
    }
    return false;
}

// Reads the store without changing it and looks inside groups itself through EntryOrMembersActive.
// Without a store the answer is false.
bool CMessageRecord::HasSignedRecipientNow() const {
    const CAddressBookStore* store = GetAddressBookStore();
    if (store == nullptr)
        return false;
    for (const std::string& token : RecipientTokens(m_to)) {
        const CAddressEntry* entry = store->LookUpEntry(token);
        if (entry != nullptr && EntryOrMembersActive(*entry, 0))
            return true;
    }
    return false;
}

std::string CMessageRecord::GetColumnText(int column, const IListRows*) const {
    switch (column) {
        case 0:
            return m_to;
        case 1:
            return m_publicSubject;
        case 2: {
            const time_t when = static_cast<time_t>(m_savedTime);
            struct tm local {};
            char text[64] = {};
            // The format comes from the string table and the time is shown in local time. If
            // conversion or formatting fails, or the result doesn't fit in 64 bytes, the text
            // cached earlier is returned.
            const std::string format(LoadStringText(kStrSavedDateFormat));
            if (localtime_r(&when, &local) != nullptr &&
                std::strftime(text, sizeof text, format.c_str(), &local) > 0) {
                m_savedTimeText = text;
            }
            return m_savedTimeText;
        }
        default:
            return {};
    }
}

std::string CMessageRecord::GetStatusText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

std::string CMessageRecord::GetSortText(int column, const IListRows* list) const {
    return GetColumnText(column, list);
}

uint32_t CMessageRecord::GetImage(int, const IListRows* list, bool focusedSelected) const {
    if (list == nullptr)
        return 0;
    // Each condition is one bit of the index: attachments 1, encrypted 2, focused selection 4. An
    // encrypted draft with attachments gives 3, or 7 when selected, so the bitmap table needs
    // eight entries in this order.
    const int index = (GetAttachmentCount() > 0 ? 1 : 0) + (IsEncryptedDraft() ? 2 : 0) +
                      (focusedSelected ? 4 : 0);
    return kDraftRowBitmaps[index];
}

bool CMessageRecord::HasImage(int column, const IListRows*) const {
    return column == 0;
}

ListColour CMessageRecord::GetSelectedTextColour() const {
    return HasSignedRecipientNow() ? CListItem::GetSelectedTextColour()
                                   : kUnsignedDraftSelectedText;
}

ListColour CMessageRecord::GetTextColour() const {
    return HasSignedRecipientNow() ? CListItem::GetTextColour() : kUnsignedDraftText;
}

Result CMessageRecord::CopyFrom(const CMessageRecord& source) {
    // Copying onto itself would empty the attachment list before reading it.
    if (&source == this)
        return 0;
    // The entries go but their files stay on disk. This also sets the stored count to 0, and the
    // loop below counts it up again to the number of entries copied.
    RemoveAllAttachments(false);
    for (const auto& entry : source.m_attachments) {
        AddAttachmentCopy(entry.get());
        ++m_storedAttachmentCount;
    }
    m_emailIdPicturePosition = source.m_emailIdPicturePosition;
    m_selfCopy = source.m_selfCopy;
    m_storedDraft = source.m_storedDraft;
    m_document = source.m_document;
    m_selfOnly = source.m_selfOnly;
    m_deliveryFlags = source.m_deliveryFlags;
    m_signatureStatusType = source.m_signatureStatusType;
    m_senderPublicKey = source.m_senderPublicKey;
    m_arrivedKind = source.m_arrivedKind;

    m_to = source.m_to;
    m_cc = source.m_cc;
    m_ownAddress = source.m_ownAddress;
    m_publicSubject = source.m_publicSubject;
    m_privateSubject = source.m_privateSubject;
    m_bodyText = source.m_bodyText;
    m_bodyRichText = source.m_bodyRichText;
    m_from = source.m_from;
    m_packagePath = source.m_packagePath;
    m_draftId = source.m_draftId;
    m_draftFlag = source.m_draftFlag;
    m_trackingInfo = source.m_trackingInfo;
    m_savedTimeText = source.m_savedTimeText;

    m_savedTime = source.m_savedTime;
    m_authorizationTime = source.m_authorizationTime;
    m_statusTime = source.m_statusTime;
    m_signerKeyId = source.m_signerKeyId;
    m_approvalNumber = source.m_approvalNumber;
    m_receiptId = source.m_receiptId;
    m_receiptTime = source.m_receiptTime;
    m_receiptKind = source.m_receiptKind;

    m_safeHandoff.RemoveAll();
    for (int i = 0; i < source.m_safeHandoff.GetCount(); ++i) {
        m_safeHandoff.Append(*source.m_safeHandoff.GetAt(i));
    }
    m_unsigned.clear();
    for (const std::string& address : source.m_unsigned) {
        // Goes through the same check as a new address, so an entry that is no longer valid is
        // dropped.
        AddUnsignedRecipient(address);
    }
    // Resolved addresses are not taken over; the copy has to be resolved again from its To and Cc
    // texts.
    m_addresses.clear();
    m_resolved = false;
    return 0;
}

// Turns a raw status number into one of the kStatus types; the two scales differ, so they must not
// be mixed. Raw 9 becomes kStatusValidAsOf, which is 10, while raw 10 becomes kStatusReplaced,
// which is 3. A negative number is treated as 0, and an unlisted one counts as tampered.
int CMessageRecord::SignatureStatusTypeOf(int status) {
    if (status < 0)
        status = 0;
    switch (status) {
        case 0:
        case 12:
            return kStatusInvalidAsOf;
        case 1:
        case 8:
        case 9:
            return kStatusValidAsOf;
        case 2:
            return kStatusNoSignature;
        case 3:
        case 4:
            return kStatusPending;
        case 5:
            return kStatusNotConfirmedYet;
        case 6:
            return kStatusRevoked;
        case 7:
        case 16:
            return kStatusWasExpired;
        case 10:
            return kStatusReplaced;
        case 11:
            return kStatusDeleted;
        case 13:
            return kStatusDeclined;
        case 14:
            return kStatusNotConfirmedBy;
        case 15:
            return kStatusSuspended;
        default:
            return kStatusTampered;  // 17 and above
    }
}

void CMessageRecord::SetSignatureStatus(short status) {
    m_signatureStatusType = SignatureStatusTypeOf(status);
}

std::string CMessageRecord::GetRelayAddress() const {
    return RelayMailboxAddress();
}

Result CMessageRecord::LoadDraft() {
    return m_document ? m_document->LoadDraft(*this) : E_FAIL;
}

Result CMessageRecord::SaveDraft(bool encrypted) {
    return m_document ? m_document->SaveDraft(*this, encrypted) : E_FAIL;
}

void CMessageRecord::DeleteDraft() {
    if (m_document)
        m_document->DeleteDraft(*this);
}

// Any flag other than "E" or "e", an empty one included, means not encrypted.
bool CMessageRecord::IsEncryptedDraft() const {
    return EqualsNoCase(m_draftFlag, "E");
}

void CMessageRecord::SetDraftEncrypted(bool encrypted) {
    m_draftFlag = encrypted ? "E" : "U";
}

Result CMessageRecord::BuildOutgoingFile(std::string* path, bool packageOnly) {
    const Result built = BuildPackage(path);
    if (packageOnly || built != 0) {
        return built;
    }
    // Handoff recipients take precedence: with at least one, the certified flags are not looked
    // at. Without any, either of the two flags is enough for a certified file.
    if (GetSafeHandoffCount() > 0) {
        return WriteSafeHandoffFile(path);
    }
    if (m_deliveryFlags & (kDeliveryCertifiedReceipt | kDeliveryTrackingOnly)) {
        return WriteCertifiedFile(path);
    }
    return 0;
}

Result CMessageRecord::WriteCertifiedFile(std::string* path) {
    if (path == nullptr)
        return E_INVALIDARG;
    CSymmetricKey key(true);
    // Kept in the record because the file holds only the key's digest. Each call replaces the key
    // of the call before.
    m_messageKey = key.Value();
    std::string out;
    const Result result = WriteCertifiedFileFrom(*path, key.Value(), m_from, m_publicSubject, out);
    if (result != 0) {
        return result;
    }
    // The package is wiped only once its replacement is complete. After a failure the path still
    // names the package.
    WipeFile(*path);
    *path = out;
    return 0;
}

Result CMessageRecord::WriteSafeHandoffFile(std::string* path) {
    if (path == nullptr)
        return E_INVALIDARG;
    // The properties go on a copy, so the record's list stays as the send
    // options made it and a second pass does not add them twice.
    CNamedListElement list(m_safeHandoff);
    // Records a content type for each attachment under its display name. BuildPackage has already
    // made these names unique, so they match the package's entries.
    for (const auto& entry : m_attachments) {
        const Result set = list.SetProperty(entry->displayName.c_str(),
                                            GetContentType(entry->displayName).c_str());
        if (set != 0)
            return set;
    }
    // Runs after all properties are set and before encoding, so the encoded list includes them.
    Result result = list.BuildChildren();
    std::vector<uint8_t> encoded;
    if (result == 0)
        result = WriteElement(list, encoded);
    if (result != 0)
        return result;

    std::string folder;
    std::string out;
    platform::UniqueFd fd;
    if (CreateTempFile(folder, out, fd) != 0) {
        return E_UNEXPECTED;
    }
    // The encoded list comes first and the package's bytes follow directly.
    bool ok =
        WriteExact(fd.get(), encoded.data(), encoded.size()) && AppendFileBlocks(fd.get(), *path);
    // reset() stands first so that the file is closed even when writing has failed; with the
    // operands swapped, a failure would skip it.
    ok = fd.reset() && ok;
    if (!ok) {
        WipeFile(out);
        return E_UNEXPECTED;
    }
    WipeFile(*path);
    *path = out;
    return 0;
}

Result CMessageRecord::ReadPackageHeader(int fd) {
    // These texts belong to the message read before, so they are emptied before the new header is
    // read.
    m_replyHeader.clear();
    m_quotedRichText.clear();
    m_quotedText.clear();
    m_replyTrailer.clear();
    return ReadPackageHeaderFile(fd, *this);
}

Result CMessageRecord::ReadPackageHeader(CPackageService& package, const std::string& entry) {
    m_replyHeader.clear();
    m_quotedRichText.clear();
    m_quotedText.clear();
    m_replyTrailer.clear();
    std::vector<uint8_t> bytes;
    if (package.ReadEntry(entry, kMaxPackageHeaderBytes, bytes) != 0) {
        // If the entry can't be read, the record is given an empty header instead. That call's own
        // result is ignored, and the caller gets E_FAIL.
        ReadPackageHeaderBytes({}, *this);
        return E_FAIL;
    }
    const Result result = ReadPackageHeaderBytes(bytes, *this);
    std::fill(bytes.begin(), bytes.end(), 0);
    return result;
}

}  // namespace vantrel
