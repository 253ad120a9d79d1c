// The theme font a layout helper measures with, by index of the theme's font
// table.
#pragma once

#include <QFont>

namespace vantrel {

QFont LayoutFont(int fontIndex);

}  // namespace vantrel
