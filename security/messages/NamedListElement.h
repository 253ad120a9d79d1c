// Element 4000: a named list of items (4010) with a property bag (4100). The
// message data keeps one as the pick-up service's recipient list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "security/messages/ListItemElement.h"
#include "security/messages/MessageElement.h"
#include "security/messages/PropertyBagElement.h"

namespace vantrel {

class CNamedListElement : public CMessageElement {
public:
    // Made with an empty property bag.
    CNamedListElement();

    uint16_t GetListValue() const { return m_listValue; }
    void SetListValue(uint16_t value) { m_listValue = value; }
    // The name goes out as 4003 only once it is set.
    const std::optional<std::string>& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Null outside 0..count-1.
    const CListItemElement* GetAt(int index) const;
    // The list keeps the item.
    void Append(CListItemElement item) { m_items.push_back(std::move(item)); }
    // Adds a pair to the bag, making the bag when there is none. 0 or 87.
    Result SetProperty(const char* name, const char* value);
    const CPropertyBagElement* GetProperties() const { return m_bag ? &*m_bag : nullptr; }
    // Drops every item.
    void RemoveAll() { m_items.clear(); }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    // What was read replaces everything the list held, its bag included.
    Result ReadBody(ReadCursor& in) override;
    Result ReadField(const FieldValue& value) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;

private:
    uint16_t m_listValue = 0;
    std::optional<std::string> m_name;
    std::vector<CListItemElement> m_items;
    std::optional<CPropertyBagElement> m_bag;
};

}  // namespace vantrel
