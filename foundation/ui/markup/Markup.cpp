#include "foundation/ui/markup/Markup.h"

namespace vantrel {

void StripMarkup(std::string_view markup, std::string& plain) {
    const size_t n = markup.size();
    size_t i = 0;
    while (i < n) {
        const char c = markup[i];
        if (c != '<') {
            plain += c;
            ++i;
            continue;
        }
        const char next = i + 1 < n ? markup[i + 1] : '\0';
        if (next == '<') {
            plain += '<';
            i += 2;
        } else if (next == '/') {
            i += 4;  // "</B>", "</C>"
        } else if (next == 'C') {
            // "<C>name</C>": up to the next "/", then the rest of the closing
            // tag; without one the rest of the text goes.
            const size_t slash = markup.find('/', i + 2);
            i = slash == std::string_view::npos ? n : slash + 3;
        } else if (next == 'B') {
            i += 3;
        } else {
            ++i;
        }
    }
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '<') {
            out += '<';
        }
    }
    return out;
}

}  // namespace vantrel
