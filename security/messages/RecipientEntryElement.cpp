/*
 * Maps one recipient entry, three 128-bit numbers and a status, to four leaves and back. The
 * fields are public and changed directly, so BuildChildren has to run after the last change and
 * before writing; reading does this itself at its end.
 */
#include "security/messages/RecipientEntryElement.h"

#include "security/messages/NumberFields.h"

namespace vantrel {

CRecipientEntryElement::CRecipientEntryElement() : CMessageElement(kTagRecipientEntry) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CRecipientEntryElement::Clone() const {
    return std::make_unique<CRecipientEntryElement>(*this);
}

Result CRecipientEntryElement::BuildChildren() {
    ClearChildren();
    // Each of the three numbers takes 128 / 8 = 16 bytes, the size NumberBytes and LoadNumber both
    // insist on.
    Result r =
        AddNumberChild<CBigValueField>(kTagRecipientAddressHash, NumberBytes<16>(addressHash));
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagRecipientKeyId, NumberBytes<16>(keyId));
    }
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagRecipientBoundKeyHash,
                                           NumberBytes<16>(addressKeyHash));
    }
    if (r == S_OK) {
        // The status travels as a 16-bit leaf, so its value is narrowed here; 17, the highest
        // status, fits easily.
        r = AddShortChild(kTagRecipientStatus, static_cast<uint16_t>(status.Get()));
    }
    MarkBuilt();
    return r;
}

Result CRecipientEntryElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagRecipientAddressHash:
            LoadNumber(addressHash, value.bytes);
            break;
        case kTagRecipientKeyId:
            LoadNumber(keyId, value.bytes);
            break;
        case kTagRecipientBoundKeyHash:
            LoadNumber(addressKeyHash, value.bytes);
            break;
        case kTagRecipientStatus:
            // An out-of-range status does not fail the read: ReadField returns S_OK either way.
            status.Set(value.AsShort());
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
