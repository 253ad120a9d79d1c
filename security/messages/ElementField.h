// The base of every element and every leaf value of the tag-length-value
// messages.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ResultCodes.h"
#include "security/messages/ElementCursor.h"
#include "security/messages/ElementTags.h"

namespace vantrel {

class CElementField {
public:
    CElementField() = default;
    CElementField(uint16_t tag, ElementKind kind) : m_tag(tag), m_kind(kind) {}
    virtual ~CElementField() = default;

    // Resets the value; the kind becomes None.
    virtual void Clear() { m_kind = ElementKind::None; }
    // A copy of the same class with all its fields (and clones of children).
    virtual std::unique_ptr<CElementField> Clone() const = 0;
    // The number of bytes Write would produce.
    virtual size_t GetSize() const;
    // Writes the whole field: 0, 87 when the room is short (the total still
    // grows by the full size), E_ELEMENT_LENGTH when a length does not fit its
    // 16-bit field, or a child's error.
    virtual Result Write(WriteCursor& out) const = 0;
    // Reads the field as the outermost thing in a buffer, from its tag on.
    virtual Result Read(ReadCursor& in) = 0;

    uint16_t GetTag() const { return m_tag; }
    void SetTag(uint16_t tag) { m_tag = tag; }
    ElementKind GetKind() const { return m_kind; }

protected:
    CElementField(const CElementField&) = default;
    CElementField& operator=(const CElementField&) = default;

    uint16_t m_tag = 0;
    ElementKind m_kind = ElementKind::None;
};

}  // namespace vantrel
