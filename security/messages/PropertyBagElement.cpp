/*
 * Keeps name/value pairs in order and converts them to and from a counted run of child records.
 * Add and the read path both end in the same vector, from which BuildChildren makes the children
 * anew. Reading empties that vector first, then the base reader brings in the pairs through
 * CreateChild and TakeChild.
 */
#include "security/messages/PropertyBagElement.h"

namespace vantrel {

CPropertyBagElement::CPropertyBagElement() : CMessageElement(kTagPropertyBag) {
    RequireBuildBeforeWrite();
}

Result CPropertyBagElement::Add(const char* name, const char* value) {
    // The pair is filled on its own first, so a null text adds nothing to the bag. Names are not
    // compared: adding the same name twice keeps two pairs.
    CNameValueElement pair;
    Result r = pair.Set(name, value);
    if (r == S_OK) {
        m_pairs.push_back(std::move(pair));
    }
    return r;
}

const CNameValueElement* CPropertyBagElement::GetAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_pairs.size()) {
        return nullptr;
    }
    return &m_pairs[static_cast<size_t>(index)];
}

std::unique_ptr<CElementField> CPropertyBagElement::Clone() const {
    return std::make_unique<CPropertyBagElement>(*this);
}

Result CPropertyBagElement::BuildChildren() {
    ClearChildren();
    // Two pairs give a count leaf of 2 followed by two records.
    Result r = AddShortChild(kTagPropertyCount, static_cast<uint16_t>(m_pairs.size()));
    for (auto& pair : m_pairs) {
        if (r == S_OK) {
            r = AddRecordChild(pair);
        }
    }
    MarkBuilt();
    return r;
}

Result CPropertyBagElement::ReadBody(ReadCursor& in) {
    m_pairs.clear();
    return CMessageElement::ReadBody(in);
}

std::unique_ptr<CMessageElement> CPropertyBagElement::CreateChild(uint16_t tag) {
    if (tag == kTagNameValue) {
        return std::make_unique<CNameValueElement>();
    }
    return nullptr;
}

Result CPropertyBagElement::TakeChild(std::unique_ptr<CMessageElement> child) {
    m_pairs.push_back(static_cast<const CNameValueElement&>(*child));
    return S_OK;
}

}  // namespace vantrel
