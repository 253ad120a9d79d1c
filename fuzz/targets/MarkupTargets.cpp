// The markup of labels and message boxes, which carries server texts.
#include <string>
#include <string_view>

#include "foundation/ui/markup/rules/Markup.h"
#include "fuzz/FuzzTargets.h"

namespace vantrel::fuzz {
namespace {

// Any text strips without fault, and an escaped text strips back to itself.
void RunMarkup(std::span<const uint8_t> data) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    std::string plain;
    StripMarkup(text, plain);
    std::string back;
    StripMarkup(EscapeMarkup(text), back);
    if (back != text) {
        Broken("an escaped text does not strip back to itself");
    }
}

std::vector<Bytes> MarkupSeeds() {
    std::vector<Bytes> seeds;
    for (const std::string& text :
         {std::string("plain text"), std::string("<B>bold</B> and <C>QC_ORANGE</C>orange</C>"),
          std::string("tab\tand\nline <<literal"), EscapeMarkup("a < b <B> c"),
          std::string("<C>QC_ERROR_TITLE</C>Error</C>: <B>") + EscapeMarkup("<server>") + "</B>"}) {
        seeds.emplace_back(text.begin(), text.end());
    }
    return seeds;
}

}  // namespace

void AddMarkupTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"markup", RunMarkup, MarkupSeeds});
}

}  // namespace vantrel::fuzz
