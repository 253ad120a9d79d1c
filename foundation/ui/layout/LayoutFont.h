// The theme font a layout helper measures with, by index of the theme's font
// table (the same fonts when the theme is not loaded).
#pragma once

#include <QFont>

namespace vantrel {

QFont LayoutFont(int fontIndex);

}  // namespace vantrel
