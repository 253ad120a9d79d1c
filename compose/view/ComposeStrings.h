// The compose view's strings (resources/strings.txt).
#pragma once

#include <cstdint>

#include "foundation/StringIds.h"

namespace vantrel {

inline constexpr uint32_t kStrAttachListTitle = 5012;
inline constexpr uint32_t kStrAttachListFilter = 5210;
inline constexpr uint32_t kStrNotAllFilesFound = 4852;
inline constexpr uint32_t kStrNotAllFilesFoundCaption = 4853;
inline constexpr uint32_t kStrFileNotFound = 4854;

}  // namespace vantrel
