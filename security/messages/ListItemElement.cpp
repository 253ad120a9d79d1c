/*
 * Carries one text, flags and time as a container whose members are the source and whose children
 * are made from them. Set or ReadField fills the members, and BuildChildren must run before Write.
 */
#include "security/messages/ListItemElement.h"

namespace vantrel {

CListItemElement::CListItemElement() : CMessageElement(kTagListItem) {
    RequireBuildBeforeWrite();
}

Result CListItemElement::Set(const char* text, uint32_t seconds, int32_t flags) {
    if (text == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    m_text = text;
    m_seconds = seconds;
    m_milliseconds = 0;
    m_flags = flags;
    return S_OK;
}

// Needed because the base Clone would copy only the CMessageElement part and lose these members.
std::unique_ptr<CElementField> CListItemElement::Clone() const {
    return std::make_unique<CListItemElement>(*this);
}

Result CListItemElement::BuildChildren() {
    // Dropping the old children first keeps a repeated build from sending each field twice.
    ClearChildren();
    Result r = AddBytesChild(kTagItemText, m_text);
    if (r == S_OK) {
        r = AddIntChild(kTagItemFlags, m_flags);
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagItemTime, m_seconds, m_milliseconds);
    }
    MarkBuilt();
    return r;
}

Result CListItemElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagItemText:
            m_text = value.AsText();
            break;
        case kTagItemFlags:
            m_flags = value.AsInt();
            break;
        case kTagItemTime:
            // A value of 1500 gives 1 s and 500 ms.
            m_seconds = ElementTimeSeconds(value.AsTime());
            m_milliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
