// The pick-up's readers of outside input: the mail's attachment, the names
// and texts that go into its pages and files, and provisioning a state that
// was made before the mailbox existed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/Deployment.h"
#include "services/Handoff.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::services {
namespace {

namespace fs = std::filesystem;

// Builds a two-part mail: a plain cover text, then a part with the given headers and body. `part`
// comes without a final line break, because the blank line that ends the headers is added here.
std::string Mail(std::string_view part, std::string_view body) {
    return "From: a@example.org\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
           "\r\n--b1\r\nContent-Type: text/plain\r\n\r\ncover\r\n--b1\r\n" +
           std::string(part) + "\r\n\r\n" + std::string(body) + "\r\n--b1--\r\n";
}

constexpr char kAttachment[] =
    "Content-Type: application/x-VantrelMessage; name=\"x.qel\"\r\n"
    "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"x.qel\"";

// `bytes` is compared only when `found` is true.
struct MailRow {
    const char* name;
    std::string mail;
    bool found;
    std::string bytes;
};

class MailAttachment : public testing::TestWithParam<MailRow> {};

TEST_P(MailAttachment, IsDecodedOrRefused) {
    const fs::path out = test::TestRoot() / "attachment";
    EXPECT_EQ(ExtractMailAttachment(GetParam().mail, out), GetParam().found);
    if (GetParam().found) {
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().bytes);
    } else {
        // A refusal must not leave a partly decoded file behind, even when the bad character comes
        // after good ones.
        EXPECT_FALSE(fs::exists(out));
    }
}

// The first two rows cover base64 split over lines and a short last group. The refused ones each
// break one rule: a character outside the alphabet, data after the padding, or a fifth character,
// whose 6 bits don't make a byte. A sound body in a part of another type is not taken, nor is one
// in a mail without a boundary. The last mail ends within the part's headers, so the reader must
// stop at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Mails, MailAttachment,
    testing::Values(
        MailRow{"LinesOfBase64", Mail(kAttachment, "aGVsbG8g\r\nd29ybGQ="), true, "hello world"},
        MailRow{"OnePadding", Mail(kAttachment, "YWI="), true, "ab"},
        MailRow{"NotBase64", Mail(kAttachment, "aGVs*G8="), false, ""},
        MailRow{"DataAfterPadding", Mail(kAttachment, "YQ==YWJj"), false, ""},
        MailRow{"ALoneCharacter", Mail(kAttachment, "YWJjZ"), false, ""},
        MailRow{"NoAttachment", Mail("Content-Type: text/plain", "aGVsbG8="), false, ""},
        MailRow{"NoBoundary", "From: a@example.org\r\n\r\naGVsbG8=\r\n", false, ""},
        MailRow{"CutOff",
                "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n\r\n--b1\r\n"
                "Content-Transfer-Encoding: base64",
                false, ""}),
    [](const testing::TestParamInfo<MailRow>& info) { return std::string(info.param.name); });

// Both slashes count as separators, whatever the platform. The cut comes before the cleaning:
// "text/html;.txt" first becomes "html;.txt" and then loses its semicolon. Leading dots go too, so
// ".." and "dir/" end up empty and get the fixed name "attachment".
TEST(PlainFileName, KeepsOnlyTheLastPartWithoutControlsOrQuotes) {
    EXPECT_EQ(PlainFileName("figures.xls"), "figures.xls");
    EXPECT_EQ(PlainFileName("../../etc/passwd"), "passwd");
    EXPECT_EQ(PlainFileName("C:\\Users\\ann\\notes.txt"), "notes.txt");
    EXPECT_EQ(PlainFileName("a\"b\r\n;c.txt"), "abc.txt");
    EXPECT_EQ(PlainFileName("text/html;.txt"), "html.txt");
    EXPECT_EQ(PlainFileName(".hidden"), "hidden");
    EXPECT_EQ(PlainFileName(".."), "attachment");
    EXPECT_EQ(PlainFileName("dir/"), "attachment");
}

// Both kinds of quote are escaped, so the text also fits inside an attribute value. The ampersands
// of the entities themselves are not escaped a second time.
TEST(EscapeHtml, EscapesEveryCharacterThatCouldOpenMarkup) {
    EXPECT_EQ(EscapeHtml("<script>a & \"b\" 'c'</script>"),
              "&lt;script&gt;a &amp; &quot;b&quot; &#39;c&#39;&lt;/script&gt;");
}

TEST(ProvisionHandoff, AStateMadeBeforeTheMailboxGetsItAndNothingElseChanges) {
    const fs::path folder = test::TestRoot() / "state";
    fs::create_directories(folder);
    CServiceState state;
    ASSERT_TRUE(state.Open(folder));
    ASSERT_EQ(ProvisionDeployment(state, 8517), S_OK);
    // As a deployment provisioned before the pick-up existed.
    ASSERT_TRUE(state.SetText("handoff.key", ""));
    ASSERT_TRUE(state.SetText("handoff.address", ""));
    // Copied after the first provisioning and before the second, to show that adding the mailbox
    // doesn't renew the other keys or the certificate.
    const std::string transport = state.GetText("transport.text");
    const std::string server = state.GetText("server.key");
    const auto certificate = state.GetSetting("server.certificate");
    ASSERT_EQ(ProvisionDeployment(state, 8517), S_OK);
    EXPECT_EQ(HandoffMailbox(state), kDefaultHandoffMailbox);
    EXPECT_FALSE(state.GetText("handoff.key").empty());
    EXPECT_EQ(state.GetText("transport.text"), transport);
    EXPECT_EQ(state.GetText("server.key"), server);
    EXPECT_EQ(state.GetSetting("server.certificate"), certificate);
    // Registered with status 1, so senders can seal for it.
    CBigNumber128 hash;
    ASSERT_EQ(ComputeAddressHash(kDefaultHandoffMailbox, &hash), S_OK);
    // The lookup goes by the hash of the address, so it finds the mailbox's key only if
    // provisioning also registered it.
    const auto keys = state.FindByAddressHash(hash);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front().status, 1);
    // Once there, provisioning again keeps the same key.
    const std::string key = state.GetText("handoff.key");
    ASSERT_EQ(ProvisionDeployment(state, 8517), S_OK);
    EXPECT_EQ(state.GetText("handoff.key"), key);
    // Loading must also succeed on the repaired state and give the same mailbox.
    ServiceDeployment deployment;
    ASSERT_EQ(LoadDeployment(state, deployment), S_OK);
    EXPECT_EQ(deployment.handoffMailbox, kDefaultHandoffMailbox);
}

}  // namespace
}  // namespace vantrel::services
