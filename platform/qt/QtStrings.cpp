/*
 * Converts string-table texts from UTF-8 to QString, passing format arguments through UTF-8 on the
 * way.
 */
#include "platform/qt/QtStrings.h"

#include <string>
#include <vector>

#include "platform/strings/StringTable.h"

namespace vantrel {

QString LoadQString(uint32_t id) {
    const std::string_view text = LoadStringText(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FormatQString(uint32_t id, std::initializer_list<QString> args) {
    std::vector<std::string> utf8;
    utf8.reserve(args.size());
    for (const QString& arg : args) {
        utf8.push_back(arg.toStdString());
    }
    // The views point into `utf8`, which must stay alive and unchanged until FormatText returns.
    const std::vector<std::string_view> views(utf8.begin(), utf8.end());
    return QString::fromStdString(FormatText(LoadStringText(id), views));
}

}  // namespace vantrel
