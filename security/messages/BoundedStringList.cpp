/*
 * Keeps text copies in a vector that stops growing at its capacity.
 */
#include "security/messages/BoundedStringList.h"

namespace vantrel {

Result CBoundedStringList::Add(const char* text) {
    if (text == nullptr || m_items.size() >= m_capacity) {
        return ERROR_INVALID_PARAMETER;
    }
    m_items.emplace_back(text);
    return S_OK;
}

const std::string* CBoundedStringList::GetAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_items.size()) {
        return nullptr;
    }
    // Points into the vector, so a later Add may invalidate it.
    return &m_items[static_cast<size_t>(index)];
}

}  // namespace vantrel
