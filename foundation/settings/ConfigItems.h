// The numbered settings items of the program.
#pragma once

#include <string_view>

#include "platform/Registry.h"

namespace vantrel {

// Every item lives under this key of its root.
inline constexpr std::string_view kProductKey = "SOFTWARE\\Orvek\\Vantrel\\1.0\\Configuration";

enum ConfigItem : int {
    kConfigDefaultPath = 0,
    kConfigDraftFilePath = 1,
    kConfigKeyfilePath = 2,
    kConfigSmtpHost = 3,
    kConfigRandomNumber = 4,
    kConfigFileOpenDirectory = 5,
    kConfigReadFile = 6,
    kConfigHelpCompose = 7,
    kConfigHelpRead = 8,
    kConfigHelpAddress = 9,
    kConfigHelpDrafts = 10,
    kConfigHelpIndex = 11,
    kConfigQelSigColData = 12,
    kConfigQelSigPosData = 13,
    kConfigAppPaths = 14,
    kConfigListControlsBase = 15,
    kConfigVantrelPosData = 16,
    kConfigProductKeyUnused = 17,
    kConfigHelpSignatureIndex = 18,
    kConfigAutoAddAddress = 19,
    kConfigAttachEmailId = 20,
    kConfigCcSelf = 21,
    kConfigImportSignatureDirectory = 22,
    kConfigExportSignatureDirectory = 23,
    kConfigResizeDialogBase = 24,
    kConfigComposeFromAddress = 25,
    kConfigAppPathsAgain = 26,
    kConfigImportFile = 27,
    kConfigAttachFilesDirectory = 28,
    kConfigHttpRemailerRecipient = 29,
    kConfigKeywardAddress = 30,
    kConfigSafeHandoff = 31,
    kConfigSafeHandoffMenu = 32,
    kConfigSpellCheckActive = 33,
    kConfigComposeLookupPos = 34,
};

inline constexpr int kConfigItemCount = 35;

struct ConfigItemInfo {
    std::string_view valueName;  // empty for numbers beyond the table
    platform::RegistryRoot root;
};

// The value name and root of an item. Items 15, 17 and 24 name the product
// key itself; numbers beyond the table have no name and the machine root.
ConfigItemInfo LookupConfigItem(int item);

}  // namespace vantrel
