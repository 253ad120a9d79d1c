/*
 * Checks how proxy settings are stored and read back through CProxySettings, and the text record
 * that carries the credentials. Some tests write with SetSettings and read through a fresh
 * CProxySettings object, so the values have to travel through the registry. The damage tests
 * overwrite the Data value directly, with text that SealToText builds from a record through the
 * transport key and Base64, the same wrapping the settings use. The last test calls the record
 * builder and parser with no storage in between.
 */
#include <gtest/gtest.h>

#include "foundation/settings/RegistryAccess.h"
#include "security/codec/Base64Codec.h"
#include "security/keystore/TransportKey.h"
#include "security/transport/ProxySettings.h"

namespace vantrel {
namespace {

constexpr std::string_view kKey = "Software\\Orvek\\Proxy";

struct Stored {
    std::string server;
    // Starts at -1 so that a port of 0 after a read shows GetSettings wrote it, even when it
    // returned false.
    int port = -1;
    std::string user;
    std::string password;
};

bool Read(Stored& s) {
    return CProxySettings().GetSettings(&s.server, &s.port, &s.user, &s.password);
}

void PutData(const std::string& text) {
    ASSERT_TRUE(CRegistryAccess().WriteString(RegistryRoot::CurrentUser, kKey, "Data", text));
}

std::string SealToText(const std::string& record) {
    // The first call passes no buffer and just fetches the sealed length; the second fills a
    // vector of that size.
    uint32_t length = 0;
    EncryptWithTransportKey(nullptr, static_cast<uint32_t>(record.size()), nullptr, length);
    std::vector<uint8_t> sealed(length);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_EQ(EncryptWithTransportKey(reinterpret_cast<const uint8_t*>(record.data()),
                                      static_cast<uint32_t>(record.size()), sealed.data(), length),
              0);
    std::string text;
    CBase64Codec().EncodeBlock(sealed.data(), static_cast<int>(length), text);
    return text;
}

TEST(ProxySettings, NothingStoredReadsAsNoProxyWithPortZero) {
    Stored s;
    EXPECT_FALSE(Read(s));
    EXPECT_EQ(s.server, "");
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.user, "");
}

TEST(ProxySettings, SettingsRoundTripAndTheCredentialsAreNotStoredInClear) {
    CProxySettings settings;
    std::string server = "proxy.example.com", user = "alice", password = "s3cret-pass";
    ASSERT_TRUE(settings.SetSettings(&server, 3128, &user, &password));
    Stored s;
    ASSERT_TRUE(Read(s));
    EXPECT_EQ(s.server, server);
    EXPECT_EQ(s.port, 3128);
    EXPECT_EQ(s.user, user);
    EXPECT_EQ(s.password, password);

    std::string data;
    ASSERT_TRUE(CRegistryAccess().ReadString(RegistryRoot::CurrentUser, kKey, "Data", data));
    EXPECT_EQ(data.find("alice"), std::string::npos);
    EXPECT_EQ(data.find("s3cret"), std::string::npos);
    // Base64 alone would hide the password from the searches above, so the text is decoded and the
    // sealed bytes are searched too.
    std::vector<uint8_t> sealed;
    ASSERT_EQ(CBase64Codec().Decode(data.data(), static_cast<int>(data.size()), sealed), 0);
    EXPECT_EQ(std::string(sealed.begin(), sealed.end()).find("s3cret"), std::string::npos);
    // The record: 8 filler bytes, then "%3d%s%3d%s".
    EXPECT_EQ(sealed.size() % 8, 0u);
    // 14 is the 8 filler bytes plus two length fields of 3. With 5 and 11 characters the record
    // has 30 bytes, so at least 54 are expected.
    EXPECT_GE(sealed.size(), 14u + user.size() + password.size() + 24u);
}

TEST(ProxySettings, CredentialLimits) {
    struct Case {
        size_t user, password;
        bool stored;
    };
    // The two lengths count together: 124 + 125 = 249 is stored, while 125 + 125 and 130 + 120,
    // both 250, are refused.
    for (Case c : {Case{5, 120, true}, Case{0, 0, true}, Case{124, 125, true},
                   Case{125, 125, false}, Case{130, 120, false}}) {
        SCOPED_TRACE(testing::Message() << c.user << "+" << c.password);
        CProxySettings settings;
        std::string server = "before", oldUser = "old", oldPassword = "old-pass";
        // Stored anew in every round, so a refused call can be seen to leave all four old values
        // in place, server and port included.
        ASSERT_TRUE(settings.SetSettings(&server, 8080, &oldUser, &oldPassword));
        std::string newServer = "after", user(c.user, 'u'), password(c.password, 'p');
        EXPECT_EQ(settings.SetSettings(&newServer, 81, &user, &password), c.stored);
        Stored s;
        ASSERT_TRUE(Read(s));
        EXPECT_EQ(s.server, c.stored ? "after" : "before");
        EXPECT_EQ(s.port, c.stored ? 81 : 8080);
        EXPECT_EQ(s.user, c.stored ? user : oldUser);
        EXPECT_EQ(s.password, c.stored ? password : oldPassword);
    }
}

TEST(ProxySettings, ADamagedDataValueReadsAsNoCredentialsAndNoProxy) {
    const std::string filler(8, 'f');
    struct Case {
        const char* name;
        std::string data;
    };
    std::vector<Case> cases = {
        {"not base64 length", "abc"},
        {"sealed with another key", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaA=="},
        {"user length past the end", SealToText(filler + "200bob  3pwd")},
        {"password length past the end", SealToText(filler + "  3bob 90pwd")},
        {"length not a number", SealToText(filler + "x3bob  3pwd")},
        {"record shorter than its filler", SealToText("short")},
        {"no password length", SealToText(filler + "  3bob")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProxySettings settings;
        std::string server = "proxy", user = "u", password = "p";
        ASSERT_TRUE(settings.SetSettings(&server, 8080, &user, &password));
        PutData(c.data);
        // Filled beforehand, so the empty results show that a failed read clears its outputs.
        std::string readUser = "x", readPassword = "y";
        EXPECT_FALSE(settings.ReadCredentials(&readUser, &readPassword));
        EXPECT_EQ(readUser, "");
        EXPECT_EQ(readPassword, "");
        Stored s;
        // PutData replaced the credentials alone, yet server and port must read as absent too.
        EXPECT_FALSE(Read(s));
        EXPECT_EQ(s.port, 0);
        EXPECT_EQ(s.server, "");
    }
}

TEST(ProxySettings, RecordsOfTheStoredLayoutAreRead) {
    std::string user, password;
    ASSERT_TRUE(ParseCredentialsRecord(BuildCredentialsRecord("bob", "pw"), user, password));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "pw");
    // Past the filler, each length is padded with blanks to three places: "bob" gives "  3bob".
    EXPECT_EQ(BuildCredentialsRecord("bob", "pw").substr(8), "  3bob  2pw");
    EXPECT_TRUE(ParseCredentialsRecord("12345678  0  0", user, password));
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
}

}  // namespace
}  // namespace vantrel
