// The server names the SMTP setup keeps, and the ones it refuses.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/rules/SmtpServerName.h"

using namespace vantrel;

// Several rows sit on either side of a limit: a label of 63 characters passes and one of 64 fails,
// and a hyphen may stand inside a label but not at its start or end. A good name followed by a
// port or a line break is refused whole, not shortened.
TEST(SmtpServerName, HostNamesAndAddressesAreAcceptedAndTheRestRefused) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"mail.example.org", true},
        {"localhost", true},
        {"smtp-2.Example.COM", true},
        {"127.0.0.1", true},
        {"::1", true},
        {"mail example org", false},
        {"", false},
        {"mail..example.org", false},
        {".example.org", false},
        {"mail.example.org.", false},
        {"-mail.example.org", false},
        {"mail-.example.org", false},
        {"mail_1.example.org", false},
        {"mail.example.org:25", false},
        {"mail.example.org\r\nRCPT TO:<x@y>", false},
        {std::string(64, 'a') + ".org", false},
        {std::string(63, 'a') + ".org", true},
        {std::string(300, 'a'), false},
    };
    for (const auto& c : cases) {
        // The name is added to the message because all rows share this one line.
        EXPECT_EQ(IsSmtpServerName(c.name), c.accepted) << '"' << c.name << '"';
    }
}
