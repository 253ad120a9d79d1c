// What the SMTP setup accepts as a server name: a host name of letters,
// digits and hyphens in dot-separated labels (RFC 1123), or a numeric IPv4
// or IPv6 address. Spaces, empty labels, a leading or trailing hyphen and
// any other character are refused.
#pragma once

#include <string_view>

namespace vantrel {

bool IsSmtpServerName(std::string_view name);

}  // namespace vantrel
