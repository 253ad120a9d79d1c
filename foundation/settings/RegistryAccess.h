// Registry primitives: each call opens (or creates) a key, does one thing and
// closes it again. Reads do not check the stored type of a value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace vantrel {

using platform::RegistryRoot;

class CRegistryAccess {
public:
    // out is emptied first; false when the key or the value is missing. The
    // text ends at the first NUL of the stored data.
    bool ReadString(RegistryRoot root, std::string_view subKey, std::string_view name,
                    std::string& out) const;
    // out = 0 first; reads at most 4 bytes, least significant first. False
    // (and out = 0) when missing or longer than 4 bytes.
    bool ReadDword(RegistryRoot root, std::string_view subKey, std::string_view name,
                   uint32_t& out) const;
    // On success only, replaces out's content with the stored bytes.
    bool ReadBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                    std::vector<uint8_t>& out) const;
    // False unless the stored value has exactly buffer.size() bytes.
    bool ReadFixedBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                         std::span<uint8_t> buffer) const;

    // Writers create missing keys. A string is stored with its terminator.
    bool WriteString(RegistryRoot root, std::string_view subKey, std::string_view name,
                     std::string_view text) const;
    bool WriteDword(RegistryRoot root, std::string_view subKey, std::string_view name,
                    uint32_t value) const;
    bool WriteBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                     std::span<const uint8_t> bytes) const;
    bool WriteFixedBinary(RegistryRoot root, std::string_view subKey, std::string_view name,
                          const void* buffer, size_t size) const;
};

}  // namespace vantrel
