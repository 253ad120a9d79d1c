// The two lists an address-book entry keeps in binary properties: the 4-byte
// ids of a group's members and the fixed-size text records of its date list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The record size of the date list: the length plus one of a time written
// "%I-%M-%S %p %m-%d-%y" in the C locale, which is always 21.
inline constexpr size_t kDateRecordSize = 21;
size_t GetDateRecordSize();

// Member ids: the concatenated ids, 4 bytes each, no header.
class CEntryIdList {
public:
    static constexpr size_t kIdSize = 4;
    // From a stored value; empty unless its length is a multiple of 4.
    static CEntryIdList FromBytes(std::span<const uint8_t> bytes);
    void Add(std::span<const uint8_t> id);  // the id's first 4 bytes
    size_t Count() const { return bytes_.size() / kIdSize; }
    std::span<const uint8_t> At(size_t index) const {
        return std::span<const uint8_t>(bytes_).subspan(index * kIdSize, kIdSize);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Records of kDateRecordSize bytes, each a zero-terminated text padded with
// zeros.
class CFixedRecordArray {
public:
    // Replaces the records by a stored value; false (and nothing changed)
    // unless its length is a multiple of the record size.
    bool Assign(std::span<const uint8_t> bytes);
    // The first record whose text equals `text` (case-sensitive), or -1.
    int Find(std::string_view text) const;
    // Appends `text` cut to the record size less one; nothing for an empty text.
    void Add(std::string_view text);
    size_t Count() const { return bytes_.size() / kDateRecordSize; }
    std::string At(size_t index) const;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace vantrel
