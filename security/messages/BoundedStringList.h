// A list of at most `capacity` text copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ResultCodes.h"

namespace vantrel {

class CBoundedStringList {
public:
    explicit CBoundedStringList(uint16_t capacity) : m_capacity(capacity) {}

    // Appends a copy. 0, or 87 for a null text or a full list (the list is
    // then unchanged).
    Result Add(const char* text);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    uint16_t GetCapacity() const { return m_capacity; }
    // Null outside 0..count-1.
    const std::string* GetAt(int index) const;

private:
    uint16_t m_capacity;
    std::vector<std::string> m_items;
};

}  // namespace vantrel
