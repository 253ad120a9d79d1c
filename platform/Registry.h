// The settings registry: hives of keys and typed values, kept in SQLite.
//
// Each hive is one database file under $XDG_CONFIG_HOME/vantrel/ ("hklm.db",
// "hkcu.db", "hkcr.db"). Key paths use "\" as the separator and are compared
// without regard to case, as are value names. A missing value and an empty one
// are different things. Every write is one transaction; WAL and a busy timeout
// make writes from several processes safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::platform {

enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot };

// The registry value types we store; the numbers are the usual ones.
enum class RegistryType : uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<uint8_t> data;  // REG_SZ data includes its terminating NUL
};

enum class RegistryStatus {
    Ok,
    KeyMissing,
    ValueMissing,
    Failed,  // the hive could not be opened, read or written
};

// Where a hive lives; the folder is created (0700) on first use.
std::filesystem::path HivePath(RegistryRoot root);

// Normalises a key path: "/" and "\" both separate, empty components and
// leading or trailing separators are dropped.
std::string NormaliseKeyPath(std::string_view path);

RegistryStatus RegQueryValue(RegistryRoot root, std::string_view key, std::string_view name,
                             RegistryValue& out);
// Creates the key and its parents when missing.
RegistryStatus RegSetValue(RegistryRoot root, std::string_view key, std::string_view name,
                           RegistryType type, std::span<const uint8_t> data);
RegistryStatus RegCreateKey(RegistryRoot root, std::string_view key);
bool RegKeyExists(RegistryRoot root, std::string_view key);
RegistryStatus RegDeleteValue(RegistryRoot root, std::string_view key, std::string_view name);
// Deletes the key with all its sub-keys and values.
RegistryStatus RegDeleteKeyTree(RegistryRoot root, std::string_view key);
// Names of the values of a key, in the order they were first written.
RegistryStatus RegEnumValueNames(RegistryRoot root, std::string_view key,
                                 std::vector<std::string>& names);

// Convenience for REG_SZ data: the text followed by one NUL.
std::vector<uint8_t> RegStringData(std::string_view text);

}  // namespace vantrel::platform
