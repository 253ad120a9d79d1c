/*
 * Answers a received message's request for a receipt in two flows: one signs, encrypts and mails a
 * return receipt, the other submits a signed receipt package to the certified-mail service and
 * hands back the message key it releases. Both ask the receipt database first and stop on a hit,
 * and both write to it last, so a failure or cancel on the way leaves nothing recorded. One key
 * look-up runs through each flow and must be executed before its answer is judged, the package
 * signed or a key taken from it. WipedFile holders clear the package files on early returns too.
 */
#include "app/receipts/ReceiptSender.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/message/MessageRecord.h"
#include "app/receipts/ReceiptDatabase.h"
#include "app/seams/Notifier.h"
#include "app/seams/WaitBoxPort.h"
#include "app/send/MessageSender.h"
#include "foundation/MessageButtons.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "platform/AsciiText.h"
#include "platform/strings/StringTable.h"
#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/SafeFile.h"
#include "security/keystore/SymmetricKey.h"
#include "security/messages/SendAuthorizationElement.h"

namespace vantrel {
namespace {

// Put before the receipt's subjects. The return prefix is used twice, in the package and again
// when mailing, and both places trim the public subject alike so that the two agree.
constexpr char kReturnPrefix[] = "QRR: ";
constexpr char kCertifiedPrefix[] = "QCR: ";
// The longest receipt package read into a certified request.
constexpr size_t kMostReceiptPackage = size_t{64} << 20;

void ShowError(const ReceiptJob& job, uint32_t caption, const std::string& text) {
    ShowIconBoxText(job.owner, caption, text, kMessageButtonOk, 0);
}

void ShowSendError(const ReceiptJob& job) {
    ShowError(job, kReceiptSendErrorCaption, std::string(LoadStringText(kReceiptSendErrorText)));
}

void ShowNotRecorded(const ReceiptJob& job, std::string_view file) {
    ShowError(job, kReceiptNotRecordedCaption,
              FormatText(LoadStringText(kReceiptNotRecordedText), {file}));
}

// A package file that is wiped when it goes out of scope.
class WipedFile {
public:
    WipedFile() = default;
    ~WipedFile() { Wipe(); }
    WipedFile(const WipedFile&) = delete;
    WipedFile& operator=(const WipedFile&) = delete;
    // Handed out by reference so that the calls creating a file can fill in its path; from then on
    // the holder owns that file. Call Wipe() before reusing a holder, or the earlier file is
    // forgotten and stays on disk.
    std::string& path() { return m_path; }
    void Wipe() {
        if (!m_path.empty())
            (void)WipeFile(m_path);
        // Cleared even when the wipe failed, which makes the destructor do nothing after an
        // explicit Wipe().
        m_path.clear();
    }

private:
    std::string m_path;
};

// The receipt's record and its bare package, with the digest of its (empty)
// body text.
Result BuildReceiptPackage(const ReceiptJob& job, const char* prefix, bool withPrivateSubject,
                           WipedFile& package, CBigNumber128& bodyDigest) {
    CMessageRecord record;
    record.m_to = job.sender;
    record.m_from = job.ownAddress;
    record.m_ownAddress = job.ownAddress;
    // The roles are swapped: the message's sender becomes the addressee. A public subject of
    // "Offer  " gives "QRR: Offer"; the private subject below is not trimmed.
    record.m_publicSubject = prefix + std::string(TrimRightBlanks(job.publicSubject));
    if (withPrivateSubject)
        record.m_privateSubject = prefix + job.privateSubject;
    record.ResolveToAddresses(true, false);
    const Result built = record.BuildOutgoingFile(&package.path(), true);
    if (built != S_OK)
        return built;
    return record.HashBodyText(&bodyDigest);
}

// Gives the return receipt's database key its digest before any package exists. As it is the same
// for each return receipt, records differ only by authorisation time and the two addresses.
CBigNumber128 EmptyBodyDigest() {
    CBigNumber128 digest;
    (void)DigestString("", digest);
    return digest;
}

// The key look-up of a receipt: the addressees, and the receipt package as
// the content.
Result RunReceiptLookup(CKeyLookupTransaction& lookup, const ReceiptJob& job,
                        const std::vector<std::string>& addresses, const std::string& package,
                        const CBigNumber128& bodyDigest) {
    // Taken from the package as built, before SignPackage is given the same path.
    CBigNumber128 packageDigest;
    const Result digested = DigestFile(package.c_str(), packageDigest);
    if (digested != S_OK)
        return digested;
    lookup.SetAddresses(addresses);
    lookup.SetMessageInfo(job.ownAddress, packageDigest, bodyDigest, "", 80, 0);
    return lookup.Execute();
}

bool HasUsableKey(CKeyLookupTransaction& lookup, const std::string& address) {
    std::unique_ptr<CRecipientKeyRecord> found = lookup.FindRecipientKey(address);
    // A record can come back without a key, so both pointers are tested before the status.
    return found != nullptr && found->key != nullptr && found->status.HasUsableKey();
}

// Compares the MD5 of the key's 24-byte form with the digest. The database finds a record by time,
// approval number and addresses, none of which vouch for the key bytes stored with it.
bool KeyMatchesDigest(const CBigNumber192& key, const CBigNumber128& digest) {
    uint8_t bytes[24];
    key.WriteBytes(bytes);
    CBigNumber128 md5;
    uint8_t out[16];
    DigestBuffer(bytes, sizeof bytes, out);
    std::memset(bytes, 0, sizeof bytes);
    md5.FromBytes(out);
    return md5 == digest;
}

}  // namespace

// S_OK means sent now, sent earlier, or a sender not entitled to a receipt; the caller cannot tell
// these apart. Look-up, encryption and mailing failures show their own box, while building and
// signing failures are only returned.
Result SendReturnReceipt(const ReceiptJob& job) {
    // Sent before: nothing is built.
    const CBigNumber128 bodyDigest = EmptyBodyDigest();
    // A missing, damaged or unreadable database also counts as not sent, so the receipt is then
    // mailed again.
    if (CReceiptDatabase().LookupReturnReceipt(job.authorizationTime, bodyDigest, job.sender,
                                               job.ownAddress)) {
        return S_OK;
    }
    WipedFile package;
    CBigNumber128 builtDigest;
    const Result built = BuildReceiptPackage(job, kReturnPrefix, true, package, builtDigest);
    if (built != S_OK)
        return built;

    ScopedWaitBox wait(job.owner, std::string(LoadStringText(kReceiptWaitCaption)),
                       std::string(LoadStringText(kReturnReceiptWaitText)));
    CKeyLookupTransaction lookup;
    // An answer that does not verify, or that answers another request, says
    // nothing about the sender: it is a failed exchange, not a sender
    // without a receipt.
    if (RunReceiptLookup(lookup, job, {job.sender}, package.path(), builtDigest) != S_OK ||
        !lookup.IsResponseValid()) {
        package.Wipe();
        std::string serverText;
        lookup.GetErrorText(&serverText);
        // Text from the server is escaped so that it cannot act as markup in the box; the
        // program's own string goes in as it is.
        ShowError(job, kReceiptServerErrorCaption,
                  serverText.empty() ? std::string(LoadStringText(kReceiptServerErrorText))
                                     : EscapeMarkup(serverText));
        return kReceiptLookupFailed;
    }
    // A verified answer that gives the sender no receipt: the message opens
    // without one.
    if (!lookup.IsSenderApproved() ||
        !lookup.Response().GetAuthorization().IsRecipient(job.sender.c_str()) ||
        !HasUsableKey(lookup, job.sender)) {
        // Nothing is recorded here, so opening the message again repeats the look-up.
        return S_OK;
    }
    const Result signedResult = CMessageSender::SignPackage(
        &lookup, job.ownAddress, package.path(), job.cancel, job.signedPayload.data(),
        static_cast<uint32_t>(job.signedPayload.size()));
    if (signedResult != S_OK)
        return signedResult;

    WipedFile envelope;
    // The plain package is wiped right after this call, before the result is tested, so it is gone
    // from disk on failure as well as during mailing.
    const Result sealed = CMessageSender::EncryptForRecipient(
        &lookup, job.sender, package.path(), &envelope.path(), kReceiptEnvelopeFlags,
        kReceiptEnvelopeSecond, kReceiptEnvelopeVersion, job.cancel, nullptr, 0);
    package.Wipe();
    if (sealed != S_OK) {
        // A cancel is returned like an error but shows no box, since the user asked for it.
        if (sealed != E_CANCELLED)
            ShowSendError(job);
        return sealed;
    }
    int relay = 1;  // receipts always go by the relay
    const Result mailed = CMessageSender::TransmitPackage(
        &lookup, envelope.path(), job.sender, job.ownAddress,
        kReturnPrefix + std::string(TrimRightBlanks(job.publicSubject)), &relay, job.cancel, {},
        job.owner);
    envelope.Wipe();
    if (mailed != S_OK) {
        if (mailed != E_CANCELLED)
            ShowSendError(job);
        return mailed;
    }
    // Uses the same four values as the look-up at the top; a different digest here would make the
    // record impossible to find. The receipt is already mailed, so a failed store is shown but
    // does not change the result.
    if (CReceiptDatabase().StoreReturnReceipt(job.authorizationTime, bodyDigest, job.sender,
                                              job.ownAddress) != kReceiptStored) {
        ShowNotRecorded(job, kReturnReceiptFile);
    }
    return S_OK;
}

// `*messageKey` is written only on the paths that return S_OK. Failures are reported by code
// alone, without a box.
Result SendCertifiedReceipt(const ReceiptJob& job, CBigNumber192* messageKey) {
    if (messageKey == nullptr)
        return E_INVALIDARG;
    // Asked before: the key kept then, when it is this message's.
    CBigNumber192 stored;
    if (CReceiptDatabase().LookupCertifiedReceipt(job.authorizationTime, job.approvalNumber,
                                                  job.sender, job.ownAddress, &stored) &&
        KeyMatchesDigest(stored, job.keyDigest)) {
        GetWaitBoxPort().ShowFor(job.owner, std::string(LoadStringText(kCertifiedMailCaption)),
                                 std::string(LoadStringText(kCertifiedMailText)),
                                 kCertifiedMailNoticeMs);
        *messageKey = stored;
        return S_OK;
    }

    WipedFile package;
    CBigNumber128 bodyDigest;
    const Result built = BuildReceiptPackage(job, kCertifiedPrefix, false, package, bodyDigest);
    if (built != S_OK)
        return built;
    CSymmetricKey mask(true);

    ScopedWaitBox wait(job.owner, std::string(LoadStringText(kReceiptWaitCaption)),
                       std::string(LoadStringText(kCertifiedReceiptWaitText)));
    const std::string relayMailbox = RelayMailboxAddress();
    CKeyLookupTransaction lookup;
    // Both the sender and the relay mailbox must be accepted. A failed exchange gives the same
    // refusal code, and unlike in the return flow a refusal is an error, because without the
    // service there is no key to hand back.
    if (RunReceiptLookup(lookup, job, {job.sender, relayMailbox}, package.path(), bodyDigest) !=
            S_OK ||
        !lookup.IsSenderApproved() ||
        !lookup.Response().GetAuthorization().IsRecipient(job.sender.c_str()) ||
        relayMailbox.empty() ||
        !lookup.Response().GetAuthorization().IsRecipient(relayMailbox.c_str()) ||
        !HasUsableKey(lookup, job.sender)) {
        return E_APP_RECEIPT_REFUSED;
    }
    const Result signedResult = CMessageSender::SignPackage(
        &lookup, job.ownAddress, package.path(), job.cancel, job.signedPayload.data(),
        static_cast<uint32_t>(job.signedPayload.size()));
    if (signedResult != S_OK)
        return signedResult;

    // The check above covered only the sender's key, so the service's own key is tested here.
    std::unique_ptr<CRecipientKeyRecord> service = lookup.FindRecipientKey(relayMailbox);
    if (service == nullptr || service->key == nullptr)
        return E_APP_KEY_NOT_FOUND;
    const CPublicKeyInfo serviceKey = *service->key;

    std::vector<uint8_t> bytes;
    // Read after signing, so the request carries the signed package. The limit, 64 << 20 =
    // 67,108,864 bytes, keeps the size well within the uint32_t it is cast to below.
    if (!ReadSmallFile(package.path(), bytes, kMostReceiptPackage))
        return E_APP_RECEIPT_READ;
    package.Wipe();
    CCertifiedReceiptTransaction receipt;
    Result r =
        receipt.SetRequest(mask.Value(), job.receiptRequestBlock.data(),
                           static_cast<uint32_t>(job.receiptRequestBlock.size()), job.keyDigest,
                           bytes.data(), static_cast<uint32_t>(bytes.size()), &serviceKey);
    if (r != S_OK)
        return r;
    r = receipt.Execute();
    if (r != S_OK)
        return r;
    // Execute() succeeding only means the exchange worked; the service's verdict is this status,
    // and a non-zero one ends the flow before a key is asked for.
    if (receipt.GetStatus() != 0)
        return E_APP_RECEIPT_REFUSED;
    CBigNumber192 released;
    r = receipt.GetReleasedKey(released);
    // An error reply in place of the key is reported as a refusal; other errors pass through
    // unchanged.
    if (r == E_SERVICE_ERROR_REPLY)
        return E_APP_RECEIPT_REFUSED;
    if (r != S_OK)
        return r;
    *messageKey = released;
    // Overwrites an existing record, so a stored key that failed the digest check above is
    // replaced. The caller already has its key, so a failed store only means that the service is
    // asked again next time.
    if (CReceiptDatabase().StoreCertifiedReceipt(job.authorizationTime, job.approvalNumber,
                                                 job.sender, job.ownAddress,
                                                 released) != kReceiptStored) {
        ShowNotRecorded(job, kCertifiedReceiptFile);
    }
    return S_OK;
}

}  // namespace vantrel
