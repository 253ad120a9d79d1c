// Element 4110: one name/value pair of a property bag.
#pragma once

#include <string>

#include "security/messages/MessageElement.h"

namespace vantrel {

class CNameValueElement : public CMessageElement {
public:
    CNameValueElement();

    // 0, or 87 when either text is null.
    Result Set(const char* name, const char* value);
    const std::string& GetName() const { return m_name; }
    const std::string& GetValue() const { return m_value; }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;

private:
    std::string m_name;
    std::string m_value;
};

}  // namespace vantrel
