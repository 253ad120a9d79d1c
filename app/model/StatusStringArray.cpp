/*
 * Keeps recipients in a vector and moves their texts to and from an archive. Store and Load must
 * agree on the order, count first and then the texts.
 */
#include "app/model/StatusStringArray.h"

namespace vantrel {

void CStatusStringArray::SetSize(int newSize, int growBy) {
    if (growBy != -1) {
        growBy_ = growBy;
    }
    // A negative size empties the list.
    items_.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0);
}

void CStatusStringArray::SetAtGrow(int index, const CStatusString& item) {
    if (index < 0) {
        return;
    }
    // Setting index 5 in a list of 2 grows it to 6 and leaves slots 2 to 4 empty.
    if (index >= GetSize()) {
        SetSize(index + 1);
    }
    items_[static_cast<size_t>(index)] = item;
}

int CStatusStringArray::Add(const CStatusString& item) {
    items_.push_back(item);
    return GetSize() - 1;
}

CStatusString CStatusStringArray::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) {
        return {};
    }
    return items_[static_cast<size_t>(index)];
}

int CStatusStringArray::Find(std::string_view text) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CStatusStringArray::Store(CArchiveWriter& archive) const {
    archive.WriteCount(static_cast<uint32_t>(items_.size()));
    for (const CStatusString& item : items_) {
        archive.WriteString(item.text);
    }
}

Result CStatusStringArray::Load(CArchiveReader& archive) {
    uint32_t count = 0;
    // Checked before the reserve, so a count of 1000000 with 40 bytes left fails without a huge
    // allocation.
    if (!archive.ReadCount(count) || count > archive.Remaining()) {
        return E_FAIL;  // every string takes at least one byte
    }
    // Read into a separate vector, so a string that fails halfway leaves items_ unchanged. A count
    // of 0 succeeds and empties the list.
    std::vector<CStatusString> loaded;
    loaded.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string text;
        if (!archive.ReadString(text)) {
            return E_FAIL;
        }
        loaded.emplace_back(text);
    }
    items_ = std::move(loaded);
    return S_OK;
}

}  // namespace vantrel
