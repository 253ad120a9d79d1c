/*
 * Converts both ways between markup and plain text: stripping runs the shared scanner into a sink
 * that keeps just the characters, and escaping writes "<" twice, which the scanner reads back as
 * one.
 */
#include "foundation/ui/markup/rules/Markup.h"

#include "foundation/ui/markup/rules/MarkupParser.h"

namespace vantrel {

namespace {

// Keeps the characters and drops the tags, as the drawing does.
class PlainText : public IMarkupSink {
public:
    explicit PlainText(std::string& out) : m_out(out) {}
    void Text(char c) override { m_out += c; }
    void BoldOn() override {}
    void CloseTag() override {}
    void Colour(std::string_view) override {}

private:
    std::string& m_out;
};

}  // namespace

void StripMarkup(std::string_view markup, std::string& plain) {
    PlainText sink(plain);
    ScanMarkup(markup, sink);
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '<') {
            // "a<b" becomes "a<<b".
            out += '<';
        }
    }
    return out;
}

}  // namespace vantrel
