/*
 * Carries the two numbers and the text of a key look-up between plain members and tagged child
 * fields: BuildChildren turns the members into children for writing, and ReadField fills the
 * members from the fields read.
 */
#include "security/messages/RequestContextElement.h"

namespace vantrel {

CRequestContextElement::CRequestContextElement() : CMessageElement(kTagRequestContext) {
    RequireBuildBeforeWrite();
}

// A null text is refused and leaves the earlier text in place.
Result CRequestContextElement::SetText(const char* text) {
    if (text == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    m_text = text;
    return S_OK;
}

std::unique_ptr<CElementField> CRequestContextElement::Clone() const {
    return std::make_unique<CRequestContextElement>(*this);
}

Result CRequestContextElement::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagContextFirstNumber, firstNumber);
    if (r == S_OK) {
        r = AddBytesChild(kTagContextText, m_text);
    }
    if (r == S_OK) {
        r = AddIntChild(kTagContextSecondNumber, secondNumber);
    }
    MarkBuilt();
    return r;
}

// Tags without a case are skipped without an error, and a field that is absent leaves its member
// unchanged.
Result CRequestContextElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagContextFirstNumber:
            firstNumber = value.AsShort();
            break;
        case kTagContextText:
            m_text = value.AsText();
            break;
        case kTagContextSecondNumber:
            secondNumber = value.AsInt();
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
