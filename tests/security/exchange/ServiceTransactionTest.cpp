// The exchange base and the four exchanges against canned replies: the
// reply checks that need no server.
#include <gtest/gtest.h>

#include <regex>

#include "foundation/settings/Deployment.h"
#include "security/crypto/Md5.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/TransportKey.h"
#include "security/messages/ServerErrorMessage.h"
#include "services/Deployment.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tools/minter/TrustMinter.h"

namespace vantrel {
namespace {

// The reply text of a message as a service sends it.
std::string ReplyOf(CMessageElement& message) {
    // The message is built, written and then encoded with the transport key text, so the setting
    // must be in place before this is called.
    std::vector<uint8_t> plain;
    EXPECT_EQ(message.BuildChildren(), S_OK);
    EXPECT_EQ(WriteElement(message, plain), S_OK);
    std::string text;
    EXPECT_EQ(EncodeTransportBody(plain, text), S_OK);
    return text;
}

class CannedReplies : public testing::Test {
protected:
    void SetUp() override {
        // ReplyOf encodes with this key text and the exchange decodes with it, both in this
        // process.
        ASSERT_TRUE(WriteDeploymentString(kTransportKeyTextSetting, "canned"));
    }

    // May be called again within a test, as the loop over refused links does; each call starts
    // with a new poster and an empty log.
    void Answer(std::string reply) {
        canned = std::move(reply);
        // Assignment alone would build the new poster before destroying the old one. The reset
        // makes the old one end first.
        poster.reset();
        poster = std::make_unique<test::UseLoopbackPoster>(
            [this](test::LoopbackPoster& p) { p.cannedReply = canned; });
    }

    // A member and not a local, because the function given to the poster reads it through `this`.
    std::string canned;
    std::unique_ptr<test::UseLoopbackPoster> poster;
};

TEST_F(CannedReplies, ErrorPageTitleIsTheErrorText) {
    // Blank lines and then a web page instead of a message. The title is kept as the error text,
    // and the body "later" is not.
    Answer("\r\n\r\n<HTML><HEAD><TITLE>Service down</TITLE></HEAD><body>later</body></HTML>");
    CDownloadSiteTransaction download;
    EXPECT_EQ(download.Execute(), E_HTTP_BAD_REPLY);
    EXPECT_EQ(download.GetPageErrorText(), "Service down");
}

TEST_F(CannedReplies, BlankLinesBeforeTheReplyAreSkipped) {
    CDownloadSiteResponse response;
    response.site = "https://download.example.org/vantrel";
    // Mixes both kinds of line end, so skipping must cope with a bare \n as well as \r\n.
    Answer("\r\n\n\r\n" + ReplyOf(response));
    CDownloadSiteTransaction download;
    ASSERT_EQ(download.Execute(), S_OK);
    std::string site;
    ASSERT_TRUE(download.GetDownloadSite(&site));
    EXPECT_EQ(site, "https://download.example.org/vantrel");
}

TEST_F(CannedReplies, ServerErrorKeepsItsText) {
    CServerErrorMessage error;
    error.SetError(7, "Key not registered");
    Answer(ReplyOf(error));
    CDownloadSiteTransaction download;
    // A well-formed error message has its own result code, apart from the one for a page that is
    // no message.
    EXPECT_EQ(download.Execute(), E_SERVICE_ERROR_REPLY);
    std::string text = "unchanged";
    download.GetErrorText(&text);
    // The number follows the text in brackets, padded to four places.
    EXPECT_EQ(text, "Key not registered (   7)");
}

TEST_F(CannedReplies, TextsOutsideTheAuthorisationAreBounded) {
    CServerErrorMessage error;
    // The escape character would start a clear-screen sequence on a terminal. The 12 characters up
    // to the line end and 1000 letters make 1012, more than the bound.
    error.SetError(1, "line\x1b[2Jone\n" + std::string(1000, 'x'));
    Answer(ReplyOf(error));
    CDownloadSiteTransaction download;
    EXPECT_EQ(download.Execute(), E_SERVICE_ERROR_REPLY);
    std::string text;
    download.GetErrorText(&text);
    EXPECT_EQ(text.size(), kMaxErrorPageText);
    // The escape has become a blank, which leaves "[2J" as plain text, and the line end is kept.
    EXPECT_EQ(text.rfind("line [2Jone\n", 0), 0u);

    // Cut at a character boundary: "é" is two bytes.
    EXPECT_EQ(BoundedReplyText("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(BoundedReplyText("tab\there\r\n", 64), "tab\there\r\n");
}

TEST_F(CannedReplies, OnlyPlainWebLinksReachTheOpener) {
    // Other schemes, a blank in the host, no host, an empty host, a bare path, an empty text and a
    // control character: one for each way a link can fail to be a plain web link.
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "http://a b.example",
                             "http://",
                             "http:///etc",
                             "/usr/bin/xterm",
                             "",
                             "http://example.org/\x01",
                             "mailto:x@example.org"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        CDownloadSiteResponse response;
        response.site = text;
        Answer(ReplyOf(response));
        CDownloadSiteTransaction download;
        // The exchange itself succeeds with such a link. It is held back by GetDownloadSite, which
        // returns false and leaves the caller's text alone.
        ASSERT_EQ(download.Execute(), S_OK);
        std::string site = "unchanged";
        EXPECT_FALSE(download.GetDownloadSite(&site));
        EXPECT_EQ(site, "unchanged");
    }
    EXPECT_FALSE(IsPlainWebLink("http://example.org/" + std::string(kMaxDownloadSiteText, 'a')));
}

TEST_F(CannedReplies, ReplyOverTheCapIsRefused) {
    CDownloadSiteResponse response;
    response.site = "http://example.org/" + std::string(22000, 'a');
    const std::string reply = ReplyOf(response);
    // Makes sure that the encoded reply really exceeds the cap. If the cap were raised above it,
    // this line would fail instead of the test losing its point.
    ASSERT_GT(reply.size(), kServiceReplyCap);
    Answer(reply);
    CDownloadSiteTransaction download;
    EXPECT_NE(download.Execute(), S_OK);
    std::string site;
    EXPECT_FALSE(download.GetDownloadSite(&site));
}

TEST_F(CannedReplies, ReplyOfAnotherTypeIsNotTheAnswer) {
    CSignatureStatusResponse other;
    other.status = 1;
    Answer(ReplyOf(other));
    CDownloadSiteTransaction download;
    // The reply decodes as a message but is of another type, which gives a different code from a
    // reply that cannot be read.
    EXPECT_EQ(download.Execute(), E_ELEMENT_STATE);
}

TEST_F(CannedReplies, SealedModeWithoutAServiceKeySendsNothing) {
    Answer("unused");
    CCertifiedReceiptTransaction receipt;
    const uint8_t blob[4] = {1, 2, 3, 4};
    // The null key is accepted at this point; its absence is reported when the request is
    // executed.
    ASSERT_EQ(receipt.SetRequest(CBigNumber192(), blob, 4, CBigNumber128(), blob, 4, nullptr),
              S_OK);
    EXPECT_EQ(receipt.Execute(), E_NO_KEY);
    // The request must not leave unsealed, so nothing at all may have been posted.
    EXPECT_TRUE(poster->Log().empty());
}

TEST_F(CannedReplies, ReleasedKeyEqualToTheMaskIsZero) {
    CBigNumber192 mask;
    mask.Randomize();
    CCertifiedReceiptResponse response;
    response.status = 0;
    // The released number equals the mask given to SetRequest, so taking the mask off leaves zero.
    response.released = mask;
    Answer(ReplyOf(response));
    uint8_t zero[24] = {};
    uint8_t digest[16];
    // SetRequest is given the digest of the expected key, here 24 bytes, the width of a
    // CBigNumber192.
    DigestBuffer(zero, sizeof zero, digest);
    CBigNumber128 keyDigest;
    keyDigest.FromBytes(digest);
    services::CServiceState state;
    ASSERT_TRUE(state.Open(test::Services().StateFolder()));
    services::ServiceDeployment deployment;
    ASSERT_EQ(services::LoadDeployment(state, deployment), S_OK);
    // Taken from the services' own deployment, because Execute needs a service key to seal the
    // request with.
    const CPublicKeyInfo serviceKey = deployment.certifiedMailKey.PublicKey();
    CCertifiedReceiptTransaction receipt;
    const uint8_t blob[1] = {0};
    receipt.SetRequest(mask, blob, 1, keyDigest, blob, 1, &serviceKey);
    ASSERT_EQ(receipt.Execute(), S_OK);
    CBigNumber192 key;
    // Starts from 5, so that the zero below must have been written by GetReleasedKey.
    key.SetUint32(5);
    EXPECT_EQ(receipt.GetReleasedKey(key), S_OK);
    EXPECT_TRUE(key.IsZero());
}

TEST_F(CannedReplies, AuthorisationNamingAnUnaskedAddressIsRefused) {
    services::CServiceState state;
    ASSERT_TRUE(state.Open(test::Services().StateFolder()));
    services::ServiceDeployment deployment;
    ASSERT_EQ(services::LoadDeployment(state, deployment), S_OK);
    // The terms are minted with the deployment's server key and name the sender the look-up uses,
    // so that the second recipient is what is wrong with the reply.
    minter::AuthorizationTerms terms;
    terms.time = static_cast<uint32_t>(std::time(nullptr));
    terms.senderAddress = "sender@example.org";
    terms.senderKey = deployment.certifiedMailKey.PublicKey();
    terms.certificate = deployment.certificate;
    terms.recipients.push_back({"asked@example.org", {}, 17, std::nullopt});
    terms.recipients.push_back({"unasked@example.org", {}, 17, std::nullopt});
    minter::MintedAuthorization minted;
    ASSERT_EQ(minter::MintSendAuthorization(deployment.serverKey, terms, minted), S_OK);
    CKeyLookupResponse response;
    ASSERT_EQ(response.SetAuthorization(minted.element, minted.signature), S_OK);
    Answer(ReplyOf(response));

    CKeyLookupTransaction lookup;
    lookup.SetAddresses({"asked@example.org"});
    lookup.SetMessageInfo("sender@example.org", CBigNumber128(), CBigNumber128(), "", 0, 0);
    lookup.SetOptions(kLookupOptionLookupOnly);
    // Two recipients came back for one address asked.
    EXPECT_EQ(lookup.Execute(), E_TOO_MANY_KEYS);
}

TEST(KeyLookupTransaction, OptionWordFollowsTheDeliveryFlags) {
    // Each flag brings its own options and a combination joins them: 0x12 is 0x02 and 0x10, and
    // 0x32 | 0x12 is 0x32. 0x17 adds 0x01 and 0x04 to these and gives 0x37. 0x100 brings none.
    const struct {
        uint32_t flags;
        uint16_t options;
    } rows[] = {{0, 0},       {0x01, 0x01}, {0x02, 0x32}, {0x10, 0x12},
                {0x04, 0x04}, {0x12, 0x32}, {0x17, 0x37}, {0x100, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(LookupOptionsFromDeliveryFlags(row.flags), row.options) << row.flags;
    }
}

TEST_F(CannedReplies, UnknownModeSendsNothingAndSaysSo) {
    Answer("unused");
    // Deriving from a real exchange gives access to m_mode, so that a value no exchange uses can
    // be set.
    struct Odd : CDownloadSiteTransaction {
        Odd() { m_mode = 7; }
    } odd;
    EXPECT_EQ(odd.Execute(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(poster->Log().empty());
}

TEST(KeyLookupTransaction, KeepsTheFirstFiftyAddresses) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 60; ++i) {
        addresses.push_back("user" + std::to_string(i) + "@example.org");
    }
    CKeyLookupTransaction lookup;
    // The return value is the number of addresses kept, so a caller can tell that 10 of the 60
    // were left out.
    EXPECT_EQ(lookup.SetAddresses(addresses), 50u);
}

TEST(ServiceTransaction, HeadersNameTheMessageAndTheTimeOfDay) {
    const auto headers = CServiceTransaction::RequestHeaders(100, 1);
    ASSERT_EQ(headers.size(), 3u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(headers[0], match, std::regex("qel-message-id: (\\d+)")));
    const long id = std::stol(match[1]);
    // The id is the first argument plus a multiple of 24917: 49934 passes, as 49934 - 100 is 2 *
    // 24917.
    EXPECT_EQ((id - 100) % 24917, 0);
    // The multiplier is at most 32767, so the largest id is 816455439, which fits a 32-bit long.
    EXPECT_LE((id - 100) / 24917, 0x7FFF);
    EXPECT_EQ(headers[1], "qel-version: 1");
    // Six digits for hours, minutes and seconds. The seconds may begin with 6, so that a leap
    // second such as 235960 passes.
    EXPECT_TRUE(
        std::regex_match(headers[2], std::regex("qel-transaction-id: [0-2]\\d[0-5]\\d[0-6]\\d")));
}

}  // namespace
}  // namespace vantrel
