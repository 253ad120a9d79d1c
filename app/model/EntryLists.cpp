/*
 * Packs member ids and date texts into flat byte vectors that can be stored as they are. Positions
 * follow from arithmetic on the fixed piece size, so the vectors must hold whole pieces.
 */
#include "app/model/EntryLists.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace vantrel {

size_t GetDateRecordSize() {
    return kDateRecordSize;
}

CEntryIdList CEntryIdList::FromBytes(std::span<const uint8_t> bytes) {
    CEntryIdList list;
    if (bytes.size() % kIdSize == 0) {
        list.bytes_.assign(bytes.begin(), bytes.end());
    }
    return list;
}

void CEntryIdList::Add(std::span<const uint8_t> id) {
    uint8_t piece[kIdSize] = {};
    // A shorter id keeps trailing zeros from piece, so the vector still grows by exactly 4 bytes.
    std::copy_n(id.begin(), std::min(id.size(), kIdSize), piece);
    bytes_.insert(bytes_.end(), piece, piece + kIdSize);
}

bool CFixedRecordArray::Assign(std::span<const uint8_t> bytes) {
    // An empty value passes, since 0 divides evenly, and clears the records.
    if (bytes.size() % kDateRecordSize != 0) {
        return false;
    }
    bytes_.assign(bytes.begin(), bytes.end());
    return true;
}

std::string CFixedRecordArray::At(size_t index) const {
    const char* record = reinterpret_cast<const char*>(bytes_.data() + index * kDateRecordSize);
    // The bound stops the scan at the record's end when a stored record has no terminator. The
    // index must be below Count().
    return std::string(record, strnlen(record, kDateRecordSize));
}

int CFixedRecordArray::Find(std::string_view text) const {
    for (size_t i = 0; i < Count(); ++i) {
        if (At(i) == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CFixedRecordArray::Add(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const size_t keep = std::min(text.size(), kDateRecordSize - 1);
    const size_t start = bytes_.size();
    // With two records, start is 42 and the size becomes 63; the zero fill supplies terminator and
    // padding.
    bytes_.resize(start + kDateRecordSize, 0);
    std::memcpy(bytes_.data() + start, text.data(), keep);
}

}  // namespace vantrel
