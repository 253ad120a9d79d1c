// The one table of tag-length-value fields: every tag the client and the
// services exchange, the element or message it belongs to, and the form of
// its value. Writers and readers on both sides take the form from here, so a
// field has one width everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel {

// The value kind of a field (CElementField's kind).
enum class ElementKind : int {
    None = 0,
    Short = 1,     // u16
    Int = 2,       // 32-bit
    Big128 = 5,    // 128-bit number, byte form
    Big192 = 6,    // 192-bit number, byte form
    Big1024 = 7,   // 1024-bit number, byte form
    Bytes = 8,     // text or blob, any length up to 65,535
    Time = 9,      // u64 milliseconds since 1970
    Element = 10,  // a container
};

// The value length a kind requires on the wire; 0 for texts, blobs and containers.
constexpr size_t FixedValueLength(ElementKind kind) {
    switch (kind) {
        case ElementKind::Short:
            return 2;
        case ElementKind::Int:
            return 4;
        case ElementKind::Big128:
            return 16;
        case ElementKind::Big192:
            return 24;
        case ElementKind::Big1024:
            return 128;
        case ElementKind::Time:
            return 8;
        default:
            return 0;
    }
}

// Root message types.
enum ServiceMessageType : uint16_t {
    kMsgKeyLookupRequest = 100,
    kMsgKeyLookupResponse = 200,
    kMsgSignatureStatusRequest = 1100,
    kMsgSignatureStatusResponse = 1200,
    kMsgDownloadSiteRequest = 1500,
    kMsgDownloadSiteResponse = 1600,
    kMsgServerError = 2000,
    kMsgCertifiedReceiptRequest = 2100,
    kMsgCertifiedReceiptResponse = 2200,
};

// Element tags.
enum ElementTag : uint16_t {
    // Key look-up request 100.
    kTagLookupOptions = 101,
    kTagLookupSecondValue = 103,
    kTagLookupContentHash = 104,
    kTagLookupHashCount = 105,
    kTagLookupAddressHash = 106,
    kTagLookupReserved = 108,
    kTagLookupSecondCount = 109,
    kTagLookupFirstTotal = 110,
    kTagLookupSecondTotal = 111,
    kTagLookupFirstHeader = 112,
    kTagLookupSecondHeader = 113,
    kTagLookupSignature = 114,
    // Key look-up response 200.
    kTagLookupAuthorizationSignature = 202,
    kTagLookupApprovalNumber = 204,
    kTagLookupKeptNumber = 205,
    // Contact notice 1100 / 1200.
    kTagNoticeSenderAddress = 1101,
    kTagNoticeContactAddress = 1102,
    kTagNoticeThirdText = 1103,
    kTagNoticeSignature = 1104,
    kTagNoticeStatus = 1201,
    // Download site 1600.
    kTagDownloadSite = 1601,
    // Server error 2000.
    kTagErrorCode = 2001,
    kTagErrorText = 2002,
    // Certified receipt 2100 / 2200.
    kTagReceiptMask = 2101,
    kTagReceiptFirstBlob = 2102,
    kTagReceiptValue = 2103,
    kTagReceiptSecondBlob = 2104,
    kTagReceiptStatus = 2201,
    kTagReceiptReleased = 2202,
    // Named list 4000 and its parts.
    kTagNamedList = 4000,
    kTagListValue = 4001,
    kTagListItemCount = 4002,
    kTagListName = 4003,
    kTagListItem = 4010,
    kTagItemText = 4011,
    kTagItemFlags = 4012,
    kTagItemTime = 4013,
    kTagPropertyBag = 4100,
    kTagPropertyCount = 4101,
    kTagNameValue = 4110,
    kTagPairName = 4111,
    kTagPairValue = 4112,
    // Server certificate 10000.
    kTagCertificate = 10000,
    kTagCertKeyCount = 10001,
    kTagCertValidFrom = 10003,
    kTagCertValidTo = 10004,
    kTagCertRootSignature1 = 10005,
    kTagCertRootSignature2 = 10006,
    kTagCertRootSignature3 = 10007,
    kTagCertRootSignature4 = 10008,
    kTagCertStoredValue = 10009,
    kTagCertRevocations = 10010,
    // Send authorisation 10020.
    kTagSendAuthorization = 10020,
    kTagAuthTime = 10021,
    kTagAuthContentHash = 10022,
    kTagAuthSenderStatus = 10024,
    kTagAuthRecipientCount = 10025,
    kTagAuthSecondTime = 10026,
    // Public-key record 10060.
    kTagPublicKeyRecord = 10060,
    kTagKeyModulus = 10061,
    kTagKeyCreation = 10062,
    kTagKeyExpiry = 10063,
    // Sender entry 10080.
    kTagSenderEntry = 10080,
    kTagSenderAddressHash = 10081,
    kTagSenderKeyId = 10082,
    kTagSenderBoundKeyHash = 10083,
    // Recipient entry 10100.
    kTagRecipientEntry = 10100,
    kTagRecipientAddressHash = 10101,
    kTagRecipientKeyId = 10102,
    kTagRecipientBoundKeyHash = 10103,
    kTagRecipientStatus = 10104,
    // Cover text 10120.
    kTagCoverText = 10120,
    kTagCoverTextBody = 10121,
    kTagCoverTextNumber = 10122,
    // Request context 10140.
    kTagRequestContext = 10140,
    kTagContextFirstNumber = 10141,
    kTagContextText = 10142,
    kTagContextSecondNumber = 10143,
    // Receipt request 10240.
    kTagReceiptRequest = 10240,
    kTagRequestMessageKey = 10241,
    kTagRequestSenderAddress = 10242,
    kTagRequestRecipientAddress = 10243,
    kTagRequestSubject = 10244,
    kTagRequestSendTime = 10245,
    kTagRequestContentHash = 10246,
    kTagRequestOptionWord = 10247,
    kTagRequestExpiryTime = 10248,
    kTagRequestSignature = 10250,
};

// One row of the table: `tag` as a child of `scope` (a container's tag, or a
// root message's type), with the form of its value.
struct ElementFieldInfo {
    uint16_t scope;
    uint16_t tag;
    ElementKind kind;
    std::string_view name;
};

// Every row, grouped by scope in write order.
std::span<const ElementFieldInfo> ElementFieldTable();

// The row of `tag` inside `scope`; null when the scope does not know the tag.
const ElementFieldInfo* FindElementField(uint16_t scope, uint16_t tag);

// The kind of a tag in any scope (a tag has one kind everywhere); None when unknown.
ElementKind ElementKindOf(uint16_t tag);

}  // namespace vantrel
