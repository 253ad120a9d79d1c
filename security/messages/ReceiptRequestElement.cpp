/*
 * Holds the data of a receipt request as plain fields and maps them to a fixed sequence of leaves
 * plus one optional nested key record. Setters and ReadField change fields only, and BuildChildren
 * derives the children from them, so a setter called after it has no effect on what is written
 * until it runs again. On reading, leaves arrive through ReadField, while the key record is made
 * by CreateChild, filled by the base reader and stored by TakeChild.
 */
#include "security/messages/ReceiptRequestElement.h"

#include "security/messages/NumberFields.h"

namespace vantrel {
namespace {

// Null is refused before the assignment, because a std::string must not be assigned from a null
// pointer; the field then keeps its old text.
Result CopyText(std::string& field, const char* text) {
    if (text == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    field = text;
    return S_OK;
}

}  // namespace

CReceiptRequestElement::CReceiptRequestElement() : CMessageElement(kTagReceiptRequest) {
    RequireBuildBeforeWrite();
}

Result CReceiptRequestElement::SetMessageKey(const CBigNumber192& key) {
    m_messageKey = key;
    return S_OK;
}

Result CReceiptRequestElement::SetSenderAddress(const char* address) {
    return CopyText(m_senderAddress, address);
}

Result CReceiptRequestElement::SetRecipientAddress(const char* address) {
    return CopyText(m_recipientAddress, address);
}

Result CReceiptRequestElement::SetSubject(const char* subject) {
    return CopyText(m_subject, subject);
}

Result CReceiptRequestElement::SetSendTime(uint32_t seconds, uint16_t milliseconds) {
    m_sendTime = seconds;
    m_sendMilliseconds = milliseconds;
    return S_OK;
}

Result CReceiptRequestElement::SetContentHash(const CBigNumber128& hash) {
    m_contentHash = hash;
    return S_OK;
}

Result CReceiptRequestElement::SetOptionWord(int32_t option) {
    m_optionWord = option;
    return S_OK;
}

Result CReceiptRequestElement::SetExpiryTime(uint32_t seconds, uint16_t milliseconds) {
    m_expiryTime = seconds;
    m_expiryMilliseconds = milliseconds;
    return S_OK;
}

Result CReceiptRequestElement::SetSenderKey(const CPublicKeyRecordElement* key) {
    if (key == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    m_senderKey = *key;
    return S_OK;
}

Result CReceiptRequestElement::SetSignature(const CBigNumber1024& signature) {
    m_signature = signature;
    return S_OK;
}

// Copies through the derived type, so the fields go along with the children.
std::unique_ptr<CElementField> CReceiptRequestElement::Clone() const {
    return std::make_unique<CReceiptRequestElement>(*this);
}

Result CReceiptRequestElement::BuildChildren() {
    ClearChildren();
    // The template size must equal the number's width in bytes, here 192 / 8 = 24; with any other
    // size NumberBytes returns zeros. From here on each step runs only while r is S_OK, so the
    // first error is the one returned.
    Result r = AddNumberChild<CKeyValueField>(kTagRequestMessageKey, NumberBytes<24>(m_messageKey));
    if (r == S_OK) {
        r = AddBytesChild(kTagRequestSenderAddress, m_senderAddress);
    }
    if (r == S_OK) {
        r = AddBytesChild(kTagRequestRecipientAddress, m_recipientAddress);
    }
    if (r == S_OK) {
        r = AddBytesChild(kTagRequestSubject, m_subject);
    }
    if (r == S_OK) {
        // Seconds and milliseconds are held apart in the fields but go out as one time leaf;
        // ReadField splits them again.
        r = AddTimeChild(kTagRequestSendTime, m_sendTime, m_sendMilliseconds);
    }
    if (r == S_OK) {
        r = AddNumberChild<CBigValueField>(kTagRequestContentHash, NumberBytes<16>(m_contentHash));
    }
    if (r == S_OK) {
        r = AddIntChild(kTagRequestOptionWord, m_optionWord);
    }
    if (r == S_OK) {
        r = AddTimeChild(kTagRequestExpiryTime, m_expiryTime, m_expiryMilliseconds);
    }
    // Without a sender key the record is left out rather than sent empty. AddRecordChild builds
    // the key record itself, so it need not have been built before SetSenderKey.
    if (r == S_OK && m_senderKey) {
        r = AddRecordChild(*m_senderKey);
    }
    if (r == S_OK) {
        // The signature leaf is added last and even when no signature was set; 1024 / 8 = 128
        // bytes.
        r = AddNumberChild<CWideValueField>(kTagRequestSignature, NumberBytes<128>(m_signature));
    }
    MarkBuilt();
    return r;
}

Result CReceiptRequestElement::ReadField(const FieldValue& value) {
    switch (value.tag) {
        case kTagRequestMessageKey:
            // LoadNumber changes the number only when the value has exactly its width, 24 bytes
            // for this key.
            LoadNumber(m_messageKey, value.bytes);
            break;
        case kTagRequestSenderAddress:
            m_senderAddress = value.AsText();
            break;
        case kTagRequestRecipientAddress:
            m_recipientAddress = value.AsText();
            break;
        case kTagRequestSubject:
            m_subject = value.AsText();
            break;
        case kTagRequestSendTime:
            m_sendTime = ElementTimeSeconds(value.AsTime());
            m_sendMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagRequestContentHash:
            LoadNumber(m_contentHash, value.bytes);
            break;
        case kTagRequestOptionWord:
            m_optionWord = value.AsInt();
            break;
        case kTagRequestExpiryTime:
            m_expiryTime = ElementTimeSeconds(value.AsTime());
            m_expiryMilliseconds = ElementTimeMilliseconds(value.AsTime());
            break;
        case kTagRequestSignature:
            LoadNumber(m_signature, value.bytes);
            break;
        // A leaf without a field here is dropped without an error, so it is also absent when the
        // request is built again.
        default:
            break;
    }
    return S_OK;
}

std::unique_ptr<CMessageElement> CReceiptRequestElement::CreateChild(uint16_t tag) {
    // This is the only kind made here, which is what lets TakeChild cast without looking at the
    // tag.
    if (tag == kTagPublicKeyRecord) {
        return std::make_unique<CPublicKeyRecordElement>();
    }
    return nullptr;
}

Result CReceiptRequestElement::TakeChild(std::unique_ptr<CMessageElement> child) {
    // The record is copied out because the child is destroyed on return; a second key record would
    // replace the first.
    m_senderKey = static_cast<const CPublicKeyRecordElement&>(*child);
    return S_OK;
}

}  // namespace vantrel
