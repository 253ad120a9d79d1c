/*
 * Turns a tree of elements into tag-length-value bytes and back. On the way out, BuildChildren
 * lets a derived class fill m_children from its members, Write checks the built mark where
 * required, and WriteContent emits header, child count and children. On the way in, Read takes the
 * header and ReadBody looks each tag up in the table, passing leaf values to ReadField and
 * containers through CreateChild, ReadAsChild and TakeChild, then calls FinishRead. A tag of 0
 * marks a root message, which has a 12-byte header instead of tag and length.
 */
#include "security/messages/MessageElement.h"

#include <cstdio>
#include <cstdlib>

#include "security/messages/ServerErrorMessage.h"

namespace vantrel {
namespace {

// Holds on to the first failure, so a loop can go on with the remaining items and a later result
// cannot replace it.
void Keep(Result& first, Result r) {
    if (first == S_OK && r != S_OK) {
        first = r;
    }
}

// The filler of a root message: the product of four successive rand() values.
uint64_t RootFiller() {
    uint64_t product = 1;
    for (int i = 0; i < 4; ++i) {
        // The arithmetic is unsigned, so a product beyond 64 bits wraps without undefined
        // behaviour. Read skips these 8 bytes.
        product *= static_cast<uint64_t>(std::rand());
    }
    return product;
}

}  // namespace

CMessageElement::CMessageElement(uint16_t tag, uint16_t messageType)
    : CElementField(tag, ElementKind::Element), m_messageType(messageType), m_receivedTag(tag) {}

CMessageElement::~CMessageElement() = default;

CMessageElement::CMessageElement(const CMessageElement& other)
    : CElementField(other),
      m_messageType(other.m_messageType),
      m_version(other.m_version),
      m_errorText(other.m_errorText),
      m_errorCode(other.m_errorCode),
      m_elementLength(other.m_elementLength),
      m_built(other.m_built),
      m_checkedWrite(other.m_checkedWrite),
      m_receivedTag(other.m_receivedTag) {
    // Children are cloned one by one through their virtual Clone, so the two elements share none
    // and each child keeps its real type.
    m_children.reserve(other.m_children.size());
    for (const auto& child : other.m_children) {
        m_children.push_back(child->Clone());
    }
}

CMessageElement& CMessageElement::operator=(const CMessageElement& other) {
    if (this != &other) {
        // The complete copy is made before any member changes, so an exception while cloning
        // leaves this element as it was.
        CMessageElement copy(other);
        CElementField::operator=(copy);
        m_messageType = copy.m_messageType;
        m_version = copy.m_version;
        m_children = std::move(copy.m_children);
        m_errorText = std::move(copy.m_errorText);
        m_errorCode = copy.m_errorCode;
        m_elementLength = copy.m_elementLength;
        m_built = copy.m_built;
        m_checkedWrite = copy.m_checkedWrite;
        m_receivedTag = copy.m_receivedTag;
    }
    return *this;
}

CMessageElement::CMessageElement(CMessageElement&& other) noexcept
    : CElementField(other),
      m_messageType(other.m_messageType),
      m_version(other.m_version),
      m_children(std::move(other.m_children)),
      m_errorText(std::move(other.m_errorText)),
      m_errorCode(other.m_errorCode),
      m_elementLength(other.m_elementLength),
      m_built(other.m_built),
      m_checkedWrite(other.m_checkedWrite),
      m_receivedTag(other.m_receivedTag) {
    other.m_children.clear();
}

CMessageElement& CMessageElement::operator=(CMessageElement&& other) noexcept {
    if (this != &other) {
        CElementField::operator=(other);
        m_messageType = other.m_messageType;
        m_version = other.m_version;
        m_children = std::move(other.m_children);
        // A vector that was moved from by assignment is only promised to be valid, so the clear
        // makes it certainly empty.
        other.m_children.clear();
        m_errorText = std::move(other.m_errorText);
        m_errorCode = other.m_errorCode;
        m_elementLength = other.m_elementLength;
        m_built = other.m_built;
        m_checkedWrite = other.m_checkedWrite;
        m_receivedTag = other.m_receivedTag;
    }
    return *this;
}

// Tag, message type and version survive. With the built mark gone, an element that checks its
// writes needs BuildChildren again before Write.
void CMessageElement::Clear() {
    m_children.clear();
    m_errorText.reset();
    m_errorCode = 0;
    m_built = false;
    m_kind = ElementKind::None;
}

std::unique_ptr<CElementField> CMessageElement::Clone() const {
    return std::make_unique<CMessageElement>(*this);
}

// Stores a snapshot: later changes to the caller's element do not reach the child.
Result CMessageElement::AddChild(const CElementField& element) {
    return AdoptChild(element.Clone());
}

Result CMessageElement::AdoptChild(std::unique_ptr<CElementField> element) {
    if (!element) {
        return ERROR_INVALID_PARAMETER;
    }
    // A tag of the table goes out only in the form the table gives it.
    const ElementKind known = ElementKindOf(element->GetTag());
    // Tags the table does not know pass with any kind. A known tag on a cleared leaf is refused,
    // since its kind is None. A refused element is destroyed, as ownership was already handed
    // over.
    if (known != ElementKind::None && known != element->GetKind()) {
        return E_ELEMENT_STATE;
    }
    m_children.push_back(std::move(element));
    return S_OK;
}

// The base class has no values to turn into children, so children added by hand stay and only the
// built mark is set.
Result CMessageElement::BuildChildren() {
    m_built = true;
    return S_OK;
}

Result CMessageElement::CopyFrom(const CMessageElement& other) {
    m_tag = other.m_tag;
    m_messageType = other.m_messageType;
    m_version = other.m_version;
    m_built = other.m_built;
    m_elementLength = other.m_elementLength;
    m_errorCode = other.m_errorCode;
    m_errorText = other.m_errorText;
    for (const auto& child : other.m_children) {
        m_children.push_back(child->Clone());
    }
    return S_OK;
}

const CElementField* CMessageElement::GetChild(size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

Result CMessageElement::GetErrorText(std::string* out) const {
    if (out == nullptr) {
        return E_FAIL;
    }
    const std::string text = m_errorText.value_or(std::string());
    // Code 1 gives the bare text. Any other code is appended, padded to four places: code 42 gives
    // "text (  42)".
    if (m_errorCode == 1) {
        *out = text;
    } else {
        char code[16];
        std::snprintf(code, sizeof code, " (%4d)", m_errorCode);
        *out = text + code;
    }
    return S_OK;
}

Result CMessageElement::Write(WriteCursor& out) const {
    if (m_checkedWrite && !m_built) {
        return E_ELEMENT_STATE;
    }
    return WriteContent(out);
}

Result CMessageElement::WriteContent(WriteCursor& out) const {
    Result first = S_OK;
    // The count travels as 16 bits, so more children could not be stated.
    if (m_children.size() > 0xFFFF) {
        return E_ELEMENT_LENGTH;
    }
    const auto count = static_cast<uint16_t>(m_children.size());
    if (m_tag != 0) {
        size_t childTotal = 0;
        for (const auto& child : m_children) {
            childTotal += child->GetSize();
        }
        // The length word covers the 2-byte count as well as the children. A list item with the
        // text "abc" has children of 7, 8 and 12 bytes, so childTotal is 27, the length word is 29
        // and the whole element takes 33 bytes.
        if (childTotal + 2 > kMaxElementLength) {
            // The total still grows by the full size: 4 for tag and length, 2 for the count, and
            // the children.
            out.total += 6 + childTotal;
            return E_ELEMENT_LENGTH;
        }
        uint8_t* at = ReservePiece(out, 4);
        if (at == nullptr) {
            Keep(first, ERROR_INVALID_PARAMETER);
        } else {
            PutUint16BE(at, m_tag);
            PutUint16BE(at + 2, static_cast<uint16_t>(childTotal + 2));
        }
    } else {
        // Root header: 8 bytes of filler, 2 of message type, 2 of version. It has no length of its
        // own.
        uint8_t* at = ReservePiece(out, 12);
        if (at == nullptr) {
            Keep(first, ERROR_INVALID_PARAMETER);
        } else {
            PutUint64BE(at, RootFiller());
            PutUint16BE(at + 8, m_messageType);
            PutUint16BE(at + 10, m_version);
        }
    }
    uint8_t* at = ReservePiece(out, 2);
    if (at == nullptr) {
        Keep(first, ERROR_INVALID_PARAMETER);
    } else {
        PutUint16BE(at, count);
    }
    for (const auto& child : m_children) {
        // A failed child does not stop the loop; the others are still written and the first
        // failure is returned.
        Keep(first, child->Write(out));
    }
    return first;
}

Result CMessageElement::Read(ReadCursor& in) {
    if (m_tag != 0) {
        uint16_t tag = 0;
        uint16_t length = 0;
        Result r = ReadUint16(in, tag);
        if (r == S_OK) {
            r = ReadUint16(in, length);
        }
        ReadCursor body;
        if (r == S_OK) {
            // The body gets its own cursor, so nothing inside this element can read past its
            // stated length.
            r = TakeSpan(in, length, body);
        }
        if (r != S_OK) {
            return r;
        }
        m_elementLength = length;
        return ReadAsChild(tag, body);
    }

    m_errorCode = 0;
    m_errorText.reset();
    const uint8_t* header = TakeBytes(in, 12);
    if (header == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const uint16_t type = GetUint16BE(header + 8);
    // Tested before the type and version check, so every reader recognises an error reply,
    // whichever message it expects.
    if (type == kMsgServerError) {
        CServerErrorMessage error;
        (void)error.ReadBody(in);
        // Code and text are taken over even if the error body was read only in part; the caller
        // gets E_SERVICE_ERROR_REPLY either way.
        m_errorCode = error.GetCode();
        m_errorText = error.GetText();
        return E_SERVICE_ERROR_REPLY;
    }
    // A reader of a given message reads only that message, in the version it
    // knows: a reply of one kind is never read as another. Only the generic
    // reader (type 0) takes any type, and keeps what it read.
    const uint16_t version = GetUint16BE(header + 10);
    if (m_messageType == 0) {
        m_messageType = type;
        m_version = version;
    } else if (type != m_messageType || version != m_version) {
        return E_ELEMENT_STATE;
    }
    return ReadBody(in);
}

// Expects tag and length to be consumed already and body to hold exactly the value. Bytes left
// over after the counted fields are reported as E_ELEMENT_LENGTH, unless an earlier failure is
// already kept.
Result CMessageElement::ReadAsChild(uint16_t tag, ReadCursor& body) {
    m_receivedTag = tag;
    m_elementLength = static_cast<int>(body.remaining);
    Result first = ReadBody(body);
    if (body.remaining != 0) {
        Keep(first, E_ELEMENT_LENGTH);
    }
    return first;
}

// Reads the count, then that many fields. A field whose header or value is cut short ends the
// loop, because the next field's start is unknown. Other failures are kept and reading goes on, so
// fields after a bad one still arrive.
Result CMessageElement::ReadBody(ReadCursor& in) {
    Result first = S_OK;
    uint16_t count = 0;
    Result r = ReadUint16(in, count);
    Keep(first, r);
    for (uint16_t i = 0; r == S_OK && i < count; ++i) {
        uint16_t tag = 0;
        uint16_t length = 0;
        r = ReadUint16(in, tag);
        if (r == S_OK) {
            r = ReadUint16(in, length);
        }
        ReadCursor span;
        if (r == S_OK) {
            r = TakeSpan(in, length, span);
        }
        if (r != S_OK) {
            Keep(first, r);
            break;
        }
        const ElementFieldInfo* info = FindElementField(Scope(), tag);
        // The value was already taken from the cursor, so a tag this scope does not know is
        // skipped without an error.
        if (info == nullptr) {
            continue;
        }
        if (info->kind == ElementKind::Element) {
            std::unique_ptr<CMessageElement> child = CreateChild(tag);
            if (!child) {
                continue;
            }
            Keep(first, child->ReadAsChild(tag, span));
            // The child is handed over even when its own read failed; the failure is in the
            // result.
            Keep(first, TakeChild(std::move(child)));
            continue;
        }
        const size_t fixed = FixedValueLength(info->kind);
        // This check must come before ReadField, since AsShort, AsInt and AsTime read their bytes
        // without looking at the length.
        if (fixed != 0 && length != fixed) {
            Keep(first, E_ELEMENT_LENGTH);
            continue;
        }
        FieldValue value;
        value.tag = tag;
        value.kind = info->kind;
        value.bytes = std::span<const uint8_t>(span.next, span.remaining);
        Keep(first, ReadField(value));
    }
    // Runs after a failed read too, so whatever values arrived are still built into children.
    Keep(first, FinishRead());
    return first;
}

Result CMessageElement::ReadField(const FieldValue&) {
    return S_OK;
}

// Null makes ReadBody skip the container; a class that expects nested elements overrides this
// together with TakeChild.
std::unique_ptr<CMessageElement> CMessageElement::CreateChild(uint16_t) {
    return nullptr;
}

Result CMessageElement::TakeChild(std::unique_ptr<CMessageElement>) {
    return S_OK;
}

Result CMessageElement::FinishRead() {
    // Rebuilding from the values just read lets a received element be written again.
    return BuildChildren();
}

Result CMessageElement::AddShortChild(uint16_t tag, uint16_t value) {
    return AdoptChild(std::make_unique<CShortField>(tag, value));
}

Result CMessageElement::AddIntChild(uint16_t tag, int32_t value) {
    return AdoptChild(std::make_unique<CIntField>(tag, value));
}

Result CMessageElement::AddTimeChild(uint16_t tag, uint32_t seconds, uint16_t milliseconds) {
    return AdoptChild(std::make_unique<CTimeField>(tag, seconds, milliseconds));
}

Result CMessageElement::AddBytesChild(uint16_t tag, std::string_view bytes) {
    return AdoptChild(std::make_unique<CStringField>(tag, bytes));
}

Result CMessageElement::AddRecordChild(CMessageElement& record) {
    // The build must precede AddChild, which clones the record with the children it has at that
    // moment.
    Result r = record.BuildChildren();
    if (r != S_OK) {
        return r;
    }
    return AddChild(record);
}

Result ReadElement(CElementField& element, std::span<const uint8_t> bytes) {
    ReadCursor in(bytes);
    return element.Read(in);
}

Result WriteElement(const CElementField& element, std::vector<uint8_t>& bytes) {
    // The buffer is sized before the cursor is made over it. It keeps that size when Write fails,
    // so its content counts only on S_OK.
    bytes.assign(element.GetSize(), 0);
    WriteCursor out(bytes);
    return element.Write(out);
}

}  // namespace vantrel
