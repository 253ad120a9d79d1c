/*
 * Turns a list with an optional name and property bag into child elements and back. The fields are
 * the working state: setters and the read hooks fill them, and BuildChildren derives the children
 * from them, so it must run again after a change before writing. While reading, the base body
 * reader gets an empty element from CreateChild, fills it and hands it to TakeChild, which copies
 * it into the fields.
 */
#include "security/messages/NamedListElement.h"

namespace vantrel {

CNamedListElement::CNamedListElement() : CMessageElement(kTagNamedList), m_bag(std::in_place) {
    RequireBuildBeforeWrite();
}

const CListItemElement* CNamedListElement::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return &m_items[static_cast<size_t>(index)];
}

Result CNamedListElement::SetProperty(const char* name, const char* value) {
    if (!m_bag) {
        m_bag.emplace();
    }
    return m_bag->Add(name, value);
}

std::unique_ptr<CElementField> CNamedListElement::Clone() const {
    return std::make_unique<CNamedListElement>(*this);
}

Result CNamedListElement::BuildChildren() {
    ClearChildren();
    Result r = AddShortChild(kTagListValue, m_listValue);
    if (r == S_OK && m_name) {
        r = AddBytesChild(kTagListName, *m_name);
    }
    if (r == S_OK) {
        // The count comes from the items held, so three items give 3; a received count is passed
        // over by ReadField.
        r = AddShortChild(kTagListItemCount, static_cast<uint16_t>(m_items.size()));
    }
    for (auto& item : m_items) {
        if (r == S_OK) {
            r = AddRecordChild(item);
        }
    }
    if (r == S_OK && m_bag) {
        r = AddRecordChild(*m_bag);
    }
    MarkBuilt();
    return r;
}

// The fields are emptied before the base reader runs because TakeChild appends items, and an old
// name or bag would otherwise outlive input that has none.
Result CNamedListElement::ReadBody(ReadCursor& in) {
    m_listValue = 0;
    m_name.reset();
    m_items.clear();
    m_bag.reset();
    return CMessageElement::ReadBody(in);
}

Result CNamedListElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagListValue:
            m_listValue = value.AsShort();
            break;
        case kTagListName:
            m_name = value.AsText();
            break;
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CNamedListElement::CreateChild(uint16_t tag) {
    switch (tag) {
        case kTagListItem:
            return std::make_unique<CListItemElement>();
        case kTagPropertyBag:
            return std::make_unique<CPropertyBagElement>();
        default:
            return nullptr;
    }
}

Result CNamedListElement::TakeChild(std::unique_ptr<CMessageElement> child) {
    if (child->GetTag() == kTagListItem) {
        // CreateChild makes only two kinds, so a child that is not an item is a bag; a later bag
        // replaces an earlier one.
        m_items.push_back(static_cast<const CListItemElement&>(*child));
    } else {
        m_bag = static_cast<const CPropertyBagElement&>(*child);
    }
    return S_OK;
}

}  // namespace vantrel
