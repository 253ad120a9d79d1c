/*
 * Builds attachment entries from C strings or from another entry, accepting null for either
 * because constructing a std::string from null is undefined.
 */
#include "app/message/AttachmentEntry.h"

namespace vantrel {

CAttachmentEntry::CAttachmentEntry(const char* displayName, const char* storedCopy,
                                   const char* sourceFile)
    : displayName(displayName ? displayName : ""),
      storedCopy(storedCopy ? storedCopy : ""),
      sourceFile(sourceFile ? sourceFile : "") {}

CAttachmentEntry::CAttachmentEntry(const CAttachmentEntry* other) {
    // Assigning the whole object also carries over fields added later.
    if (other != nullptr) {
        *this = *other;
    }
}

}  // namespace vantrel
