/*
 * Describes the message format as one constant table and answers look-ups in it by linear scan. A
 * row ties a child tag to the message or element that contains it, its scope, and gives the kind
 * of value the child holds and a readable label. FindElementField needs both scope and tag and
 * returns the whole row, while ElementKindOf knows only the tag and returns just the kind. The
 * table is built at compile time and never modified, so the look-ups need no lock and no set-up
 * call.
 */
#include "security/messages/ElementTags.h"

#include <array>

namespace vantrel {
namespace {

using K = ElementKind;

// Nesting is expressed by using a tag in both columns: the tag of each Element row is the scope of
// other rows. A signing key's modulus in a look-up response is thus reached through
// kMsgKeyLookupResponse to kTagSendAuthorization, then kTagCertificate, then kTagPublicKeyRecord,
// and finally kTagKeyModulus, which is a Big1024. A new Element row therefore needs rows for its
// own children too, unless they are already listed. Rows do not say how often a child may occur or
// whether it is required; a count such as kTagAuthRecipientCount is simply another child with its
// own row.
constexpr ElementFieldInfo kTable[] = {
    // Key look-up request 100.
    {kMsgKeyLookupRequest, kTagLookupOptions, K::Short, "option word"},
    {kMsgKeyLookupRequest, kTagSenderEntry, K::Element, "sender entry"},
    {kMsgKeyLookupRequest, kTagLookupSecondValue, K::Big128, "second value"},
    {kMsgKeyLookupRequest, kTagLookupContentHash, K::Big128, "content hash"},
    {kMsgKeyLookupRequest, kTagLookupHashCount, K::Short, "address hash count"},
    {kMsgKeyLookupRequest, kTagLookupAddressHash, K::Big128, "address hash"},
    {kMsgKeyLookupRequest, kTagRequestContext, K::Element, "request context"},
    {kMsgKeyLookupRequest, kTagLookupReserved, K::Short, "reserved"},
    {kMsgKeyLookupRequest, kTagLookupSecondCount, K::Short, "second count"},
    {kMsgKeyLookupRequest, kTagLookupFirstTotal, K::Int, "first total"},
    {kMsgKeyLookupRequest, kTagLookupSecondTotal, K::Int, "second total"},
    {kMsgKeyLookupRequest, kTagLookupFirstHeader, K::Bytes, "first header text"},
    {kMsgKeyLookupRequest, kTagLookupSecondHeader, K::Bytes, "second header text"},
    {kMsgKeyLookupRequest, kTagLookupSignature, K::Big1024, "request signature"},
    // Key look-up response 200.
    {kMsgKeyLookupResponse, kTagSendAuthorization, K::Element, "send authorisation"},
    {kMsgKeyLookupResponse, kTagLookupAuthorizationSignature, K::Big1024,
     "authorisation signature"},
    {kMsgKeyLookupResponse, kTagPublicKeyRecord, K::Element, "recipient key"},
    {kMsgKeyLookupResponse, kTagLookupApprovalNumber, K::Big128, "approval number"},
    {kMsgKeyLookupResponse, kTagLookupKeptNumber, K::Short, "kept number"},
    {kMsgKeyLookupResponse, kTagCoverText, K::Element, "cover text"},
    {kMsgKeyLookupResponse, kTagRequestContext, K::Element, "request context"},
    // Contact notice 1100 and its answer 1200.
    {kMsgSignatureStatusRequest, kTagNoticeSenderAddress, K::Bytes, "sender address"},
    {kMsgSignatureStatusRequest, kTagNoticeContactAddress, K::Bytes, "contact address"},
    {kMsgSignatureStatusRequest, kTagNoticeThirdText, K::Bytes, "third text"},
    {kMsgSignatureStatusRequest, kTagNoticeSignature, K::Big1024, "notice signature"},
    {kMsgSignatureStatusResponse, kTagNoticeStatus, K::Short, "status"},
    // Download site 1600 (1500 has no children).
    {kMsgDownloadSiteResponse, kTagDownloadSite, K::Bytes, "download site"},
    // Server error 2000.
    {kMsgServerError, kTagErrorCode, K::Short, "error code"},
    {kMsgServerError, kTagErrorText, K::Bytes, "error text"},
    // Certified receipt 2100 and its answer 2200.
    {kMsgCertifiedReceiptRequest, kTagReceiptMask, K::Big192, "mask"},
    {kMsgCertifiedReceiptRequest, kTagReceiptFirstBlob, K::Bytes, "first blob"},
    {kMsgCertifiedReceiptRequest, kTagReceiptValue, K::Big128, "value"},
    {kMsgCertifiedReceiptRequest, kTagReceiptSecondBlob, K::Bytes, "second blob"},
    {kMsgCertifiedReceiptResponse, kTagReceiptStatus, K::Short, "status"},
    {kMsgCertifiedReceiptResponse, kTagReceiptReleased, K::Big192, "released value"},
    // Named list 4000.
    {kTagNamedList, kTagListValue, K::Short, "list value"},
    {kTagNamedList, kTagListName, K::Bytes, "name"},
    {kTagNamedList, kTagListItemCount, K::Short, "item count"},
    {kTagNamedList, kTagListItem, K::Element, "item"},
    {kTagNamedList, kTagPropertyBag, K::Element, "property bag"},
    {kTagListItem, kTagItemText, K::Bytes, "text"},
    {kTagListItem, kTagItemFlags, K::Int, "flags"},
    {kTagListItem, kTagItemTime, K::Time, "time"},
    {kTagPropertyBag, kTagPropertyCount, K::Short, "pair count"},
    {kTagPropertyBag, kTagNameValue, K::Element, "pair"},
    {kTagNameValue, kTagPairName, K::Bytes, "name"},
    {kTagNameValue, kTagPairValue, K::Bytes, "value"},
    // Server certificate 10000.
    {kTagCertificate, kTagCertKeyCount, K::Short, "key count"},
    {kTagCertificate, kTagPublicKeyRecord, K::Element, "signing key"},
    {kTagCertificate, kTagCertValidFrom, K::Time, "valid from"},
    {kTagCertificate, kTagCertValidTo, K::Time, "valid to"},
    {kTagCertificate, kTagCertStoredValue, K::Short, "stored value"},
    {kTagCertificate, kTagCertRevocations, K::Bytes, "revocation records"},
    {kTagCertificate, kTagCertRootSignature1, K::Big1024, "root signature 1"},
    {kTagCertificate, kTagCertRootSignature2, K::Big1024, "root signature 2"},
    {kTagCertificate, kTagCertRootSignature3, K::Big1024, "root signature 3"},
    {kTagCertificate, kTagCertRootSignature4, K::Big1024, "root signature 4"},
    // Send authorisation 10020.
    {kTagSendAuthorization, kTagAuthTime, K::Time, "authorisation time"},
    {kTagSendAuthorization, kTagAuthContentHash, K::Big128, "content hash"},
    {kTagSendAuthorization, kTagSenderEntry, K::Element, "sender entry"},
    {kTagSendAuthorization, kTagAuthSenderStatus, K::Short, "sender status"},
    {kTagSendAuthorization, kTagAuthSecondTime, K::Time, "second time"},
    {kTagSendAuthorization, kTagAuthRecipientCount, K::Short, "recipient count"},
    {kTagSendAuthorization, kTagRecipientEntry, K::Element, "recipient entry"},
    {kTagSendAuthorization, kTagCertificate, K::Element, "certificate"},
    // Public-key record 10060.
    {kTagPublicKeyRecord, kTagKeyModulus, K::Big1024, "modulus"},
    {kTagPublicKeyRecord, kTagKeyCreation, K::Time, "creation"},
    {kTagPublicKeyRecord, kTagKeyExpiry, K::Time, "expiry"},
    // Sender entry 10080.
    {kTagSenderEntry, kTagSenderAddressHash, K::Big128, "address hash"},
    {kTagSenderEntry, kTagSenderKeyId, K::Big128, "key id"},
    {kTagSenderEntry, kTagSenderBoundKeyHash, K::Big128, "address-bound key hash"},
    // Recipient entry 10100.
    {kTagRecipientEntry, kTagRecipientAddressHash, K::Big128, "address hash"},
    {kTagRecipientEntry, kTagRecipientKeyId, K::Big128, "key id"},
    {kTagRecipientEntry, kTagRecipientBoundKeyHash, K::Big128, "address-bound key hash"},
    {kTagRecipientEntry, kTagRecipientStatus, K::Short, "signature status"},
    // Cover text 10120.
    {kTagCoverText, kTagCoverTextBody, K::Bytes, "cover text"},
    {kTagCoverText, kTagCoverTextNumber, K::Short, "kept number"},
    // Request context 10140.
    {kTagRequestContext, kTagContextFirstNumber, K::Short, "first number"},
    {kTagRequestContext, kTagContextText, K::Bytes, "text"},
    {kTagRequestContext, kTagContextSecondNumber, K::Int, "second number"},
    // Receipt request 10240.
    {kTagReceiptRequest, kTagRequestMessageKey, K::Big192, "message key"},
    {kTagReceiptRequest, kTagRequestSenderAddress, K::Bytes, "sender address"},
    {kTagReceiptRequest, kTagRequestRecipientAddress, K::Bytes, "recipient address"},
    {kTagReceiptRequest, kTagRequestSubject, K::Bytes, "subject"},
    {kTagReceiptRequest, kTagRequestSendTime, K::Time, "send time"},
    {kTagReceiptRequest, kTagRequestContentHash, K::Big128, "content hash"},
    {kTagReceiptRequest, kTagRequestOptionWord, K::Int, "option word"},
    {kTagReceiptRequest, kTagRequestExpiryTime, K::Time, "expiry time"},
    {kTagReceiptRequest, kTagPublicKeyRecord, K::Element, "sender key"},
    {kTagReceiptRequest, kTagRequestSignature, K::Big1024, "signature"},
};

}  // namespace

// The span covers the table itself, not a copy, and stays valid for the whole run of the program.
// Its order is the order of the rows above, grouped by scope.
std::span<const ElementFieldInfo> ElementFieldTable() {
    return kTable;
}

// Both columns must match, because the same child can occur in several places: kTagPublicKeyRecord
// is labelled "recipient key" in a look-up response, "signing key" in a certificate and "sender
// key" in a receipt request. Null means that this scope lists no such child, even if the tag is
// listed under another scope. The row returned lies in the static table, so the caller must not
// free it.
const ElementFieldInfo* FindElementField(uint16_t scope, uint16_t tag) {
    for (const auto& row : kTable) {
        if (row.scope == scope && row.tag == tag) {
            return &row;
        }
    }
    return nullptr;
}

// The first row with the tag decides, whatever its scope. This works as long as a tag has the same
// kind wherever it appears, as kTagSenderEntry does: it is an Element both in the look-up request
// and in the send authorisation. A row that gave an existing tag a second kind would be found by
// FindElementField but stay hidden here. Only the child column is searched, so a tag listed solely
// as a scope yields None, just like an unknown one.
ElementKind ElementKindOf(uint16_t tag) {
    for (const auto& row : kTable) {
        if (row.tag == tag) {
            return row.kind;
        }
    }
    return ElementKind::None;
}

}  // namespace vantrel
