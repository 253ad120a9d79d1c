/*
 * Holds a server's error code and optional text, and converts them to and from child fields:
 * SetError or ReadField fills the two members, and BuildChildren writes them out as children.
 */
#include "security/messages/ServerErrorMessage.h"

namespace vantrel {

CServerErrorMessage::CServerErrorMessage() : CMessageElement(0, kMsgServerError) {
    RequireBuildBeforeWrite();
}

void CServerErrorMessage::SetError(uint16_t code, std::string_view text) {
    m_errorCode = code;
    m_errorText = std::string(text);
}

std::unique_ptr<CElementField> CServerErrorMessage::Clone() const {
    return std::make_unique<CServerErrorMessage>(*this);
}

Result CServerErrorMessage::BuildChildren() {
    // Old children go first, so building twice does not add the pair twice.
    ClearChildren();
    Result r = AddShortChild(kTagErrorCode, m_errorCode);
    if (r == S_OK) {
        r = AddBytesChild(kTagErrorText, m_errorText.value_or(std::string()));
    }
    MarkBuilt();
    return r;
}

Result CServerErrorMessage::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagErrorCode:
            m_errorCode = value.AsShort();
            break;
        case kTagErrorText:
            m_errorText = value.AsText();
            break;
        // Other tags are skipped and still give S_OK.
        default:
            break;
    }
    return S_OK;
}

}  // namespace vantrel
