// Element 4100: a bag of name/value pairs (4110).
#pragma once

#include <vector>

#include "security/messages/MessageElement.h"
#include "security/messages/NameValueElement.h"

namespace vantrel {

class CPropertyBagElement : public CMessageElement {
public:
    CPropertyBagElement();

    // Adds a pair. 0, or 87 when either text is null.
    Result Add(const char* name, const char* value);
    size_t GetCount() const { return m_pairs.size(); }
    const CNameValueElement* GetAt(int index) const;
    void RemoveAll() { m_pairs.clear(); }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    // The pairs read replace those the bag held.
    Result ReadBody(ReadCursor& in) override;
    std::unique_ptr<CMessageElement> CreateChild(uint16_t tag) override;
    Result TakeChild(std::unique_ptr<CMessageElement> child) override;

private:
    std::vector<CNameValueElement> m_pairs;
};

}  // namespace vantrel
