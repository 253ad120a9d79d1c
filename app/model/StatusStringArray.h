// A list of recipients with their address-book entries, and its archive
// form: the element count, then each text as an archive string (entries are
// not stored and are null after loading).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/model/StatusString.h"
#include "foundation/ResultCodes.h"
#include "foundation/archive/Archive.h"

namespace vantrel {

class CStatusStringArray {
public:
    int GetSize() const { return static_cast<int>(items_.size()); }
    // Grows with empty elements or cuts; `growBy` is kept for the
    // framework's sake (-1 keeps it).
    void SetSize(int newSize, int growBy = -1);
    // Grows to index + 1 when needed, then copies the item into the slot.
    void SetAtGrow(int index, const CStatusString& item);
    int Add(const CStatusString& item);
    // A copy; an empty element out of range.
    CStatusString GetAt(int index) const;
    CStatusString& operator[](int index) { return items_[static_cast<size_t>(index)]; }
    const CStatusString& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
    // The first index whose text equals `text` exactly, or -1.
    int Find(std::string_view text) const;
    void RemoveAll() { items_.clear(); }

    void Store(CArchiveWriter& archive) const;
    // Replaces the elements by those read. E_FAIL (and nothing changed) when
    // the archive ends early or its count promises more than it holds.
    Result Load(CArchiveReader& archive);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<CStatusString> items_;
    int growBy_ = 0;
};

}  // namespace vantrel
