/*
 * Accepts a name that parses as a numeric address, and otherwise walks its dot-separated labels
 * and refuses at the first one that breaks a rule. The name is only parsed, never resolved.
 */
#include "app/shell/rules/SmtpServerName.h"

#include <arpa/inet.h>

#include <string>

namespace vantrel {

namespace {

constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

bool IsLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsNumericAddress(std::string_view name) {
    // A string_view need not end in a NUL, which inet_pton requires.
    const std::string text(name);
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

}  // namespace

bool IsSmtpServerName(std::string_view name) {
    if (name.empty() || name.size() > kMaxHostName) {
        return false;
    }
    // Tested before the labels because the colons of an IPv6 address would fail there.
    if (IsNumericAddress(name)) {
        return true;
    }
    size_t start = 0;
    // With <=, a trailing dot yields a last empty label: "mail." has size 5, start reaches 5, and
    // the name is refused.
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view label = name.substr(start, end - start);
        if (label.empty() || label.size() > kMaxLabel || label.front() == '-' ||
            label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!IsLabelCharacter(c)) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

}  // namespace vantrel
