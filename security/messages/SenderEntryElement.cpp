/*
 * Moves a sender's address hash, key id and address-bound key hash, 16 bytes each, between number
 * members and child fields; CSendAuthorizationElement compares addresses and keys against these
 * members.
 */
#include "security/messages/SenderEntryElement.h"

#include "security/messages/NumberFields.h"

namespace vantrel {

CSenderEntryElement::CSenderEntryElement() : CMessageElement(kTagSenderEntry) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CSenderEntryElement::Clone() const {
    return std::make_unique<CSenderEntryElement>(*this);
}

Result CSenderEntryElement::BuildChildren() {
    ClearChildren();
    // A failed add stops the later ones, and its code is returned.
    Result r = AddNumberChild<CBigValueField>(kTagSenderAddressHash, NumberBytes<16>(addressHash));
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagSenderKeyId, NumberBytes<16>(keyId));
    }
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagSenderBoundKeyHash, NumberBytes<16>(addressKeyHash));
    }
    MarkBuilt();
    return r;
}

// An absent field leaves its number unchanged, so read into a fresh element, as
// CSendAuthorizationElement::CreateChild provides.
Result CSenderEntryElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagSenderAddressHash:
            LoadNumber(addressHash, value.bytes);
            break;
        case kTagSenderKeyId:
            LoadNumber(keyId, value.bytes);
            break;
        case kTagSenderBoundKeyHash:
            LoadNumber(addressKeyHash, value.bytes);
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
