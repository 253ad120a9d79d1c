// One message, outgoing or received: its contents (CMessageData), what the
// views and the send wizard add to them, its delivery flags and, for an
// opened message, its signature status, arrived kind and receipt fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/message/MessageData.h"
#include "app/message/MessageKinds.h"
#include "app/seams/RecordDocument.h"
#include "foundation/list/ListItem.h"
#include "security/crypto/KeyInfo.h"

namespace vantrel {

// Delivery flags.
inline constexpr uint32_t kDeliveryCertifiedReceipt = 2;
inline constexpr uint32_t kDeliveryCopyToSender = 4;
inline constexpr uint32_t kDeliveryTrackingOnly = 16;
inline constexpr uint32_t kDeliverySafeHandoff = 256;

// Receipt kinds of an opened receipt message.
inline constexpr uint16_t kReceiptKindReturn = 8;
inline constexpr uint16_t kReceiptKindCertified = 16;

class CPackageService;
class CStatusStringArray;

// The drafts list's row bitmaps, by has-attachments + 2 x encrypted draft +
// 4 x focused-and-selected.
inline constexpr uint32_t kDraftRowBitmaps[8] = {3024, 3025, 3019, 3020, 3036, 3035, 3034, 3033};
// Row text colours of a draft none of whose recipients has a signature
// (theme colours 24 and 26, as the list items of the theme use them).
inline constexpr ListColour kUnsignedDraftSelectedText = 0x02CCCCCC;
inline constexpr ListColour kUnsignedDraftText = 0x02999999;

// The index of the first element equal to `text` (exact, case-sensitive), or -1.
int FindString(const std::vector<std::string>& array, const std::string& text);

// A list row (the drafts list shows records) with the message's contents.
class CMessageRecord : public CListItem, public CMessageData {
public:
    CMessageRecord() = default;
    ~CMessageRecord() override = default;
    CMessageRecord& operator=(CMessageRecord&&) = default;

    // Recipients.
    // Appends the address as given when it passes the syntax check; else the
    // bad-address box is shown and the check's error returned.
    Result AddRecipient(const std::string& address);
    // The addresses of To and Cc into the addresses array. 0, the first
    // address error, or E_NO_RECIPIENTS.
    Result BuildRecipientList();

    // Through the application's address-book store (nothing without one):
    // each ';'-token of To, as a known e-mail (lower-cased), as a nickname
    // (a contact's e-mail or a group's members, each once), else as typed,
    // lower-cased, into the addresses array (emptied first with clearArray).
    // With rewrite, To and the second To become the addresses joined by "; ".
    void ResolveToAddresses(bool clearArray, bool rewrite);
    // The same for Cc into its own list, which replaces the Cc text.
    void ResolveCcAddresses();
    // The recipients of To with their entries into `out`; a valid address
    // the book does not know gets a hidden entry first.
    void CollectRecipients(CStatusStringArray* out, bool clearAddressArray);
    // Whether any recipient's entry has a signature (CollectRecipients).
    bool HasSignedRecipient();
    // The same without changing the book: the entries the To tokens name
    // now, a group by its members. For painting.
    bool HasSignedRecipientNow() const;

    // Copies everything but the second To, the reply parts, the message key,
    // the size counters and the addresses (emptied; the resolved flag 0).
    Result CopyFrom(const CMessageRecord& source);
    // The record's SignatureStatusType for a CSignatureStatus value.
    void SetSignatureStatus(short status);
    static int SignatureStatusTypeOf(int status);

    // The mail relay's own mailbox (the deployment's "RelayMailboxAddress").
    std::string GetRelayAddress() const;

    // Draft hooks, forwarded to the document.
    void SetDocument(RecordDocument* document) { m_document = document; }
    RecordDocument* GetDocument() const { return m_document; }
    Result LoadDraft();
    // E_FAIL without a document.
    Result SaveDraft(bool encrypted);
    void DeleteDraft();
    bool IsEncryptedDraft() const;
    void SetDraftEncrypted(bool encrypted);

    // The file that leaves: the package itself (packageOnly, or a plain
    // message), the SafeHandoff file (any SafeHandoff recipient), else the
    // certified file (delivery flag 2 or 16). path receives a recorded
    // temporary file.
    Result BuildOutgoingFile(std::string* path, bool packageOnly);
    // path names the package on entry and the certified file on return; a
    // fresh message key is made and kept in the record.
    Result WriteCertifiedFile(std::string* path);
    // The same for the SafeHandoff file: the SafeHandoff list, with one
    // property (display name -> content type) per attachment, then the
    // package bytes.
    Result WriteSafeHandoffFile(std::string* path);
    // Reads a package header file (at the descriptor's position) into the
    // record; the reply parts are emptied. See ReadPackageHeaderFile.
    Result ReadPackageHeader(int fd);
    // Reads the header from the package's entry, inflated in memory and
    // never more than kMaxPackageHeaderBytes: 0, or E_FAIL for an entry that
    // is longer, damaged or does not read (the record's texts then empty).
    Result ReadPackageHeader(CPackageService& package, const std::string& entry);

    // List row: column 0 To, 1 the Public Subject, 2 the saved date.
    std::string GetColumnText(int column, const IListRows* list) const override;
    std::string GetStatusText(int column, const IListRows* list) const override;
    std::string GetSortText(int column, const IListRows* list) const override;
    uint32_t GetImage(int column, const IListRows* list, bool focusedSelected) const override;
    bool HasImage(int column, const IListRows* list) const override;
    ListColour GetSelectedTextColour() const override;
    ListColour GetTextColour() const override;

    // Reply and forward parts (filled by the read view, used by compose).
    std::string m_replyHeader;
    std::string m_quotedRichText;
    std::string m_quotedText;
    std::string m_replyTrailer;
    uint32_t m_selfOnly = 0;
    CPublicKeyInfo m_senderPublicKey;
    int m_emailIdPicturePosition = -1;
    uint32_t m_selfCopy = 0;
    uint32_t m_storedDraft = 0;
    int m_signatureStatusType = 0;
    int m_arrivedKind = 0;
    uint32_t m_deliveryFlags = 0;
    CBigNumber128 m_receiptId;
    uint32_t m_receiptTime = 0;
    uint16_t m_receiptKind = 0;

private:
    // The bad-address box: string 8151 with the address, caption 8150.
    static void ShowBadAddress(const std::string& address);

    RecordDocument* m_document = nullptr;
};

}  // namespace vantrel
