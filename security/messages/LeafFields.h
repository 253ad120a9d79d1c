// The leaf values of the tag-length-value messages: one class per value kind.
// Containers decode leaves they read by kind (FieldValue); the leaf classes
// are what BuildChildren adds as children and what Write serialises.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "security/messages/ElementField.h"

namespace vantrel {

// Milliseconds since 1970 as carried by a time leaf. Seconds are taken as the
// unsigned 32-bit count they are everywhere else, so times after 2038 keep
// their value.
constexpr uint64_t EncodeElementTime(uint32_t seconds, uint16_t milliseconds) {
    return static_cast<uint64_t>(seconds) * 1000u + milliseconds;
}
constexpr uint32_t ElementTimeSeconds(uint64_t value) {
    return static_cast<uint32_t>(value / 1000u);
}
constexpr uint16_t ElementTimeMilliseconds(uint64_t value) {
    return static_cast<uint16_t>(value % 1000u);
}

// Writes tag, length and value as one piece. E_ELEMENT_LENGTH (nothing
// written, the total still grows) when the value is longer than 65,535 bytes.
Result WriteLeaf(WriteCursor& out, uint16_t tag, std::span<const uint8_t> value);

// A leaf as a container's reader met it: its tag, the kind the tag table
// gives it, and its value bytes (already checked against the kind's length).
struct FieldValue {
    uint16_t tag = 0;
    ElementKind kind = ElementKind::None;
    std::span<const uint8_t> bytes;

    uint16_t AsShort() const { return GetUint16BE(bytes.data()); }
    int32_t AsInt() const { return static_cast<int32_t>(GetUint32BE(bytes.data())); }
    uint64_t AsTime() const { return GetUint64BE(bytes.data()); }
    std::string AsText() const { return std::string(bytes.begin(), bytes.end()); }
};

class CShortField : public CElementField {
public:
    CShortField() : CElementField(0, ElementKind::Short) {}
    CShortField(uint16_t tag, uint16_t value)
        : CElementField(tag, ElementKind::Short), m_value(value) {}

    void Set(uint16_t tag, uint16_t value);
    uint16_t Value() const { return m_value; }

    void Clear() override;
    std::unique_ptr<CElementField> Clone() const override;
    Result Write(WriteCursor& out) const override;
    Result Read(ReadCursor& in) override;

private:
    uint16_t m_value = 0;
};

class CIntField : public CElementField {
public:
    CIntField() : CElementField(0, ElementKind::Int) {}
    CIntField(uint16_t tag, int32_t value) : CElementField(tag, ElementKind::Int), m_value(value) {}

    void Set(uint16_t tag, int32_t value);
    int32_t Value() const { return m_value; }

    void Clear() override;
    std::unique_ptr<CElementField> Clone() const override;
    Result Write(WriteCursor& out) const override;
    Result Read(ReadCursor& in) override;

private:
    int32_t m_value = 0;
};

class CTimeField : public CElementField {
public:
    CTimeField() : CElementField(0, ElementKind::Time) {}
    CTimeField(uint16_t tag, uint32_t seconds, uint16_t milliseconds)
        : CElementField(tag, ElementKind::Time), m_seconds(seconds), m_milliseconds(milliseconds) {}

    void Set(uint16_t tag, uint32_t seconds, uint16_t milliseconds);
    uint32_t Seconds() const { return m_seconds; }
    uint16_t Milliseconds() const { return m_milliseconds; }

    void Clear() override;
    std::unique_ptr<CElementField> Clone() const override;
    Result Write(WriteCursor& out) const override;
    Result Read(ReadCursor& in) override;

private:
    uint32_t m_seconds = 0;
    uint16_t m_milliseconds = 0;
};

// A text or blob of any length up to 65,535 bytes, empty included.
class CStringField : public CElementField {
public:
    CStringField() : CElementField(0, ElementKind::Bytes) {}
    CStringField(uint16_t tag, std::string_view bytes)
        : CElementField(tag, ElementKind::Bytes), m_data(bytes) {}

    // Copies the bytes. E_ELEMENT_STATE for null bytes with a nonzero length
    // or a negative length; a length of 0 gives an empty value.
    Result SetData(uint16_t tag, const void* bytes, int length);
    const std::string& Data() const { return m_data; }
    int Length() const { return static_cast<int>(m_data.size()); }

    void Clear() override;
    std::unique_ptr<CElementField> Clone() const override;
    Result Write(WriteCursor& out) const override;
    Result Read(ReadCursor& in) override;

private:
    std::string m_data;
};

// A fixed-width number carried in its byte form (word 0 first, each word most
// significant byte first).
template <ElementKind Kind, size_t Bytes>
class CFixedNumberField : public CElementField {
public:
    static constexpr size_t kBytes = Bytes;
    using ByteForm = std::array<uint8_t, Bytes>;

    CFixedNumberField() : CElementField(0, Kind) { m_bytes.fill(0); }
    CFixedNumberField(uint16_t tag, const ByteForm& bytes)
        : CElementField(tag, Kind), m_bytes(bytes) {}

    void Set(uint16_t tag, const ByteForm& bytes) {
        m_tag = tag;
        m_kind = Kind;
        m_bytes = bytes;
    }
    const ByteForm& ByteValue() const { return m_bytes; }

    void Clear() override {
        m_bytes.fill(0);
        m_kind = ElementKind::None;
    }
    std::unique_ptr<CElementField> Clone() const override {
        return std::make_unique<CFixedNumberField>(*this);
    }
    Result Write(WriteCursor& out) const override { return WriteLeaf(out, m_tag, m_bytes); }
    Result Read(ReadCursor& in) override;

    CFixedNumberField(const CFixedNumberField&) = default;
    CFixedNumberField& operator=(const CFixedNumberField&) = default;

private:
    ByteForm m_bytes;
};

using CBigValueField = CFixedNumberField<ElementKind::Big128, 16>;
using CKeyValueField = CFixedNumberField<ElementKind::Big192, 24>;
using CWideValueField = CFixedNumberField<ElementKind::Big1024, 128>;

// Reads one leaf from its tag on: tag, length (checked against `kind`; any
// length for texts and blobs) and value. 0, 87 (short) or E_ELEMENT_LENGTH
// (the value was skipped).
Result ReadLeafValue(ReadCursor& in, ElementKind kind, FieldValue& value);

template <ElementKind Kind, size_t Bytes>
Result CFixedNumberField<Kind, Bytes>::Read(ReadCursor& in) {
    FieldValue value;
    Result r = ReadLeafValue(in, Kind, value);
    if (r == S_OK) {
        m_tag = value.tag;
        m_kind = Kind;
        std::memcpy(m_bytes.data(), value.bytes.data(), Bytes);
    }
    return r;
}

}  // namespace vantrel
