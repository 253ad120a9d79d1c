// Element 10120: the cover text a key look-up reply brings (the plain-text
// part of the mails built from that reply) and a number kept unused.
#pragma once

#include <string>

#include "security/messages/MessageElement.h"

namespace vantrel {

class CCoverTextElement : public CMessageElement {
public:
    CCoverTextElement();

    std::string text;
    uint16_t number = 0;

    std::unique_ptr<CElementField> Clone() const override;
    Result BuildChildren() override;

protected:
    Result ReadField(const FieldValue& value) override;
};

}  // namespace vantrel
