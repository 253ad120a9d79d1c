/*
 * Builds a recipient text one name at a time, with RecipientNameOf choosing the name and
 * AppendRecipientName joining it on. Only trailing blanks are cut; leading ones stay.
 */
#include "addressbook/rules/LookupAppend.h"

#include "app/model/AddressEntry.h"

namespace vantrel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

void AppendRecipientName(std::string& text, std::string_view name) {
    text.resize(TrimRight(text).size());  // a text of blanks only counts as empty
    if (!text.empty()) {
        // "Ann" and "Ann; " both become "Ann; Bob" when "Bob" is added: the separator is
        // completed, not doubled.
        if (text.back() != ';') {
            text += ';';
        }
        text += ' ';
    }
    text += TrimRight(name);
}

std::string RecipientNameOf(const CAddressEntry& entry) {
    std::string name(TrimRight(entry.GetDisplayNickname()));
    if (name.empty()) {
        name = entry.GetEmail();
    }
    return name;
}

}  // namespace vantrel
