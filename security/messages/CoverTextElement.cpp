/*
 * Maps the two public members to child fields and back: BuildChildren makes the children from
 * them, ReadField fills them from each child read.
 */
#include "security/messages/CoverTextElement.h"

namespace vantrel {

CCoverTextElement::CCoverTextElement() : CMessageElement(kTagCoverText) {
    RequireBuildBeforeWrite();
}

std::unique_ptr<CElementField> CCoverTextElement::Clone() const {
    return std::make_unique<CCoverTextElement>(*this);
}

Result CCoverTextElement::BuildChildren() {
    // Without this, a second build would add the children twice.
    ClearChildren();
    Result r = AddBytesChild(kTagCoverTextBody, text);
    if (r == S_OK) {
        r = AddShortChild(kTagCoverTextNumber, number);
    }
    MarkBuilt();
    return r;
}

Result CCoverTextElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagCoverTextBody:
            text = value.AsText();
            break;
        case kTagCoverTextNumber:
            number = value.AsShort();
            break;
        // Other tags are skipped without an error.
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
