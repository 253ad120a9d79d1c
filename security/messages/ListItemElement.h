// Element 4010: one item of a named list: a text, 32-bit flags and a time.
// The pick-up recipient list uses it for an address, its delivery flags and
// its hold period (seconds, 0 milliseconds).
#pragma once

#include <string>

#include "security/messages/MessageElement.h"

namespace vantrel {

class CListItemElement : public CMessageElement {
public:
    CListItemElement();

    // 0, or 87 for a null text.
    Result Set(const char* text, uint32_t seconds, int32_t flags);
    const std::string& GetText() const { return m_text; }
    int32_t GetFlags() const { return m_flags; }
    uint32_t GetSeconds() const { return m_seconds; }
    uint16_t GetMilliseconds() const { return m_milliseconds; }

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;

private:
    std::string m_text;
    int32_t m_flags = 0;
    uint32_t m_seconds = 0;
    uint16_t m_milliseconds = 0;
};

}  // namespace vantrel
