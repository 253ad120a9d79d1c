/*
 * Carries one pair of texts as a container with two text leaves: Set or ReadField fills the
 * strings, and BuildChildren must turn them into leaves before the pair can be written.
 */
#include "security/messages/NameValueElement.h"

namespace vantrel {

CNameValueElement::CNameValueElement() : CMessageElement(kTagNameValue) {
    RequireBuildBeforeWrite();
}

Result CNameValueElement::Set(const char* name, const char* value) {
    // Both pointers are checked before either string changes, so a failed Set leaves the old pair
    // whole.
    if (name == nullptr || value == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    m_name = name;
    m_value = value;
    return S_OK;
}

std::unique_ptr<CElementField> CNameValueElement::Clone() const {
    return std::make_unique<CNameValueElement>(*this);
}

Result CNameValueElement::BuildChildren() {
    ClearChildren();
    Result r = AddBytesChild(kTagPairName, m_name);
    if (r == S_OK) {
        r = AddBytesChild(kTagPairValue, m_value);
    }
    MarkBuilt();
    return r;
}

Result CNameValueElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagPairName:
            m_name = value.AsText();
            break;
        case kTagPairValue:
            m_value = value.AsText();
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
