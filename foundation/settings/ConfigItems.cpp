/*
 * Maps an item number to a registry name and root through a constant table indexed by that number.
 * LookupConfigItem does the range check and hands out a copy of the row, whose name is a view of
 * constant text and so stays valid for the life of the program.
 */
#include "foundation/settings/ConfigItems.h"

#include <array>

namespace vantrel {
namespace {

using platform::RegistryRoot;
constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;

// This is a whole key path, not a value name under kProductKey.
constexpr std::string_view kAppPaths =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrel.exe";

// The position of a row is its item number, so the order must match the ConfigItem enum and a new
// row belongs at the end. Too many rows fail to compile, but a missing one only leaves an empty
// entry at the end and shifts those after the gap.
constexpr std::array<ConfigItemInfo, kConfigItemCount> kItems = {{
    {"DefaultPath", HKLM},               // 0
    {"DraftFilePath", HKLM},             // 1
    {"KeyfilePath", HKCU},               // 2
    {"SMTPHost", HKLM},                  // 3
    {"RandomNumber", HKCU},              // 4
    {"FileOpenDirectory", HKCU},         // 5
    {"ReadFile", HKLM},                  // 6
    {"HelpCompose", HKCU},               // 7
    {"HelpRead", HKCU},                  // 8
    {"HelpAddress", HKCU},               // 9
    {"HelpDrafts", HKCU},                // 10
    {"HelpIndex", HKCU},                 // 11
    {"QelSigColData", HKCU},             // 12
    {"QelSigPosData", HKCU},             // 13
    {kAppPaths, HKLM},                   // 14
    {kProductKey, HKCU},                 // 15
    {"VantrelPosData", HKCU},            // 16
    {kProductKey, HKCU},                 // 17
    {"HelpSignatureIndex", HKCU},        // 18
    {"VantrelAutoAddAddress", HKCU},     // 19
    {"VantrelAttachEmailID", HKCU},      // 20
    {"VantrelCCSelf", HKCU},             // 21
    {"ImportSignatureDirectory", HKCU},  // 22
    {"ExportSignatureDirectory", HKCU},  // 23
    {kProductKey, HKCU},                 // 24
    {"ComposeFromAddress", HKCU},        // 25
    {kAppPaths, HKLM},                   // 26
    {"ImportFile", HKLM},                // 27
    {"AttachFilesDirectory", HKCU},      // 28
    {"HttpRemailerRecipient", HKLM},     // 29
    {"KeywardAddress", HKLM},            // 30
    {"SafeHandoff", HKCU},               // 31
    {"SafeHandoffMenu", HKCU},           // 32
    {"SpellCheckActive", HKCU},          // 33
    {"ComposeLookupPos", HKCU},          // 34
}};

}  // namespace

ConfigItemInfo LookupConfigItem(int item) {
    // Both ends are tested before the cast, since -1 would turn into a huge index. The last valid
    // number is 34.
    if (item < 0 || item >= kConfigItemCount) {
        return {std::string_view(), HKLM};
    }
    return kItems[static_cast<size_t>(item)];
}

}  // namespace vantrel
