/*
 * Maps the fields of the small service messages to tagged children and back. For writing,
 * BuildChildren turns the public members into children, and it has to run again after a member
 * changes. For reading, ReadBody puts the members back to their unread values and hands over to
 * the base class, and ReadField stores the value of each tag it knows. Unknown tags are passed
 * over with S_OK, so an additional field does not make a message unreadable.
 */
#include "security/exchange/SmallServiceMessages.h"

#include "security/messages/NumberFields.h"

namespace vantrel {

// Defines the constructor and Clone, which are alike for these classes except for the message
// type. Clone goes through the copy constructor, so members added to a class are copied without a
// change here.
#define VANTREL_ROOT_MESSAGE(Class, type)                 \
    Class::Class() : CMessageElement(0, type) {           \
        RequireBuildBeforeWrite();                        \
    }                                                     \
    std::unique_ptr<CElementField> Class::Clone() const { \
        return std::make_unique<Class>(*this);            \
    }

VANTREL_ROOT_MESSAGE(CDownloadSiteRequest, kMsgDownloadSiteRequest)
VANTREL_ROOT_MESSAGE(CDownloadSiteResponse, kMsgDownloadSiteResponse)
VANTREL_ROOT_MESSAGE(CSignatureStatusRequest, kMsgSignatureStatusRequest)
VANTREL_ROOT_MESSAGE(CSignatureStatusResponse, kMsgSignatureStatusResponse)
VANTREL_ROOT_MESSAGE(CCertifiedReceiptRequest, kMsgCertifiedReceiptRequest)
VANTREL_ROOT_MESSAGE(CCertifiedReceiptResponse, kMsgCertifiedReceiptResponse)

#undef VANTREL_ROOT_MESSAGE

Result CDownloadSiteRequest::BuildChildren() {
    // Even without children the message has to be marked as built, because its constructor demands
    // a build before it is written.
    ClearChildren();
    MarkBuilt();
    return S_OK;
}

Result CDownloadSiteResponse::BuildChildren() {
    // Old children go first; a second build would otherwise add the same tags again.
    ClearChildren();
    Result r = AddBytesChild(kTagDownloadSite, site);
    MarkBuilt();
    return r;
}

Result CDownloadSiteResponse::ReadBody(ReadCursor& in) {
    // Cleared before reading, so that a reply without the field gives an empty site and not the
    // one from an earlier reply.
    site.clear();
    return CMessageElement::ReadBody(in);
}

Result CDownloadSiteResponse::ReadField(const FieldValue& value) {
    if (value.tag == kTagDownloadSite) {
        site = value.AsText();
    }
    return S_OK;
}

Result CSignatureStatusRequest::BuildChildren() {
    ClearChildren();
    // Each child is added only if the one before it succeeded, so the result is the first error.
    Result r = AddBytesChild(kTagNoticeSenderAddress, senderAddress);
    if (r == S_OK)
        r = AddBytesChild(kTagNoticeContactAddress, contactAddress);
    if (r == S_OK)
        r = AddBytesChild(kTagNoticeThirdText, thirdText);
    if (r == S_OK)
        r = AddNumberChild<CWideValueField>(kTagNoticeSignature, NumberBytes<128>(signature));
    // The mark is set after a failed step as well; only the returned result tells the caller that
    // children are missing.
    MarkBuilt();
    return r;
}

Result CSignatureStatusRequest::ReadBody(ReadCursor& in) {
    senderAddress.clear();
    contactAddress.clear();
    thirdText.clear();
    // An absent signature field leaves zero here, never the signature of the message read before.
    signature = CBigNumber1024();
    return CMessageElement::ReadBody(in);
}

Result CSignatureStatusRequest::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagNoticeSenderAddress:
            senderAddress = value.AsText();
            break;
        case kTagNoticeContactAddress:
            contactAddress = value.AsText();
            break;
        case kTagNoticeThirdText:
            thirdText = value.AsText();
            break;
        case kTagNoticeSignature:
            LoadNumber(signature, value.bytes);
            break;
        default:
            break;
    }
    return S_OK;
}

Result CSignatureStatusResponse::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagNoticeStatus, status);
    MarkBuilt();
    return r;
}

Result CSignatureStatusResponse::ReadBody(ReadCursor& in) {
    // Zero means the notice was accepted, so the unread value must be something else: a reply that
    // lacks the status field then cannot pass for an acceptance.
    status = 0xFFFF;
    return CMessageElement::ReadBody(in);
}

Result CSignatureStatusResponse::ReadField(const FieldValue& value) {
    if (value.tag == kTagNoticeStatus) {
        status = value.AsShort();
    }
    return S_OK;
}

Result CCertifiedReceiptRequest::BuildChildren() {
    ClearChildren();
    // The widths are fixed by the number types: 24 bytes for the 192-bit mask and 16 for the
    // 128-bit digest.
    Result r = AddNumberChild<CKeyValueField>(kTagReceiptMask, NumberBytes<24>(mask));
    if (r == S_OK)
        r = AddBytesChild(kTagReceiptFirstBlob, sealedRequest);
    if (r == S_OK)
        r = AddNumberChild<CBigValueField>(kTagReceiptValue, NumberBytes<16>(keyDigest));
    if (r == S_OK)
        r = AddBytesChild(kTagReceiptSecondBlob, receiptPackage);
    MarkBuilt();
    return r;
}

Result CCertifiedReceiptRequest::ReadBody(ReadCursor& in) {
    // All four members are reset together, so fields of two different requests cannot mix in one
    // object.
    mask = CBigNumber192();
    sealedRequest.clear();
    keyDigest = CBigNumber128();
    receiptPackage.clear();
    return CMessageElement::ReadBody(in);
}

Result CCertifiedReceiptRequest::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagReceiptMask:
            LoadNumber(mask, value.bytes);
            break;
        case kTagReceiptFirstBlob:
            sealedRequest = value.AsText();
            break;
        case kTagReceiptValue:
            LoadNumber(keyDigest, value.bytes);
            break;
        case kTagReceiptSecondBlob:
            receiptPackage = value.AsText();
            break;
        default:
            break;
    }
    return S_OK;
}

Result CCertifiedReceiptResponse::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagReceiptStatus, status);
    if (r == S_OK)
        r = AddNumberChild<CKeyValueField>(kTagReceiptReleased, NumberBytes<24>(released));
    MarkBuilt();
    return r;
}

Result CCertifiedReceiptResponse::ReadBody(ReadCursor& in) {
    // Status 0 announces a released key. Starting from 0xFFFF keeps a reply without a status from
    // being read as a release of the zero value set below.
    status = 0xFFFF;
    released = CBigNumber192();
    return CMessageElement::ReadBody(in);
}

Result CCertifiedReceiptResponse::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagReceiptStatus:
            status = value.AsShort();
            break;
        case kTagReceiptReleased:
            LoadNumber(released, value.bytes);
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
