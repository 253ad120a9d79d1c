// The base of every container, record and root message of the
// tag-length-value messages.
//
// Wire forms (all integers big-endian):
//   container:    tag u16, length u16 (= 2 + size of the children), child count u16, children
//   root message: 8 filler bytes, message type u16, version u16, child count u16, children
// A root message has no tag and no length: its extent is the buffer it came in.
//
// Setters change fields only; BuildChildren turns the fields into children;
// Write serialises the children. Read fills the fields and ends with
// BuildChildren, so an element that was read can be written again.
//
// Every container bounds the reads of its children by its length field, and
// its children must use up exactly that length: a child can never read bytes
// that lie outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "security/messages/ElementField.h"
#include "security/messages/LeafFields.h"

namespace vantrel {

class CMessageElement : public CElementField {
public:
    // A tagged container (tag != 0), or a root message of `messageType` (tag 0).
    explicit CMessageElement(uint16_t tag = 0, uint16_t messageType = 0);
    ~CMessageElement() override;
    CMessageElement(const CMessageElement& other);
    CMessageElement& operator=(const CMessageElement& other);
    // Moves take the children over without cloning them.
    CMessageElement(CMessageElement&& other) noexcept;
    CMessageElement& operator=(CMessageElement&& other) noexcept;

    void Clear() override;
    std::unique_ptr<CElementField> Clone() const override;
    Result Write(WriteCursor& out) const override;
    // Outermost entry. A root message: resets the error fields, skips the
    // filler, reads type and version; a server error (type 2000) fills the
    // error fields and ends with E_SERVICE_ERROR_REPLY; a message of another
    // type or version than this reader's ends with E_ELEMENT_STATE, its body
    // unread (a reader of type 0 takes any type and version and keeps them);
    // the rest is read as this class's body. A tagged element: tag, length, then its body
    // within that length.
    Result Read(ReadCursor& in) override;

    // Appends a clone of `element`; the caller keeps what it passed. 0, or
    // E_ELEMENT_STATE when the tag table gives the tag another kind.
    virtual Result AddChild(const CElementField& element);
    // Appends `element` itself. As AddChild; 87 for null.
    Result AdoptChild(std::unique_ptr<CElementField> element);
    // Rebuilds the children from the element's fields and sets the built
    // flag. A plain container has no fields: its children stay.
    virtual Result BuildChildren();
    // Copies tag, type, version, built flag, element length, error code and
    // text, and appends clones of the other's children. 0.
    virtual Result CopyFrom(const CMessageElement& other);

    // Child entry: `body` holds exactly this element's content (child count
    // and children), whose tag and length the parent read. The whole of it
    // must be used: E_ELEMENT_LENGTH when bytes are left over.
    Result ReadAsChild(uint16_t tag, ReadCursor& body);

    // The server error found while reading: "%s" when the code is 1, else
    // "%s (%4d)". E_FAIL for a null `out`.
    Result GetErrorText(std::string* out) const;
    uint16_t GetErrorCode() const { return m_errorCode; }
    bool HasServerError() const { return m_errorCode != 0 || m_errorText.has_value(); }

    uint16_t GetMessageType() const { return m_messageType; }
    uint16_t GetVersion() const { return m_version; }
    void SetVersion(uint16_t version) { m_version = version; }
    // The length field this element arrived with (child or tagged entry).
    int GetElementLength() const { return m_elementLength; }
    bool IsBuilt() const { return m_built; }

    size_t GetChildCount() const { return m_children.size(); }
    const CElementField* GetChild(size_t index) const;

protected:
    // Records and messages refuse to be written before BuildChildren has run.
    void RequireBuildBeforeWrite() { m_checkedWrite = true; }

    // The body reader: child count, then every child. Known leaves (by the tag
    // table, within this element's scope) go to ReadField after their length
    // was checked against their kind; known containers are made by
    // CreateChild, read by child entry and handed to TakeChild; everything
    // else is skipped by its length. Reading goes on after an error; the
    // first error is the result. Ends with FinishRead.
    virtual Result ReadBody(ReadCursor& in);
    virtual Result ReadField(const FieldValue& value);
    virtual std::unique_ptr<CMessageElement> CreateChild(uint16_t tag);
    virtual Result TakeChild(std::unique_ptr<CMessageElement> child);
    // After the last child; rebuilds the children by default.
    virtual Result FinishRead();

    // The scope of this element's children in the tag table.
    uint16_t Scope() const { return m_tag != 0 ? m_tag : m_messageType; }

    // For BuildChildren: empty the children, then add leaves and records.
    void ClearChildren() { m_children.clear(); }
    Result AddShortChild(uint16_t tag, uint16_t value);
    Result AddIntChild(uint16_t tag, int32_t value);
    Result AddTimeChild(uint16_t tag, uint32_t seconds, uint16_t milliseconds);
    Result AddBytesChild(uint16_t tag, std::string_view bytes);
    template <class NumberField>
    Result AddNumberChild(uint16_t tag, const typename NumberField::ByteForm& bytes) {
        return AdoptChild(std::make_unique<NumberField>(tag, bytes));
    }
    // Builds `record` and appends a clone of it.
    Result AddRecordChild(CMessageElement& record);
    void MarkBuilt() { m_built = true; }

    uint16_t m_messageType = 0;
    uint16_t m_version = 1;
    std::vector<std::unique_ptr<CElementField>> m_children;
    std::optional<std::string> m_errorText;
    uint16_t m_errorCode = 0;
    int m_elementLength = 0;
    bool m_built = false;
    bool m_checkedWrite = false;
    // The tag this element arrived with (its own tag when read through a
    // parent; whatever stood first when read as the outermost element).
    uint16_t m_receivedTag = 0;

private:
    Result WriteContent(WriteCursor& out) const;
};

// Reads a whole buffer into a root message or outermost element.
Result ReadElement(CElementField& element, std::span<const uint8_t> bytes);

// Measures `element` and writes it into `bytes`, which is resized to fit.
Result WriteElement(const CElementField& element, std::vector<uint8_t>& bytes);

}  // namespace vantrel
