// One attachment of a message: the name shown, the file that holds its bytes
// and the file the user attached.
#pragma once

#include <string>

namespace vantrel {

class CAttachmentEntry {
public:
    CAttachmentEntry() = default;
    // Null arguments leave their strings empty.
    CAttachmentEntry(const char* displayName, const char* storedCopy, const char* sourceFile);
    // Null gives three empty strings.
    explicit CAttachmentEntry(const CAttachmentEntry* other);
    virtual ~CAttachmentEntry() = default;

    bool operator==(const CAttachmentEntry& other) const = default;

    // The name shown, and the entry's name in the package (made unique when
    // the package is built).
    std::string displayName;
    // The bytes: for a message being sent, a copy in a temporary folder (or
    // the source itself until the package is built); for a received message,
    // the decrypted package the entry is extracted from on demand.
    std::string storedCopy;
    // What the user attached; empty for a received message.
    std::string sourceFile;
};

}  // namespace vantrel
