#include <gtest/gtest.h>

#include "foundation/files/EmailSyntax.h"

namespace vantrel {
namespace {

struct EmailCase {
    const char* address;
    bool valid;
};

void PrintTo(const EmailCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.address));
}

class EmailSyntax : public testing::TestWithParam<EmailCase> {};

TEST_P(EmailSyntax, ChecksTheAddress) {
    const EmailCase& c = GetParam();
    EXPECT_EQ(CheckEmailSyntax(c.address), c.valid ? 0 : E_APP_BAD_ADDRESS) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmailSyntax,
    testing::Values(EmailCase{"ann@example.com", true},
                    EmailCase{"a@.", true},  // a dot right after the "@" counts
                    EmailCase{"ann.lee@mail.example.org", true},
                    EmailCase{"ann@example.", true},       // nothing after the dot is checked
                    EmailCase{"@example.com", false},      // "@" first
                    EmailCase{"ann@localhost", false},     // no dot after the "@"
                    EmailCase{"ann@ex@ample.com", false},  // a second "@"
                    EmailCase{"ann.lee@example", false},   // the only dot is before the "@"
                    EmailCase{"annexample.com", false},    // no "@"
                    EmailCase{"", false},
                    // Characters that would break out of an SMTP command or a header.
                    EmailCase{"ann @example.com", false},
                    EmailCase{"ann@example.com\r\nRCPT TO:<x@y.z>", false},
                    EmailCase{"ann@example.com\n", false}, EmailCase{"ann\t@example.com", false},
                    EmailCase{"<ann@example.com>", false},
                    EmailCase{"ann@example.com,bob@example.com", false},
                    EmailCase{"ann@example.com;bob@example.com", false},
                    EmailCase{"\"ann\"@example.com", false},
                    EmailCase{"ann\x7f@example.com", false}));

TEST(EmailSyntaxNul, AnEmbeddedNulIsRefused) {
    const std::string address("ann\0x@example.com", 17);
    EXPECT_EQ(CheckEmailSyntax(address), E_APP_BAD_ADDRESS);
}

}  // namespace
}  // namespace vantrel
