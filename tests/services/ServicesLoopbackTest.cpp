// The service exchanges against the running services stand-in: every
// exchange right and wrong, over loopback.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <optional>
#include <tuple>

#include "foundation/settings/Deployment.h"
#include "platform/AsciiText.h"
#include "platform/XdgFolders.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/crypto/RandomPool.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/exchange/KeyLookupTransaction.h"
#include "security/exchange/ServiceWire.h"
#include "security/exchange/SmallTransactions.h"
#include "security/keystore/KeyIds.h"
#include "security/keystore/KeyStore.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/RevocationList.h"
#include "security/messages/TrustAnchors.h"
#include "services/ServiceState.h"
#include "tests/support/ForgedReplies.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ReceiptRequests.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/keygen/KeyGenerator.h"
#include "tools/minter/TrustMinter.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

constexpr char kPassPhrase[] = "correct horse battery";
// 365 days make 31536000 seconds; the longest span taken here, three years, is 94608000 and fits
// 32 bits.
constexpr uint32_t kYear = 365u * 86400u;

uint32_t Now() {
    return static_cast<uint32_t>(std::time(nullptr));
}

// A unique address per call, so that tests never meet in the shared state.
std::string FreshAddress(const std::string& name) {
    // The counter runs on through the whole process, so even a test repeated in one run gets new
    // addresses. Must be called inside a running test, since the test's name goes in: the name
    // "gone" may become gone.2.RetiredRecipientGivesNoKey before the at sign.
    static int counter = 0;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return name + "." + std::to_string(++counter) + "." + info->name() + "@example.org";
}

// Changes the ASCII letters alone, whatever the locale, and leaves digits, dots and the at sign as
// they are.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Gives the look-ups a digest without a real package. The same text gives the same digest, which
// is how "package" in one exchange can be matched with "package" in another.
CBigNumber128 Digest(std::string_view text) {
    CBigNumber128 out;
    (void)DigestString(text, out);
    return out;
}

// The tests share one running service and its state folder; fresh addresses keep them apart. A
// test makes identities, fills a transaction with Prepare or its setters, runs Execute, and then
// checks what the transaction accepts of the reply.
class ServicesLoopback : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
    }
    void TearDown() override { SetRevocationListPath(""); }

    // A key file for `address`, its key unlocked once (so signing takes the
    // cached key), registered with the services unless told not to.
    CPublicKeyInfo MakeIdentity(const std::string& address, bool registered = true,
                                uint32_t from = 0, uint32_t lifetime = 2 * kYear) {
        // With `registered` false the key file exists on the client's side while the services do
        // not know the key. The check is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        CPublicKeyInfo key;
        EXPECT_TRUE(
            test::Services().MakeIdentity(address, kPassPhrase, &key, registered, from, lifetime));
        return key;
    }

    // A look-up for a sending from `sender` to `recipients`.
    static void Prepare(CKeyLookupTransaction& lookup, const std::string& sender,
                        const std::vector<std::string>& recipients, uint16_t options = 0) {
        // The message details are fixed, so two look-ups prepared here differ by sender,
        // recipients and options alone. Nothing is sent until the caller runs Execute, which
        // leaves room for further setters, such as SetSenderKey.
        lookup.SetAddresses(recipients);
        lookup.SetMessageInfo(sender, Digest("package"), Digest("body"), "", 80, 0);
        lookup.SetMessageCounts(1, 1000, 2000);
        lookup.SetHeaderTexts("Public subject", "Private subject");
        lookup.SetOptions(options);
    }

    // Keeps a log of the exchanges. A second poster made in an inner scope takes over until that
    // scope ends, which lets a test change one exchange and then go on with an untouched one.
    test::UseLoopbackPoster poster;
};

TEST_F(ServicesLoopback, DownloadSiteIsTheServersPage) {
    CDownloadSiteTransaction download;
    ASSERT_EQ(download.Execute(), S_OK);
    std::string site;
    ASSERT_TRUE(download.GetDownloadSite(&site));
    EXPECT_EQ(site, test::Services().BaseUrl() + "/download");
}

TEST_F(ServicesLoopback, BothHttpStacksSpeakToTheServices) {
    const std::string sender = FreshAddress("sender");
    MakeIdentity(sender);
    for (HttpStack stack : {HttpStack::Socket, HttpStack::System}) {
        SCOPED_TRACE(stack == HttpStack::Socket ? "socket client" : "system stack");
        test::UseLoopbackPoster over(nullptr, stack);
        CDownloadSiteTransaction download;
        EXPECT_EQ(download.Execute(), S_OK);
        CKeyLookupTransaction lookup;
        Prepare(lookup, sender, {sender});
        ASSERT_EQ(lookup.Execute(), S_OK);
        EXPECT_TRUE(lookup.IsSenderApproved());
        EXPECT_NE(lookup.FindRecipientKey(sender)->key, nullptr);
    }
}

TEST_F(ServicesLoopback, SignedLookupBringsTheRegisteredKeysAndAnApprovedSender) {
    const std::string sender = FreshAddress("sender");
    const std::string ann = FreshAddress("ann");
    const std::string nobody = FreshAddress("nobody");
    MakeIdentity(sender);
    const CPublicKeyInfo annKey = MakeIdentity(ann);

    CKeyLookupTransaction lookup;
    // One registered recipient and one unknown one in the same request show that an unknown
    // address spoils neither the reply nor the other key.
    Prepare(lookup, sender, {ann, nobody});
    ASSERT_EQ(lookup.Execute(), S_OK);
    ASSERT_TRUE(lookup.IsResponseValid());
    EXPECT_TRUE(lookup.IsSenderApproved());

    auto found = lookup.FindRecipientKey(ann);
    ASSERT_NE(found->key, nullptr);
    EXPECT_EQ(found->key->keyId.Compare(annKey.keyId), 0);
    EXPECT_NE(found->approvalNumber, nullptr);
    EXPECT_EQ(found->status.Get(), 1);

    auto missing = lookup.FindRecipientKey(nobody);
    EXPECT_EQ(missing->key, nullptr);
    EXPECT_EQ(missing->approvalNumber, nullptr);
    // The request went out with the exchange's three headers, to /qel.
    ASSERT_EQ(poster.Log().size(), 1u);
    EXPECT_EQ(poster.Log()[0].url, test::Services().BaseUrl() + "/qel");
    ASSERT_EQ(poster.Log()[0].headers.size(), 3u);
    EXPECT_EQ(poster.Log()[0].headers[0].rfind("qel-message-id: ", 0), 0u);
    EXPECT_EQ(poster.Log()[0].headers[1], "qel-version: 1");
}

TEST_F(ServicesLoopback, RetiredRecipientGivesNoKey) {
    const std::string sender = FreshAddress("sender");
    const std::string gone = FreshAddress("gone");
    MakeIdentity(sender);
    MakeIdentity(gone);
    // The status moves from 1, as the look-up test above sees it, to 2. The key is then withheld
    // although the reply itself is valid.
    ASSERT_TRUE(test::Services().SetStatus(gone, 2));
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, {gone});
    ASSERT_EQ(lookup.Execute(), S_OK);
    ASSERT_TRUE(lookup.IsResponseValid());
    EXPECT_EQ(lookup.FindRecipientKey(gone)->key, nullptr);
}

// A look-up with this option needs no key file of the sender: it goes out with a zero signature
// and still brings ann's key in a valid reply. What it does not bring is an approved sender.
TEST_F(ServicesLoopback, LookupOnlyWithoutAKeyFileGoesUnsigned) {
    const std::string ann = FreshAddress("ann");
    MakeIdentity(ann);
    CKeyLookupTransaction lookup;
    Prepare(lookup, FreshAddress("stranger"), {ann}, kLookupOptionLookupOnly);
    ASSERT_EQ(lookup.Execute(), S_OK);
    EXPECT_TRUE(lookup.Request().signature.IsZero());
    ASSERT_TRUE(lookup.IsResponseValid());
    EXPECT_FALSE(lookup.IsSenderApproved());
    EXPECT_NE(lookup.FindRecipientKey(ann)->key, nullptr);
}

TEST_F(ServicesLoopback, UnsignedLookupGetsKeysButNamesNoSender) {
    // The reader has no key file of the sender: the key comes with the message.
    const std::string sender = FreshAddress("sender");
    const CPublicKeyInfo senderKey = MakeIdentity(sender);
    std::error_code ec;
    // KeyPathOfAddress gives the path without its extension, so that is added here. With the file
    // gone the client has no private key to sign with, and SetSenderKey below supplies the public
    // key.
    std::filesystem::remove(KeyPathOfAddress(sender) + ".qky", ec);
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, {sender}, kLookupOptionLookupOnly);
    lookup.SetSenderKey(senderKey);
    ASSERT_EQ(lookup.Execute(), S_OK);
    ASSERT_TRUE(lookup.Request().signature.IsZero());
    ASSERT_TRUE(lookup.IsResponseValid());
    // The sender's key record and status, as a recipient...
    const auto found = lookup.FindRecipientKey(sender);
    ASSERT_NE(found->key, nullptr);
    EXPECT_EQ(found->key->keyId.Compare(senderKey.keyId), 0);
    EXPECT_EQ(found->status.Get(), 1);
    // ...but an authorisation no one could take for one of the sender's
    // messages: it names no sender, with the status of no known key.
    const CSendAuthorizationElement& authorization = lookup.Response().GetAuthorization();
    EXPECT_FALSE(authorization.IsSender(sender.c_str()));
    EXPECT_TRUE(authorization.sender.keyId.IsZero());
    EXPECT_EQ(authorization.senderStatus.Get(), 17);
    // Even with the sender's real key at hand the authorisation is refused, as it names nobody
    // that the key could be compared with.
    EXPECT_FALSE(lookup.IsSenderAuthorized(&senderKey));
    EXPECT_FALSE(lookup.IsSenderApproved());
}

TEST_F(ServicesLoopback, ServerRefusesBadSenders) {
    struct Case {
        const char* name;
        bool registered;
        bool tamper;
        const char* text;
    };
    const Case cases[] = {
        {"unknown sender", false, false, "not registered"},
        {"changed after signing", true, true, "signature is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sender = FreshAddress("sender");
        MakeIdentity(sender, c.registered);
        // The poster is installed for both rows but edits nothing in the first, so there the
        // unregistered key is the sole reason for the refusal.
        test::UseLoopbackPoster tampering([&](test::LoopbackPoster& p) {
            if (!c.tamper)
                return;
            // The edit runs after the client has signed and encoded the request: the transport
            // layer is undone, one bit flipped and the layer put back, so the server reads a
            // proper body whose signature no longer fits. An ASSERT in the lambda ends the lambda
            // alone.
            p.editBody = [](std::string& body) {
                std::vector<uint8_t> plain;
                ASSERT_EQ(DecodeTransportBody(body, plain), S_OK);
                plain[plain.size() / 2] ^= 0x01;  // inside the signed part
                ASSERT_EQ(EncodeTransportBody(plain, body), S_OK);
            };
        });
        CKeyLookupTransaction lookup;
        Prepare(lookup, sender, {sender});
        EXPECT_EQ(lookup.Execute(), E_SERVICE_ERROR_REPLY);
        std::string text;
        lookup.GetErrorText(&text);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

TEST_F(ServicesLoopback, ExpiredSenderKeyIsRefusedOnBothSides) {
    // The client does not sign with an expired key at all...
    const std::string sender = FreshAddress("sender");
    CNoKeyPublisher publisher;
    std::string path;
    // Created three years ago for one year, so the key has been out of date for two years.
    ASSERT_EQ(CreateIdentity(sender, kPassPhrase, Now() - 3 * kYear, kYear, publisher, path), S_OK);
    CPrivateKeyInfo unlocked;
    CBigNumber128 unlockedId;
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, kPassPhrase, unlocked, unlockedId),
              E_KEY_EXPIRED);
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, {sender});
    EXPECT_EQ(lookup.Execute(), E_KEY_EXPIRED);
    EXPECT_TRUE(poster.Log().empty());

    // ...and the server refuses a request signed with one.
    CPrivateKeyInfo expired;
    // The second half builds its request by hand, because the client refuses to sign with an
    // expired key. The arguments here are the start and the end of the key's life: three years ago
    // to two years ago.
    ASSERT_EQ(GenerateKeyPair(Now() - 3 * kYear, Now() - 2 * kYear, &expired), S_OK);
    const std::string old = FreshAddress("old");
    services::CServiceState state;
    ASSERT_TRUE(state.Open(test::Services().StateFolder()));
    // Written straight into the state folder that the running server uses, with status 1, so that
    // the key is known and active and its expiry is what the server objects to.
    ASSERT_TRUE(state.RegisterKey(old, expired.PublicKey(), 1));
    CKeyLookupRequest request;
    CPublicKeyInfo key = expired.PublicKey();
    request.sender.keyId = key.keyId;
    (void)ComputeAddressHash(old, &request.sender.addressHash);
    (void)ComputeAddressTokenKeyHash(key, old, request.sender.addressKeyHash);
    std::vector<uint8_t> bytes;
    // The element is built and written twice. The first pass, with the signature not yet set,
    // gives the bytes to sign; the second puts the finished signature into the bytes to send.
    // Posting the first ones would send an unsigned request.
    ASSERT_EQ(request.BuildChildren(), S_OK);
    ASSERT_EQ(WriteElement(request, bytes), S_OK);
    const auto part = SignedRequestBytes(bytes);
    // The signing time lies 60 seconds before the key ran out, so the signature dates from within
    // the key's life; the server has to refuse because the key is expired by now.
    ASSERT_EQ(SignBlock(&expired, part.data(), static_cast<uint32_t>(part.size()),
                        Now() - 2 * kYear - 60, &request.signature),
              S_OK);
    ASSERT_EQ(request.BuildChildren(), S_OK);
    ASSERT_EQ(WriteElement(request, bytes), S_OK);
    std::string body;
    ASSERT_EQ(EncodeTransportBody(bytes, body), S_OK);
    test::LoopbackPoster raw;
    raw.SetUrl(test::Services().BaseUrl() + "/qel");
    std::string reply;
    ASSERT_EQ(raw.Post(body.data(), static_cast<int>(body.size()), reply, kServiceReplyCap), S_OK);
    CKeyLookupResponse response;
    std::vector<uint8_t> plain;
    ASSERT_EQ(DecodeTransportBody(reply, plain), S_OK);
    EXPECT_EQ(ReadElement(response, plain), E_SERVICE_ERROR_REPLY);
    std::string text;
    response.GetErrorText(&text);
    EXPECT_NE(text.find("expired"), std::string::npos) << text;
}

TEST_F(ServicesLoopback, UnreadableRequestIsAnsweredWithAServerError) {
    // The whole request body is replaced by four characters that hold no request. The server must
    // still answer in the exchange's own format, so that the client can read a text instead of
    // seeing a broken connection.
    test::UseLoopbackPoster garbage(
        [](test::LoopbackPoster& p) { p.editBody = [](std::string& body) { body = "AAAA"; }; });
    CDownloadSiteTransaction download;
    EXPECT_EQ(download.Execute(), E_SERVICE_ERROR_REPLY);
    std::string text;
    download.GetErrorText(&text);
    EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
}

TEST_F(ServicesLoopback, TrustFailuresMakeTheReplyInvalid) {
    const std::string sender = FreshAddress("sender");
    const std::string ann = FreshAddress("ann");
    MakeIdentity(sender);
    MakeIdentity(ann);
    const CBigNumber128 serverKeyId = ReadTrustAnchors().serviceKey.keyId;
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"refused certificate key id",
         [&] {
             std::vector<uint8_t> id(16);
             serverKeyId.WriteBytes(id.data());
             ASSERT_TRUE(WriteDeploymentBinary("RefusedCertificateKeyId", id));
         }},
        {"revoked server key",
         [&] {
             // The record is 20 bytes: the key id fills the first 16 and the last four stay zero,
             // which is the time.
             std::vector<uint8_t> record(20, 0);
             serverKeyId.WriteBytes(record.data());  // withdrawn from time 0 on
             ASSERT_EQ(UpdateRevocationList(record), S_OK);
         }},
        {"changed authorisation",
         [&] {
             // The reply's plain bytes changed inside the signed authorisation.
             // (Installed as a reply edit below.)
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what the last case changed, such as the refused key id, so that each case has
        // one fault. It must come before spoil, or it would undo it.
        test::Services().InstallClientSettings();
        c.spoil();
        const bool changeReply = std::string(c.name) == "changed authorisation";
        test::UseLoopbackPoster edit([&](test::LoopbackPoster& p) {
            if (!changeReply)
                return;
            p.editReply = [](std::string& reply) {
                std::vector<uint8_t> plain;
                ASSERT_EQ(DecodeTransportBody(reply, plain), S_OK);
                // Decoding first and encoding again keeps the transport layer good, so the changed
                // bit gets as far as the check of the authorisation.
                plain[40] ^= 0x80;  // the authorisation's first bytes
                ASSERT_EQ(EncodeTransportBody(plain, reply), S_OK);
            };
        });
        CKeyLookupTransaction lookup;
        Prepare(lookup, sender, {ann});
        // The exchange itself succeeds in all three cases, because the reply can be read. Its
        // invalidity shows in IsResponseValid, which a caller that looked at the result alone
        // would miss; FindRecipientKey gives no key in that state.
        ASSERT_EQ(lookup.Execute(), S_OK);
        EXPECT_FALSE(lookup.IsResponseValid());
        EXPECT_FALSE(lookup.IsSenderApproved());
        EXPECT_EQ(lookup.FindRecipientKey(ann)->key, nullptr);
        // Back to a clean trust state for the next case.
        std::error_code ec;
        // Without this the revoked server key would make the next case fail too, whatever that
        // case changed.
        std::filesystem::remove(RevocationListPath(), ec);
    }
}

// Whoever sits between the client and the server holds the transport key:
// every answer that is not the service's answer to this request is refused,
// and no key comes out of it that a message could be sealed to.
TEST_F(ServicesLoopback, LookupReplyTamperingTable) {
    const std::string sender = FreshAddress("sender");
    const std::string ann = FreshAddress("ann");
    const std::string stranger = FreshAddress("stranger");
    MakeIdentity(sender);
    MakeIdentity(ann);
    const CPublicKeyInfo strangerKey = MakeIdentity(stranger);
    test::ForgeryMaterial material;
    material.requester = sender;
    material.addresses = {ann};
    material.victim = ann;
    material.substitute = strangerKey;  // valid, registered, only not ann's
    material.stranger = stranger;
    // What the exchange answers; a reply that reads is then not valid.
    const std::pair<test::ReplyForgery, Result> rows[] = {
        {test::ReplyForgery::ForgedSignature, S_OK},
        {test::ReplyForgery::ReplayedAnswer, S_OK},
        {test::ReplyForgery::SubstitutedKey, S_OK},
        {test::ReplyForgery::OtherType, E_ELEMENT_STATE},
        {test::ReplyForgery::OtherRecipient, E_TOO_MANY_KEYS},
    };
    for (const auto& [forgery, result] : rows) {
        SCOPED_TRACE(test::ForgeryName(forgery));
        test::UseLoopbackPoster forged(
            [&](test::LoopbackPoster& p) { test::ForgeLookupReplies(p, forgery, material); });
        CKeyLookupTransaction lookup;
        Prepare(lookup, sender, {ann});
        EXPECT_EQ(lookup.Execute(), result);
        EXPECT_FALSE(lookup.IsResponseValid());
        EXPECT_FALSE(lookup.IsSenderApproved());
        EXPECT_EQ(lookup.FindRecipientKey(ann)->key, nullptr);
    }
    // The same exchange untouched is good, so each row fails for its forgery.
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, {ann});
    ASSERT_EQ(lookup.Execute(), S_OK);
    EXPECT_TRUE(lookup.IsResponseValid());
    EXPECT_NE(lookup.FindRecipientKey(ann)->key, nullptr);
}

TEST_F(ServicesLoopback, ReplyWithAChangedMiddleBlockIsRefused) {
    const std::string sender = FreshAddress("sender");
    MakeIdentity(sender);
    test::UseLoopbackPoster edit([](test::LoopbackPoster& p) {
        p.editReply = [](std::string& reply) {
            // One block of the transport stream inside the authorisation.
            std::vector<uint8_t> sealed;
            ASSERT_EQ(CBase64Codec().Decode(reply.data(), static_cast<int>(reply.size()), sealed),
                      S_OK);
            // The byte at 16 + 8 * 8 = 80 is changed in the base64-decoded stream itself, with the
            // transport layer left closed, unlike the edits made through DecodeTransportBody.
            sealed[16 + 8 * 8] ^= 0x5A;
            ASSERT_EQ(CBase64Codec().Encode(sealed.data(), static_cast<int>(sealed.size()), reply),
                      S_OK);
        };
    });
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, {sender});
    const Result r = lookup.Execute();
    // Two outcomes are accepted, because the damaged block may make the reply unreadable or leave
    // it readable but invalid. There is no such leeway for the key: none may come out.
    EXPECT_TRUE(r != S_OK || !lookup.IsResponseValid()) << r;
    EXPECT_EQ(lookup.FindRecipientKey(sender)->key, nullptr);
}

TEST_F(ServicesLoopback, FullBatchOfFiftyFitsTheReplyCap) {
    const std::string sender = FreshAddress("sender");
    const CPublicKeyInfo senderKey = MakeIdentity(sender);
    std::vector<std::string> recipients;
    {
        services::CServiceState state;
        ASSERT_TRUE(state.Open(test::Services().StateFolder()));
        for (int i = 0; i < 50; ++i) {
            recipients.push_back(FreshAddress("batch"));
            // Making fifty key pairs would be slow, so the sender's key is copied with a creation
            // time 1 to 50 seconds earlier. ComputeKeyId has to follow the change, or the copies
            // would keep the sender's id.
            CPublicKeyInfo key = senderKey;
            key.creation -= static_cast<uint32_t>(i + 1);  // a key id of its own
            (void)ComputeKeyId(&key);
            ASSERT_TRUE(state.RegisterKey(recipients.back(), key, 1));
        }
    }
    CKeyLookupTransaction lookup;
    Prepare(lookup, sender, recipients);
    ASSERT_EQ(lookup.Execute(), S_OK);
    ASSERT_TRUE(lookup.IsResponseValid());
    for (const auto& address : recipients) {
        EXPECT_NE(lookup.FindRecipientKey(address)->key, nullptr) << address;
    }
    // One exchange must have carried all fifty; had the batch been split, the size of a single
    // reply would prove nothing about the cap.
    ASSERT_EQ(poster.Log().size(), 1u);
    EXPECT_LT(poster.Log()[0].reply.size(), kServiceReplyCap);
}

TEST_F(ServicesLoopback, NoticeNeedsTheSendersSignature) {
    const std::string sender = FreshAddress("sender");
    MakeIdentity(sender);
    services::CServiceState state;
    ASSERT_TRUE(state.Open(test::Services().StateFolder()));

    CSignatureStatusTransaction notice;
    notice.SetTexts(sender, "friend@example.org", "");
    ASSERT_EQ(notice.Execute(), S_OK);
    EXPECT_EQ(notice.GetStatus(), kNoticeAccepted);
    EXPECT_EQ(state.CountNotices(sender), 1);

    // The same notice changed on the way, and one in the name of a stranger.
    {
        test::UseLoopbackPoster tampering([](test::LoopbackPoster& p) {
            p.editBody = [](std::string& body) {
                std::vector<uint8_t> plain;
                ASSERT_EQ(DecodeTransportBody(body, plain), S_OK);
                std::string text(plain.begin(), plain.end());
                const size_t at = text.find("friend@");
                ASSERT_NE(at, std::string::npos);
                // A change of case alone: both spellings stand for the same address, yet the
                // signature covers the text as sent, so the notice is refused.
                plain[at] = 'F';
                ASSERT_EQ(EncodeTransportBody(plain, body), S_OK);
            };
        });
        CSignatureStatusTransaction changed;
        changed.SetTexts(sender, "friend@example.org", "");
        EXPECT_EQ(changed.Execute(), E_SERVICE_ERROR_REPLY);
    }
    const std::string stranger = FreshAddress("stranger");
    MakeIdentity(stranger, /*registered=*/false);
    CSignatureStatusTransaction unknown;
    unknown.SetTexts(stranger, "friend@example.org", "");
    EXPECT_EQ(unknown.Execute(), E_SERVICE_ERROR_REPLY);
    // Still 1 after three notices: the changed one and the stranger's left no record.
    EXPECT_EQ(state.CountNotices(sender), 1);
    EXPECT_EQ(state.CountNotices(stranger), 0);
}

// An address is one token whatever its case: a key registered as typed is
// found for the address book's lower-case spelling and the other way round,
// and a sender signs in with any spelling of its address.
TEST_F(ServicesLoopback, AddressesMatchWithoutRegardToCase) {
    const std::string sender = FreshAddress("Sender");
    const std::string ann = FreshAddress("Ann");  // registered as typed
    const std::string bob = FreshAddress("bob");  // typed in lower case, registered in capitals
    const std::string senderLower = AsciiLower(sender);
    // The key file is made under the lower-case spelling, then found through the mixed spelling
    // and registered under capitals. This works only while KeyPathOfAddress gives one path for
    // both of the first two.
    MakeIdentity(senderLower, /*registered=*/false);
    ASSERT_TRUE(test::Services().Register(Upper(sender), KeyPathOfAddress(sender) + ".qky"));
    const CPublicKeyInfo annKey = MakeIdentity(ann);
    const CPublicKeyInfo bobKey = MakeIdentity(bob, /*registered=*/false);
    ASSERT_TRUE(test::Services().Register(Upper(bob), KeyPathOfAddress(bob) + ".qky"));
    // Guards the test itself: if ann's address held no capital, asking for it in lower case would
    // prove nothing.
    ASSERT_NE(ann, AsciiLower(ann));

    // The last spelling adds blanks at both ends, so trimming is covered along with case. For each
    // one the client must find the key file to sign with and the server must match the registered
    // address.
    for (const std::string& from : {sender, senderLower, " " + Upper(sender) + " "}) {
        SCOPED_TRACE(from);
        CKeyLookupTransaction lookup;
        Prepare(lookup, from, {AsciiLower(ann), bob});
        ASSERT_EQ(lookup.Execute(), S_OK);
        ASSERT_TRUE(lookup.IsResponseValid());
        EXPECT_TRUE(lookup.IsSenderApproved());
        // The request asked for the lower-case form; the same answer must also be found under the
        // two spellings that were not in it.
        for (const std::string& spelling : {AsciiLower(ann), ann, " " + Upper(ann)}) {
            auto found = lookup.FindRecipientKey(spelling);
            ASSERT_NE(found->key, nullptr) << spelling;
            EXPECT_EQ(found->key->keyId.Compare(annKey.keyId), 0);
            EXPECT_NE(found->approvalNumber, nullptr);
        }
        auto found = lookup.FindRecipientKey(bob);
        ASSERT_NE(found->key, nullptr);
        EXPECT_EQ(found->key->keyId.Compare(bobKey.keyId), 0);
    }

    // A status set for one spelling holds for every spelling.
    ASSERT_TRUE(test::Services().SetStatus(AsciiLower(ann), 2));
    CKeyLookupTransaction after;
    Prepare(after, sender, {ann});
    ASSERT_EQ(after.Execute(), S_OK);
    EXPECT_EQ(after.FindRecipientKey(ann)->key, nullptr);

    // Notices are kept under the sender's token.
    services::CServiceState state;
    ASSERT_TRUE(state.Open(test::Services().StateFolder()));
    CSignatureStatusTransaction notice;
    notice.SetTexts(Upper(sender), "Friend@Example.org", "");
    ASSERT_EQ(notice.Execute(), S_OK);
    EXPECT_EQ(notice.GetStatus(), kNoticeAccepted);
    EXPECT_EQ(state.CountNotices(senderLower), 1);
    EXPECT_EQ(state.CountNotices(sender), 1);
}

// An inactive but registered sender gets a regular answer with status 2, not the error reply that
// an unregistered one gets. The exchange therefore returns S_OK, and a caller has to look at
// GetStatus as well.
TEST_F(ServicesLoopback, NoticeFromAnInactiveSignatureAnswersTwo) {
    const std::string sender = FreshAddress("sender");
    MakeIdentity(sender);
    ASSERT_TRUE(test::Services().SetStatus(sender, 5));
    CSignatureStatusTransaction notice;
    notice.SetTexts(sender, "friend@example.org", "");
    ASSERT_EQ(notice.Execute(), S_OK);
    EXPECT_EQ(notice.GetStatus(), 2);
}

// What a receipt package of the tests differs in from a good one.
struct Receipt {
    // Empty stands for the default: the recipient signs. `to` works the same way, with the sender
    // and the service as its default.
    std::string signer = {};
    std::vector<std::string> to = {};
    // Optional rather than empty by default, because an empty vector is a case of its own: a
    // receipt without the answered message's authorisation.
    std::optional<std::vector<uint8_t>> inner = {};
};

// A certified message's receipt, end to end: the sender's sealed receipt
// request, the recipient's signed receipt package, the released key.
class CertifiedReceipt : public ServicesLoopback {
protected:
    void SetUp() override {
        // The base set-up comes first, since the identities and the look-up further down need the
        // client's settings in place.
        ServicesLoopback::SetUp();
        sender = FreshAddress("sender");
        recipient = FreshAddress("recipient");
        MakeIdentity(sender);
        MakeIdentity(recipient);
        mailbox = ReadDeploymentString("RelayMailboxAddress", "");
        ASSERT_FALSE(mailbox.empty());
        messageKey.Randomize();
        // 192 bits are 24 bytes. The digest is taken over exactly these bytes, and it is against
        // this digest that a released key is later checked.
        uint8_t keyBytes[24];
        messageKey.WriteBytes(keyBytes);
        uint8_t digest[16];
        DigestBuffer(keyBytes, sizeof keyBytes, digest);
        keyDigest.FromBytes(digest);
        mask.Randomize();
        // The certified message: the sender's look-up for the recipient and
        // the service, which brings the service's key.
        answered = Authorization(sender, {recipient, mailbox}, Digest("package"), 0, &serviceKey);
        ASSERT_FALSE(serviceKey.modulus.IsZero());
    }

    // The authorisation of a look-up by `from` with its signature, as a
    // package embeds them.
    std::vector<uint8_t> Authorization(const std::string& from, const std::vector<std::string>& to,
                                       const CBigNumber128& content, uint16_t options = 0,
                                       CPublicKeyInfo* serviceKeyOut = nullptr) {
        // Runs a real look-up, so the authorisation carries the running server's own signature.
        // The `content` digest ties it to one package.
        CKeyLookupTransaction lookup;
        lookup.SetAddresses(to);
        lookup.SetMessageInfo(from, content, Digest(""), "", 80, 0);
        lookup.SetOptions(options);
        EXPECT_EQ(lookup.Execute(), S_OK);
        if (serviceKeyOut != nullptr) {
            if (auto service = lookup.FindRecipientKey(mailbox); service->key) {
                *serviceKeyOut = *service->key;
            }
        }
        minter::MintedAuthorization minted;
        minted.element = lookup.Response().GetAuthorization().GetSignedBytes();
        minted.signature = lookup.Response().GetAuthorizationSignature();
        return minted.EmbeddedData();
    }

    // The sender's receipt request (signed by `signer`, the sender unless
    // told), sealed to the service's key.
    std::vector<uint8_t> SealedReceiptRequest(const std::string& signer = "") {
        // The digest of "package" is also the one that the fixture's `answered` authorisation was
        // asked for with; the two have to agree for the service to see one message.
        std::vector<uint8_t> sealed = test::SealedReceiptRequest(
            messageKey, sender, recipient, Digest("package"), Now(), serviceKey, signer);
        EXPECT_FALSE(sealed.empty());
        return sealed;
    }

    // A receipt package signed by `signer` (the recipient unless told): its
    // own look-up for `to` (the sender and the service unless told), then
    // the answered message's authorisation `inner` (the fixture's unless told).
    std::vector<uint8_t> ReceiptPackage(Receipt r = {}) {
        const std::string signer = r.signer.empty() ? recipient : r.signer;
        // The content's digest goes into the look-up and the content itself into the package, so
        // the authorisation fits the package it is embedded in.
        const std::string content = "receipt package of " + signer;
        std::vector<uint8_t> embedded =
            Authorization(signer, r.to.empty() ? std::vector<std::string>{sender, mailbox} : r.to,
                          Digest(content));
        const std::vector<uint8_t> inner = r.inner.value_or(answered);
        embedded.insert(embedded.end(), inner.begin(), inner.end());
        CPrivateKeyInfo signerKey;
        CBigNumber128 keyId;
        // No pass phrase is given here, because MakeIdentity unlocked the key once and it is taken
        // from the cache. A signer must therefore have come from MakeIdentity in this process.
        EXPECT_EQ(LoadOwnPrivateKey(KeyPathOfAddress(signer) + ".qky", signerKey, keyId), S_OK);
        // One file name serves all calls; the bytes are read back before returning, so a later
        // package does not disturb an earlier one.
        const std::string path = (test::TestRoot() / "receipt.qel").string();
        EXPECT_EQ(
            minter::MintSignedPackage(path, std::vector<uint8_t>(content.begin(), content.end()),
                                      embedded, signerKey),
            S_OK);
        return test::ReadFileBytes(path);
    }

    // Posts the receipt; the exchange's result, the key released (zero
    // when none) and the service's error text.
    Result Post(const std::vector<uint8_t>& sealed, const std::vector<uint8_t>& package,
                CBigNumber192& released, std::string& error,
                const CBigNumber128* digest = nullptr) {
        CCertifiedReceiptTransaction receipt;
        EXPECT_EQ(receipt.SetRequest(mask, sealed.data(), static_cast<uint32_t>(sealed.size()),
                                     digest ? *digest : keyDigest, package.data(),
                                     static_cast<uint32_t>(package.size()), &serviceKey),
                  S_OK);
        const Result r = receipt.Execute();
        error.clear();
        receipt.GetErrorText(&error);
        // Cleared first and filled only on success with status 0, so a key left from an earlier
        // Post cannot pass for a new one.
        released = CBigNumber192();
        if (r == S_OK && receipt.GetStatus() == 0) {
            (void)receipt.GetReleasedKey(released);
        }
        return r;
    }

    int Receipts() {
        services::CServiceState state;
        EXPECT_TRUE(state.Open(test::Services().StateFolder()));
        return state.CountReceipts(keyDigest);
    }

    std::string sender, recipient, mailbox;
    CPublicKeyInfo serviceKey;
    std::vector<uint8_t> answered;
    CBigNumber192 messageKey, mask;
    CBigNumber128 keyDigest;
};

TEST_F(CertifiedReceipt, ServiceReleasesTheMessageKey) {
    const std::vector<uint8_t> package = ReceiptPackage();
    const std::vector<uint8_t> sealed = SealedReceiptRequest();
    CBigNumber192 released;
    std::string error;
    ASSERT_EQ(Post(sealed, package, released, error), S_OK) << error;
    EXPECT_EQ(released.Compare(messageKey), 0);
    EXPECT_EQ(poster.Log().back().url, test::Services().BaseUrl() + "/certmail");
    EXPECT_EQ(Receipts(), 1);
}

TEST_F(CertifiedReceipt, ServiceRefusesAReceiptThatIsNotOneOfThisMessage) {
    const std::string other = FreshAddress("other");
    MakeIdentity(other);
    std::vector<uint8_t> forged = answered;
    forged.back() ^= 0x01;  // the server's signature over the answered authorisation
    CBigNumber128 otherDigest = keyDigest;
    otherDigest.Words()[0] ^= 1;
    std::vector<uint8_t> changed = ReceiptPackage();
    changed[3] ^= 0x20;
    // A null `digest` means the fixture's own key digest, and `text` is the part of the service's
    // message that tells which check failed.
    struct Case {
        const char* name;
        std::vector<uint8_t> package;
        std::vector<uint8_t> sealed;
        const CBigNumber128* digest;
        const char* text;
    };
    // One sealed request serves the rows that do not test the request, so that a row departs from
    // a good receipt in one point.
    const std::vector<uint8_t> good = SealedReceiptRequest();
    const Case cases[] = {
        {"another message's key digest", ReceiptPackage(), good, &otherDigest, "another message"},
        {"changed receipt package", changed, good, nullptr, "not signed by the recipient"},
        {"signed by another identity", ReceiptPackage({.signer = other}), good, nullptr,
         "not signed by the recipient"},
        {"request not signed by the sender", ReceiptPackage(), SealedReceiptRequest(other), nullptr,
         "not the sender's"},
        {"no answered message", ReceiptPackage({.inner = std::vector<uint8_t>()}), good, nullptr,
         "does not carry"},
        {"not addressed to the service", ReceiptPackage({.to = {sender}}), good, nullptr,
         "not addressed"},
        {"not addressed to the sender", ReceiptPackage({.to = {other, mailbox}}), good, nullptr,
         "not addressed"},
        {"answered authorisation forged", ReceiptPackage({.inner = forged}), good, nullptr,
         "does not answer"},
        {"answered message of another package",
         ReceiptPackage({.inner = Authorization(sender, {recipient, mailbox}, Digest("another"))}),
         good, nullptr, "does not answer"},
        {"answered message not certified",
         ReceiptPackage({.inner = Authorization(sender, {recipient}, Digest("package"))}), good,
         nullptr, "does not answer"},
        {"answered message to someone else",
         ReceiptPackage({.inner = Authorization(sender, {other, mailbox}, Digest("package"))}),
         good, nullptr, "does not answer"},
        {"answered authorisation of an unsigned look-up",
         ReceiptPackage({.inner = Authorization(sender, {recipient, mailbox}, Digest("package"),
                                                kLookupOptionLookupOnly)}),
         good, nullptr, "does not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBigNumber192 released;
        std::string error;
        EXPECT_EQ(Post(c.sealed, c.package, released, error, c.digest), E_SERVICE_ERROR_REPLY);
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        EXPECT_TRUE(released.IsZero());
    }
    // The refusals come before a receipt is recorded, so none of these attempts counts as one for
    // this message.
    EXPECT_EQ(Receipts(), 0);
}

TEST_F(CertifiedReceipt, NoKeyLeavesBeforeTheReceiptIsRecorded) {
    const std::vector<uint8_t> package = ReceiptPackage();
    const std::vector<uint8_t> sealed = SealedReceiptRequest();
    // The service's database refuses this receipt's record.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((test::Services().StateFolder() / "services.db").c_str(), &db),
              SQLITE_OK);
    // The server works on the same database; the test waits up to 5000 ms for a lock to go instead
    // of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // The trigger makes the insert fail inside the database, so the server meets the error at the
    // very step that records the receipt. Its WHEN limits it to this test's recipient, and other
    // inserts go through.
    const std::string refuse =
        "CREATE TRIGGER refuse_receipt BEFORE INSERT ON receipt WHEN"
        " NEW.recipient = '" +
        recipient +
        "' BEGIN SELECT RAISE(ABORT,"
        " 'disk full'); END;";
    ASSERT_EQ(sqlite3_exec(db, refuse.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    CBigNumber192 released;
    std::string error;
    EXPECT_EQ(Post(sealed, package, released, error), E_SERVICE_ERROR_REPLY);
    EXPECT_NE(error.find("could not record"), std::string::npos) << error;
    EXPECT_TRUE(released.IsZero());
    // The trigger is stored in the database file and would outlast this connection, so it has to
    // be dropped before the second attempt.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER refuse_receipt;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Asked again once the record can be made.
    ASSERT_EQ(Post(sealed, package, released, error), S_OK) << error;
    EXPECT_EQ(released.Compare(messageKey), 0);
    // The refused attempt left nothing behind: the same package and request are good a second
    // time, and the count is 1.
    EXPECT_EQ(Receipts(), 1);
}

TEST_F(CertifiedReceipt, ReleasedKeyMustMatchTheMessagesDigest) {
    const std::vector<uint8_t> package = ReceiptPackage();
    const std::vector<uint8_t> sealed = SealedReceiptRequest();
    // The reply's value changed on the way: status 0, but not our key.
    test::UseLoopbackPoster edit([](test::LoopbackPoster& p) {
        p.editReply = [](std::string& reply) {
            std::vector<uint8_t> plain;
            ASSERT_EQ(DecodeTransportBody(reply, plain), S_OK);
            plain.back() ^= 0x01;
            ASSERT_EQ(EncodeTransportBody(plain, reply), S_OK);
        };
    });
    // The transaction is used directly and not through Post, which drops the result of
    // GetReleasedKey, and that result is the point here.
    CCertifiedReceiptTransaction receipt;
    receipt.SetRequest(mask, sealed.data(), static_cast<uint32_t>(sealed.size()), keyDigest,
                       package.data(), static_cast<uint32_t>(package.size()), &serviceKey);
    ASSERT_EQ(receipt.Execute(), S_OK);
    EXPECT_EQ(receipt.GetStatus(), 0);
    CBigNumber192 released;
    // The value is checked against the key digest given to SetRequest; on a mismatch the caller's
    // number stays zero instead of holding a wrong key.
    EXPECT_EQ(receipt.GetReleasedKey(released), E_FILE_DIGEST_BAD);
    EXPECT_TRUE(released.IsZero());
}

// The answer comes back under the transport key alone: one that is not the
// service's answer to this request releases no key (a changed value: above).
TEST_F(CertifiedReceipt, ReplyTamperingTable) {
    const std::vector<uint8_t> package = ReceiptPackage();
    const std::vector<uint8_t> sealed = SealedReceiptRequest();
    CBigNumber192 released;
    std::string error;
    ASSERT_EQ(Post(sealed, package, released, error), S_OK) << error;
    // The service's answer to this very receipt, asked again under another mask.
    const std::string earlier = poster.Log().back().reply;
    // The new mask makes the next request a different one though all else is the same; otherwise
    // the replayed reply would be the right answer to it.
    mask.Randomize();
    const std::tuple<const char*, std::string, Result> rows[] = {
        {"replayed answer", earlier, S_OK},
        {"other type", test::GenuineDownloadSiteReply(), E_ELEMENT_STATE},
    };
    for (const auto& [name, reply, result] : rows) {
        SCOPED_TRACE(name);
        test::UseLoopbackPoster canned([&](test::LoopbackPoster& p) { p.cannedReply = reply; });
        // The replay gives S_OK because it reads as a proper receipt answer, and the zero key is
        // what shows the refusal. The reply of another type already fails while it is read.
        EXPECT_EQ(Post(sealed, package, released, error), result);
        EXPECT_TRUE(released.IsZero());
    }
}

}  // namespace
}  // namespace vantrel
