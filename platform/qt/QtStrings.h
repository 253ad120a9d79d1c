// String-table texts as QString, for the widgets.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace vantrel {

// String `id` of the program's table; empty when there is none.
QString LoadQString(uint32_t id);

// String `id` with its conversions filled by `args`, as FormatText does.
QString FormatQString(uint32_t id, std::initializer_list<QString> args);

}  // namespace vantrel
