// The sealed SafeHandoff defaults: what is written reads back, and every
// damaged value gives the defaults "", 0 and 7.
#include <gtest/gtest.h>

#include "compose/send/rules/SafeHandoffDefaults.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "security/codec/Base64Codec.h"
#include "security/keystore/TransportKey.h"

namespace vantrel {
namespace {

// The starting values match neither the defaults nor anything the tests save, so an output the
// loader leaves untouched shows up as "unset" or -1.
struct Loaded {
    Result result = 0;
    std::string text = "unset";
    int flags = -1;
    int days = -1;
};

Loaded Load() {
    Loaded out;
    out.result = LoadSafeHandoffDefaults(&out.text, &out.flags, &out.days);
    return out;
}

// Stores `plain` sealed with the current transport key, as the step would.
void StoreSealed(const std::vector<uint8_t>& plain) {
    // Sealing takes two calls: the first passes no buffer, is refused with E_BUFFER_TOO_SMALL and
    // leaves the needed size in length; the second fills a buffer of that size. A failed ASSERT
    // leaves this helper but not the test that called it.
    uint32_t length = 0;
    ASSERT_EQ(
        EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()), nullptr, length),
        E_BUFFER_TOO_SMALL);
    std::vector<uint8_t> sealed(length);
    ASSERT_EQ(EncryptWithTransportKey(plain.data(), static_cast<uint32_t>(plain.size()),
                                      sealed.data(), length),
              0);
    std::string text;
    ASSERT_EQ(CBase64Codec().EncodeBlock(sealed.data(), static_cast<int>(length), text), 0);
    ASSERT_EQ(WriteSafeHandoffDefaults(text), 0);
}

// A failed load must still write all three outputs, so a caller that ignores the result gets
// usable values.
void ExpectDefaults(const Loaded& loaded) {
    EXPECT_NE(loaded.result, 0);
    EXPECT_EQ(loaded.text, "");
    EXPECT_EQ(loaded.flags, 0);
    EXPECT_EQ(loaded.days, 7);
}

TEST(SafeHandoffDefaults, WhatIsSavedReadsBack) {
    ASSERT_EQ(
        SaveSafeHandoffDefaults("", kHandoffDefaultAnonymous | kHandoffDefaultPickupReceipt, 3), 0);
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.result, 0);
    EXPECT_EQ(loaded.text, "");
    // Both flags together read back as 3, which pins the stored number and not just the constants'
    // names.
    EXPECT_EQ(loaded.flags, 3);
    EXPECT_EQ(loaded.days, 3);

    // The reader honours a text, bounded by its length field.
    ASSERT_EQ(SaveSafeHandoffDefaults("a note", 2, 21), 0);
    const Loaded withText = Load();
    EXPECT_EQ(withText.result, 0);
    EXPECT_EQ(withText.text, "a note");
    EXPECT_EQ(withText.flags, 2);
    EXPECT_EQ(withText.days, 21);
}

TEST(SafeHandoffDefaults, TheLayoutIsSixteenBytesAndTheFillerIsRandom) {
    // The days value 0x01020304 has four different bytes, so their order shows: filler in bytes 0
    // to 7, flags in 8, days in 9 to 12 with the high byte first, a space-padded decimal length in
    // 13 to 15, then the text. Three characters of text make 16 + 3 = 19.
    const std::vector<uint8_t> a = SafeHandoffDefaultsBytes("", 1, 0x01020304);
    const std::vector<uint8_t> b = SafeHandoffDefaultsBytes("", 1, 0x01020304);
    ASSERT_EQ(a.size(), 16u);
    EXPECT_EQ(a[8], 1);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 9, a.begin() + 13),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::string(a.begin() + 13, a.end()), "  0");
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 8),
              std::vector<uint8_t>(b.begin(), b.begin() + 8));
    EXPECT_EQ(SafeHandoffDefaultsBytes("abc", 0, 7).size(), 19u);
}

TEST(SafeHandoffDefaults, ATextOf250CharactersIsRefusedAndNothingIsWritten) {
    // The 5 days saved here are the witness: had the refused save with 7 days written anything,
    // the next load would not give 5.
    ASSERT_EQ(SaveSafeHandoffDefaults("", 1, 5), 0);
    EXPECT_EQ(SaveSafeHandoffDefaults(std::string(250, 'x'), 0, 7), E_FAIL);
    EXPECT_EQ(Load().days, 5);
    EXPECT_EQ(SaveSafeHandoffDefaults(std::string(249, 'x'), 0, 7), 0);
    EXPECT_EQ(Load().text.size(), 249u);
}

TEST(SafeHandoffDefaults, ANullOutputIsRefused) {
    std::string text;
    int flags = 0;
    int days = 0;
    EXPECT_EQ(LoadSafeHandoffDefaults(nullptr, &flags, &days), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadSafeHandoffDefaults(&text, nullptr, &days), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadSafeHandoffDefaults(&text, &flags, nullptr), ERROR_INVALID_PARAMETER);
}

// The store member is a plain function pointer, so the lambdas in the table cannot capture. The
// name ends up in the test's name and must be unique and free of spaces.
struct Damage {
    const char* name;
    void (*store)();
};

class DamagedDefaults : public testing::TestWithParam<Damage> {};

TEST_P(DamagedDefaults, GiveSevenDaysNoFlagsAndNoText) {
    GetParam().store();
    ExpectDefaults(Load());
}

std::vector<uint8_t> Plain(std::string_view lengthField, size_t size, std::string_view text = "") {
    // Flags 3 and 9 days are not the defaults, so a half-read value would show. The length field
    // is overwritten before the resize because 15 bytes would end inside it, and it must be at
    // most three characters or it runs into the text.
    std::vector<uint8_t> bytes = SafeHandoffDefaultsBytes(text, 3, 9);
    std::copy(lengthField.begin(), lengthField.end(), bytes.begin() + 13);
    bytes.resize(size);
    return bytes;
}

// FifteenBytes loses the last character of the length field; LengthBeyondTheData claims 999
// characters where only the 20 - 16 = 4 of "four" follow.
INSTANTIATE_TEST_SUITE_P(
    Values, DamagedDefaults,
    testing::Values(Damage{"Missing", [] {}}, Damage{"Empty", [] { WriteSafeHandoffDefaults(""); }},
                    Damage{"BadBase64", [] { WriteSafeHandoffDefaults("not*base64*at*all!"); }},
                    Damage{"FifteenBytes", [] { StoreSealed(Plain("  0", 15)); }},
                    Damage{"LengthBeyondTheData", [] { StoreSealed(Plain("999", 20, "four")); }},
                    Damage{"LengthNotDecimal", [] { StoreSealed(Plain(" x1", 16)); }},
                    Damage{"LengthBlank", [] { StoreSealed(Plain("   ", 16)); }},
                    Damage{"AnotherTransportKey",
                           [] {
                               // The value is sealed under the old key text before that text
                               // changes, so the stored bytes are intact but no longer open. In
                               // the other order the load would succeed.
                               ASSERT_EQ(SaveSafeHandoffDefaults("", 3, 9), 0);
                               ASSERT_TRUE(
                                   WriteDeploymentString(kTransportKeyTextSetting,
                                                         "another deployment's transport text"));
                           }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
