// One message, outgoing or received: its contents (CMessageData), what the
// views and the send wizard add to them, its delivery flags and, for an
// opened message, its signature status, arrived kind and receipt fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/message/MessageData.h"
#include "app/message/RecordDocument.h"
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

// Shows the record's message boxes (caption, markup text, button flags);
// installed by the widgets, scripted by tests. Returns the previous hook.
using RecordNoticeHook =
    std::function<void(const std::string& caption, const std::string& text, unsigned flags)>;
RecordNoticeHook SetRecordNoticeHook(RecordNoticeHook hook);

// The index of the first element equal to `text` (exact, case-sensitive), or -1.
int FindString(const std::vector<std::string>& array, const std::string& text);

class CMessageRecord : public CMessageData {
public:
    CMessageRecord() = default;
    ~CMessageRecord() override = default;

    // Recipients.
    // Appends the address as given when it passes the syntax check; else the
    // bad-address box is shown and the check's error returned.
    Result AddRecipient(const std::string& address);
    // The addresses of To and Cc into the addresses array. 0, the first
    // address error, or E_NO_RECIPIENTS.
    Result BuildRecipientList();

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
