// The server error message 2000: a reply that carries an error code (2001)
// and its text (2002) in place of the answer that was asked for.
#pragma once

#include <string>
#include <string_view>

#include "security/messages/MessageElement.h"

namespace vantrel {

class CServerErrorMessage : public CMessageElement {
public:
    CServerErrorMessage();

    void SetError(uint16_t code, std::string_view text);
    uint16_t GetCode() const { return m_errorCode; }
    std::string GetText() const { return m_errorText.value_or(std::string()); }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
};

}  // namespace vantrel
