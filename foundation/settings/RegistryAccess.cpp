/*
 * Translates typed values to and from the raw bytes of the platform registry. Reads pass through
 * Query and writes through Set, which reduce the platform status to a bool, so a caller cannot
 * tell a missing value from another failure. Readers interpret the bytes by length and content,
 * while writers also record a type.
 */
#include "foundation/settings/RegistryAccess.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

using platform::RegistryStatus;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

bool Query(RegistryRoot root, std::string_view subKey, std::string_view name,
           RegistryValue& value) {
    return platform::RegQueryValue(root, subKey, name, value) == RegistryStatus::Ok;
}

bool Set(RegistryRoot root, std::string_view subKey, std::string_view name, RegistryType type,
         std::span<const uint8_t> data) {
    return platform::RegSetValue(root, subKey, name, type, data) == RegistryStatus::Ok;
}

}  // namespace

bool CRegistryAccess::ReadString(RegistryRoot root, std::string_view subKey, std::string_view name,
                                 std::string& out) const {
    out.clear();
    RegistryValue value;
    if (!Query(root, subKey, name, value)) {
        return false;
    }
    // Data without a NUL is taken whole, since the search then stops at the end. The bytes "ab",
    // NUL, "cd" give "ab".
    auto end = std::find(value.data.begin(), value.data.end(), uint8_t{0});
    out.assign(value.data.begin(), end);
    return true;
}

bool CRegistryAccess::ReadDword(RegistryRoot root, std::string_view subKey, std::string_view name,
                                uint32_t& out) const {
    out = 0;
    RegistryValue value;
    // Shorter values are accepted and the absent high bytes count as zero: 01 02 reads as 0x0201,
    // or 513, and an empty value reads as 0 with success.
    if (!Query(root, subKey, name, value) || value.data.size() > 4) {
        return false;
    }
    uint32_t result = 0;
    for (size_t i = 0; i < value.data.size(); ++i) {
        // The cast comes before the shift because a byte would otherwise be promoted to signed
        // int, and a top byte of 0x80 or more would reach the sign bit.
        result |= static_cast<uint32_t>(value.data[i]) << (8 * i);
    }
    out = result;
    return true;
}

bool CRegistryAccess::ReadBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                                 std::vector<uint8_t>& out) const {
    RegistryValue value;
    if (!Query(root, subKey, name, value)) {
        return false;
    }
    out = std::move(value.data);
    return true;
}

bool CRegistryAccess::ReadFixedBinary(RegistryRoot root, std::string_view subKey,
                                      std::string_view name, std::span<uint8_t> buffer) const {
    RegistryValue value;
    // The exact size match keeps the copy below within the buffer, and on a mismatch the buffer is
    // left untouched.
    if (!Query(root, subKey, name, value) || value.data.size() != buffer.size()) {
        return false;
    }
    std::copy(value.data.begin(), value.data.end(), buffer.begin());
    return true;
}

bool CRegistryAccess::WriteString(RegistryRoot root, std::string_view subKey, std::string_view name,
                                  std::string_view text) const {
    return Set(root, subKey, name, RegistryType::String, platform::RegStringData(text));
}

bool CRegistryAccess::WriteDword(RegistryRoot root, std::string_view subKey, std::string_view name,
                                 uint32_t value) const {
    // The bytes are laid out by shifting, so the stored order does not depend on the machine: 513
    // becomes 01 02 00 00, the order ReadDword expects.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Set(root, subKey, name, RegistryType::Dword, bytes);
}

bool CRegistryAccess::WriteBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                                  std::span<const uint8_t> bytes) const {
    return Set(root, subKey, name, RegistryType::Binary, bytes);
}

bool CRegistryAccess::WriteFixedBinary(RegistryRoot root, std::string_view subKey,
                                       std::string_view name, const void* buffer,
                                       size_t size) const {
    // A null buffer is accepted only with size 0, which stores an empty value.
    if (buffer == nullptr && size != 0) {
        return false;
    }
    return Set(root, subKey, name, RegistryType::Binary,
               std::span<const uint8_t>(static_cast<const uint8_t*>(buffer), size));
}

}  // namespace vantrel
