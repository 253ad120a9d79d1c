// Element 10140: the request context of a key look-up: two numbers and a text
// given by the caller (the sending, receipt and verify paths pass 0, "" and
// 80; the address-book look-ups 0, "" and 0).
#pragma once

#include <string>

#include "security/messages/MessageElement.h"

namespace vantrel {

class CRequestContextElement : public CMessageElement {
public:
    CRequestContextElement();

    // 0, or 87 for a null text.
    Result SetText(const char* text);
    const std::string& GetText() const { return m_text; }

    uint16_t firstNumber = 0;
    int32_t secondNumber = 0;

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;

private:
    std::string m_text;
};

}  // namespace vantrel
