/*
 * Moves leaf fields between typed members and their wire form of 16-bit tag, 16-bit length and
 * value. Each Write lays its value out as big-endian bytes, or passes its text on, and hands it to
 * WriteLeaf. Each Read goes through ReadLeafValue, which checks the length for the kind, and
 * stores the tag and value only on S_OK, so a failed read leaves the field as it was.
 */
#include "security/messages/LeafFields.h"

namespace vantrel {

Result WriteLeaf(WriteCursor& out, uint16_t tag, std::span<const uint8_t> value) {
    // The 4 bytes are the tag and the length word. A short leaf with tag 4002 and value 3 takes 4
    // + 2 = 6 bytes: 0F A2 00 02 00 03.
    const size_t size = 4 + value.size();
    if (value.size() > kMaxElementLength) {
        out.total += size;
        return E_ELEMENT_LENGTH;
    }
    uint8_t* at = ReservePiece(out, size);
    if (at == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    PutUint16BE(at, tag);
    PutUint16BE(at + 2, static_cast<uint16_t>(value.size()));
    if (!value.empty()) {
        std::memcpy(at + 4, value.data(), value.size());
    }
    return S_OK;
}

Result ReadLeafValue(ReadCursor& in, ElementKind kind, FieldValue& value) {
    uint16_t tag = 0;
    uint16_t length = 0;
    Result r = ReadUint16(in, tag);
    if (r == S_OK) {
        r = ReadUint16(in, length);
    }
    if (r != S_OK) {
        return r;
    }
    ReadCursor span;
    // The value is taken from the cursor before its length is judged, so after a wrong length the
    // reader already stands at the next field.
    r = TakeSpan(in, length, span);
    if (r != S_OK) {
        return r;
    }
    const size_t fixed = FixedValueLength(kind);
    if (fixed != 0 && length != fixed) {
        return E_ELEMENT_LENGTH;
    }
    value.tag = tag;
    value.kind = kind;
    // This is a view into the input buffer, not a copy, so callers must convert it while that
    // buffer still exists.
    value.bytes = std::span<const uint8_t>(span.next, span.remaining);
    return S_OK;
}

// CShortField

void CShortField::Set(uint16_t tag, uint16_t value) {
    m_tag = tag;
    m_kind = ElementKind::Short;
    m_value = value;
}

// The tag stays, but kind None makes AdoptChild refuse the field under a tag of the table until
// Set restores the kind.
void CShortField::Clear() {
    m_value = 0;
    m_kind = ElementKind::None;
}

std::unique_ptr<CElementField> CShortField::Clone() const {
    return std::make_unique<CShortField>(*this);
}

Result CShortField::Write(WriteCursor& out) const {
    uint8_t value[2];
    PutUint16BE(value, m_value);
    return WriteLeaf(out, m_tag, value);
}

Result CShortField::Read(ReadCursor& in) {
    FieldValue value;
    Result r = ReadLeafValue(in, ElementKind::Short, value);
    if (r == S_OK) {
        Set(value.tag, value.AsShort());
    }
    return r;
}

// CIntField

void CIntField::Set(uint16_t tag, int32_t value) {
    m_tag = tag;
    m_kind = ElementKind::Int;
    m_value = value;
}

void CIntField::Clear() {
    m_value = 0;
    m_kind = ElementKind::None;
}

std::unique_ptr<CElementField> CIntField::Clone() const {
    return std::make_unique<CIntField>(*this);
}

Result CIntField::Write(WriteCursor& out) const {
    uint8_t value[4];
    PutUint32BE(value, static_cast<uint32_t>(m_value));
    return WriteLeaf(out, m_tag, value);
}

Result CIntField::Read(ReadCursor& in) {
    FieldValue value;
    Result r = ReadLeafValue(in, ElementKind::Int, value);
    if (r == S_OK) {
        Set(value.tag, value.AsInt());
    }
    return r;
}

// CTimeField

void CTimeField::Set(uint16_t tag, uint32_t seconds, uint16_t milliseconds) {
    m_tag = tag;
    m_kind = ElementKind::Time;
    m_seconds = seconds;
    m_milliseconds = milliseconds;
}

void CTimeField::Clear() {
    m_seconds = 0;
    m_milliseconds = 0;
    m_kind = ElementKind::None;
}

std::unique_ptr<CElementField> CTimeField::Clone() const {
    return std::make_unique<CTimeField>(*this);
}

Result CTimeField::Write(WriteCursor& out) const {
    uint8_t value[8];
    // Both parts become one millisecond count: 2 s and 250 ms give 2250. Milliseconds above 999
    // carry over, so 1 s and 1500 ms are read back as 2 s and 500 ms.
    PutUint64BE(value, EncodeElementTime(m_seconds, m_milliseconds));
    return WriteLeaf(out, m_tag, value);
}

Result CTimeField::Read(ReadCursor& in) {
    FieldValue value;
    Result r = ReadLeafValue(in, ElementKind::Time, value);
    if (r == S_OK) {
        const uint64_t time = value.AsTime();
        Set(value.tag, ElementTimeSeconds(time), ElementTimeMilliseconds(time));
    }
    return r;
}

// CStringField

Result CStringField::SetData(uint16_t tag, const void* bytes, int length) {
    // Null is accepted only with length 0. A value above 65,535 bytes is stored here and refused
    // later by WriteLeaf.
    if (length < 0 || (bytes == nullptr && length != 0)) {
        return E_ELEMENT_STATE;
    }
    m_tag = tag;
    m_kind = ElementKind::Bytes;
    if (length == 0) {
        m_data.clear();
    } else {
        // The explicit length keeps zero bytes inside a blob.
        m_data.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    return S_OK;
}

void CStringField::Clear() {
    m_data.clear();
    m_kind = ElementKind::None;
}

std::unique_ptr<CElementField> CStringField::Clone() const {
    return std::make_unique<CStringField>(*this);
}

Result CStringField::Write(WriteCursor& out) const {
    return WriteLeaf(out, m_tag,
                     std::span(reinterpret_cast<const uint8_t*>(m_data.data()), m_data.size()));
}

Result CStringField::Read(ReadCursor& in) {
    FieldValue value;
    Result r = ReadLeafValue(in, ElementKind::Bytes, value);
    if (r == S_OK) {
        m_tag = value.tag;
        m_kind = ElementKind::Bytes;
        m_data = value.AsText();
    }
    return r;
}

}  // namespace vantrel
