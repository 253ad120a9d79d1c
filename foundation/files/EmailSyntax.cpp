/*
 * Checks the plain shape of an email address, giving 0 when it has no refused character, some text
 * before a single '@' and a dot somewhere after it, and E_APP_BAD_ADDRESS otherwise.
 */
#include "foundation/files/EmailSyntax.h"

namespace vantrel {
namespace {

bool IsRefused(unsigned char c) {
    if (c < 0x20 || c == 0x7F) {
        return true;  // controls, CR and LF among them
    }
    switch (c) {
        case ' ':
        case '<':
        case '>':
        case ',':
        case ';':
        case '"':
            return true;
        default:
            return false;
    }
}

}  // namespace

Result CheckEmailSyntax(std::string_view address) {
    for (char c : address) {
        if (IsRefused(static_cast<unsigned char>(c))) {
            return E_APP_BAD_ADDRESS;
        }
    }
    // An empty address passes the loop above and is refused here, as is one that starts with '@'.
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0) {
        return E_APP_BAD_ADDRESS;
    }
    const std::string_view domain = address.substr(at + 1);
    if (domain.find('@') != std::string_view::npos) {
        return E_APP_BAD_ADDRESS;
    }
    if (domain.find('.') == std::string_view::npos) {
        return E_APP_BAD_ADDRESS;
    }
    return 0;
}

}  // namespace vantrel
