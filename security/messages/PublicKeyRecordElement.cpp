/*
 * Converts a public key between its in-memory form and three leaves, the modulus and two times.
 * The key id travels in no leaf, so the read path stores the plain values first and derives the id
 * once they are in.
 */
#include "security/messages/PublicKeyRecordElement.h"

#include "security/messages/NumberFields.h"

namespace vantrel {

CPublicKeyRecordElement::CPublicKeyRecordElement() : CMessageElement(kTagPublicKeyRecord) {
    RequireBuildBeforeWrite();
}

void CPublicKeyRecordElement::SetKey(const CPublicKeyInfo& key) {
    m_key = key;
}

std::unique_ptr<CElementField> CPublicKeyRecordElement::Clone() const {
    return std::make_unique<CPublicKeyRecordElement>(*this);
}

Result CPublicKeyRecordElement::BuildChildren() {
    ClearChildren();
    // NumberBytes fills the 128 bytes only from a 1024-bit modulus (1024 / 8 = 128); another width
    // gives zeros.
    Result r = AddNumberChild<CWideValueField>(kTagKeyModulus, NumberBytes<128>(m_key.modulus));
    if (r == S_OK) {
        r = AddTimeChild(kTagKeyCreation, m_key.creation, 0);
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagKeyExpiry, m_key.expiry, 0);
    }
    MarkBuilt();
    return r;
}

Result CPublicKeyRecordElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagKeyModulus:
            LoadNumber(m_key.modulus, value.bytes);
            break;
        // Milliseconds are dropped: keys carry whole seconds.
        case kTagKeyCreation:
            m_key.creation = ElementTimeSeconds(value.AsTime());
            break;
        case kTagKeyExpiry:
            m_key.expiry = ElementTimeSeconds(value.AsTime());
            break;
        default:
            break;
    }
    return S_OK;
}

// The id depends on all three values, so it waits for the last child. This override replaces the
// default rebuild, hence the call to BuildChildren, whose result alone is returned.
Result CPublicKeyRecordElement::FinishRead() {
    (void)ComputeKeyId(&m_key);
    return BuildChildren();
}

}  // namespace vantrel
