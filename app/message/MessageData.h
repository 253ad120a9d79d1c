// The contents of one message: header texts, recipients, attachments, keys,
// the pick-up service's recipients, and the package built from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/message/AttachmentEntry.h"
#include "foundation/ResultCodes.h"
#include "security/crypto/BigNumber.h"
#include "security/messages/NamedListElement.h"

namespace vantrel {

using AttachmentList = std::vector<std::unique_ptr<CAttachmentEntry>>;

// Walks the attachments of a message; it does not own them.
class CPtrEnumerator {
public:
    explicit CPtrEnumerator(const AttachmentList* items) : m_items(items) {}
    virtual ~CPtrEnumerator() = default;
    // count must be 1 (else E_INVALIDARG); out receives the item at the
    // cursor, or null at the end (still 0).
    Result Next(unsigned long count, CAttachmentEntry** out);

private:
    const AttachmentList* m_items;
    size_t m_cursor = 0;
};

// SafeHandoff recipient flags (list item 4010, field 4012).
inline constexpr int32_t kHandoffAnonymous = 1;
inline constexpr int32_t kHandoffPickupReceipt = 4;
inline constexpr int32_t kHandoffWasCc = 8;
// The tags of the SafeHandoff list and its items.
inline constexpr uint16_t kSafeHandoffListTag = 4000;

class CMessageData {
public:
    CMessageData();
    // Deletes the attachment entries without wiping their files.
    virtual ~CMessageData();
    CMessageData(const CMessageData&) = delete;
    CMessageData& operator=(const CMessageData&) = delete;
    // Takes another message's contents whole (the document's current
    // record takes an opened message's this way).
    CMessageData& operator=(CMessageData&&) = default;

    // Attachments.
    // E_POINTER for a null out.
    Result GetAttachmentEnum(std::unique_ptr<CPtrEnumerator>* out) const;
    Result AddAttachment(const char* displayName, const char* storedCopy, const char* sourceFile);
    Result AddAttachmentCopy(const CAttachmentEntry* entry);
    // The first entry whose display name equals `name`, ignoring case.
    CAttachmentEntry* FindAttachment(std::string_view name) const;
    // With wipeCopies, each stored copy that differs from its source is wiped
    // first. The stored attachment count becomes 0.
    Result RemoveAllAttachments(bool wipeCopies);
    // The larger of the stored count and the number of entries.
    int GetAttachmentCount() const;
    const AttachmentList& Attachments() const { return m_attachments; }

    // Resolved addresses.
    const char* GetAddress(int index) const;
    int GetAddressCount() const { return static_cast<int>(m_addresses.size()); }

    // SafeHandoff recipients. 0 (also for an invalid address, which adds
    // nothing), or the item's error.
    Result AddSafeHandoffRecipient(const std::string& address, int holdSeconds, int flags);
    const char* GetSafeHandoffRecipient(int index) const;
    int GetSafeHandoffCount() const { return m_safeHandoff.GetCount(); }
    const CNamedListElement& SafeHandoffList() const { return m_safeHandoff; }
    CNamedListElement& SafeHandoffList() { return m_safeHandoff; }

    // Addresses without a signature: appended when valid, else skipped (0).
    Result AddUnsignedRecipient(const std::string& address);
    const char* GetUnsignedRecipient(int index) const;
    int GetUnsignedCount() const { return static_cast<int>(m_unsigned.size()); }

    // The MD5 digest of the body text's UTF-8 bytes. 0 or E_SIG_VERIFY_FAILED.
    Result HashBodyText(CBigNumber128* out) const;

    // The package: the header file as the first entry, then the attachments
    // under unique names. path receives the package, a recorded temporary
    // file. 0 or an error; a failed build leaves no package.
    // With copyAttachments false (a draft: the package is the copy) an
    // attachment without a stored copy goes in from its source file.
    Result BuildPackage(std::string* path, bool copyAttachments = true);
    // Writes the header file into a new recorded temporary file.
    Result WritePackageHeader(std::string& path) const;
    // Makes the display names unique and gives every attachment that needs
    // one a stored copy under its display name.
    // Without makeCopies only the names are made unique.
    Result PrepareAttachments(bool makeCopies = true);

    // Fields, in the order of the message's data.
    AttachmentList m_attachments;
    std::vector<std::string> m_addresses;
    std::string m_to;
    std::string m_secondTo;
    std::string m_cc;
    std::string m_ownAddress;
    std::string m_publicSubject;
    std::string m_privateSubject;
    std::string m_bodyText;
    std::string m_bodyRichText;
    std::string m_from;
    std::string m_packagePath;
    std::string m_draftId;
    std::string m_draftFlag;
    std::string m_trackingInfo;
    uint32_t m_savedTime = 0;
    // A cache of the saved time as the drafts list shows it.
    mutable std::string m_savedTimeText;
    uint32_t m_authorizationTime = 0;
    uint16_t m_authorizationMilliseconds = 0;
    uint32_t m_statusTime = 0;
    CBigNumber128 m_signerKeyId;
    CBigNumber128 m_approvalNumber;
    CBigNumber192 m_messageKey;
    int m_storedAttachmentCount = 0;
    uint32_t m_inputSize = 0;
    uint32_t m_packageSize = 0;
    bool m_resolved = false;
    CNamedListElement m_safeHandoff;
    std::vector<std::string> m_unsigned;
};

// The ';'-separated tokens of a recipient text, trimmed, empty ones skipped.
std::vector<std::string> RecipientTokens(std::string_view text);
// True when `address` is one of the ';'-separated tokens of `list`, compared
// trimmed and ignoring case.
bool ListHoldsAddress(std::string_view list, std::string_view address);
// Removes every token of `list` equal to `address` (trimmed, ignoring case)
// with the ';' after it; true when one was removed.
bool RemoveAddressToken(std::string& list, std::string_view address);

}  // namespace vantrel
