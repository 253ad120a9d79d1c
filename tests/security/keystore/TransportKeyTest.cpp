/*
 * Checks sealing of small data with the transport key, which is derived from a text in the
 * deployment settings. Seal and Open wrap the calls with caller-provided buffers, in which the
 * length goes in as the room available and comes back as the size needed or used. The tests cover
 * the sealed sizes, damaged input, and that the key follows the configured text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/settings/Deployment.h"
#include "security/keystore/PassPhraseKey.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {
namespace {

// Calls twice: without a buffer the function fails but reports the size, and the second call fills
// a buffer of that size.
std::vector<uint8_t> Seal(const std::vector<uint8_t>& data) {
    uint32_t length = 0;
    EXPECT_EQ(
        EncryptWithTransportKey(data.data(), static_cast<uint32_t>(data.size()), nullptr, length),
        E_BUFFER_TOO_SMALL);
    std::vector<uint8_t> out(length);
    EXPECT_EQ(EncryptWithTransportKey(data.data(), static_cast<uint32_t>(data.size()), out.data(),
                                      length),
              0);
    out.resize(length);
    return out;
}

Result Open(const std::vector<uint8_t>& sealed, std::vector<uint8_t>& plain) {
    uint32_t length = static_cast<uint32_t>(sealed.size());
    // The plain data is never longer than the sealed data, so this is room enough. The buffer is
    // cut to the real length only on success; after a failure its content means nothing.
    plain.assign(length, 0);
    Result result = DecryptWithTransportKey(sealed.data(), length, plain.data(), length);
    if (result == 0) {
        plain.resize(length);
    }
    return result;
}

TEST(TransportKey, SealedLengthIsTheStreamLength) {
    struct Case {
        // The size is the plain length rounded up to a multiple of 8, plus 24. For 17 bytes that
        // is 24 + 24 = 48, and empty data still takes 24.
        uint32_t plain, sealed;
    } cases[] = {{0, 24}, {1, 32}, {16, 40}, {17, 48}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(c.plain, 0x5A);
        // One byte too few, so the call must refuse and put the full size into the length.
        uint32_t length = c.sealed - 1;
        std::vector<uint8_t> out(c.sealed);
        EXPECT_EQ(EncryptWithTransportKey(data.data(), c.plain, out.data(), length),
                  E_BUFFER_TOO_SMALL);
        EXPECT_EQ(length, c.sealed);
        EXPECT_EQ(Seal(data).size(), c.sealed);
    }
}

TEST(TransportKey, RoundTripsAndRefusesDamage) {
    std::vector<uint8_t> data = {'p', 'r', 'o', 'x', 'y', ':', 's', 'e', 'c', 'r', 'e', 't', 1, 2};
    std::vector<uint8_t> sealed = Seal(data);
    std::vector<uint8_t> plain;
    ASSERT_EQ(Open(sealed, plain), 0);
    EXPECT_EQ(plain, data);

    std::vector<uint8_t> changed = sealed;
    // A single changed bit in the last byte has to be noticed instead of giving altered data.
    changed.back() ^= 1;
    EXPECT_EQ(Open(changed, plain), E_KEY_READ);
    // An empty text already seals to 24 bytes, so 23 cannot be a complete result.
    EXPECT_EQ(Open(std::vector<uint8_t>(sealed.begin(), sealed.begin() + 23), plain), E_KEY_READ);
}

TEST(TransportKey, OutputRoomIsAskedFor) {
    std::vector<uint8_t> sealed = Seal(std::vector<uint8_t>(17, 1));
    // The data is 17 bytes, but the room asked for is 48 - 24 = 24, because whole blocks are
    // needed. A room of 23 is refused although the data itself would fit.
    uint32_t length = 23;
    std::vector<uint8_t> out(48);
    EXPECT_EQ(DecryptWithTransportKey(sealed.data(), 48, out.data(), length), E_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 24u);
}

TEST(TransportKey, KeyIsTheDeploymentTextThroughTheMixTable) {
    ASSERT_TRUE(WriteDeploymentString(kTransportKeyTextSetting, "deployment text one"));
    EXPECT_EQ(ReadTransportKeyText(), "deployment text one");
    uint8_t expected[kPassPhraseKeySize], actual[kPassPhraseKeySize];
    DeriveKeyWithMixTable("deployment text one", expected);
    BuiltInTransportKey().KeyBytes(actual);
    EXPECT_EQ(memcmp(expected, actual, sizeof actual), 0);
    // The same text must give the same key by both routes, and a key made from text does not count
    // as random.
    CSymmetricKey::FromText("deployment text one").KeyBytes(actual);
    EXPECT_EQ(memcmp(expected, actual, sizeof actual), 0);
    EXPECT_FALSE(BuiltInTransportKey().IsRandom());

    // What one text sealed, another does not open.
    std::vector<uint8_t> sealed = Seal({1, 2, 3});
    // The setting takes effect at once: the next call already uses the new text. Writing the first
    // text back makes the sealed data readable again, so changing it makes older sealed data
    // unreadable.
    ASSERT_TRUE(WriteDeploymentString(kTransportKeyTextSetting, "deployment text two"));
    std::vector<uint8_t> plain;
    EXPECT_EQ(Open(sealed, plain), E_KEY_READ);
    ASSERT_TRUE(WriteDeploymentString(kTransportKeyTextSetting, "deployment text one"));
    EXPECT_EQ(Open(sealed, plain), 0);
}

TEST(TransportKey, FreshInstallationHasADefaultText) {
    EXPECT_FALSE(ReadTransportKeyText().empty());
    std::vector<uint8_t> plain;
    // Sealing has to work without the test setting any text itself.
    EXPECT_EQ(Open(Seal({9, 9}), plain), 0);
}

TEST(SymmetricKey, RandomKeysDiffer) {
    CSymmetricKey first(true), second(true);
    EXPECT_TRUE(first.IsRandom());
    EXPECT_NE(first.Value().Compare(second.Value()), 0);
    CBigNumber192 before = first.Value();
    // Makes a new value in an existing key object, so anything sealed with the former value needs
    // a copy of it kept beforehand.
    EXPECT_EQ(first.MakeKey(), 0);
    EXPECT_NE(first.Value().Compare(before), 0);
}

}  // namespace
}  // namespace vantrel
