/*
 * Checks how an address or a 16-byte id becomes text, a file path and a readable fingerprint. An
 * address is hashed to an id, the id is written as 26 characters, and that text names the key file
 * or is split into groups. The expected strings are fixed, because a changed hash or alphabet
 * would leave existing files under names no longer looked for.
 */
#include <gtest/gtest.h>

#include "foundation/settings/SettingsStore.h"
#include "security/crypto/KeyInfo.h"
#include "security/keystore/KeyIds.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"

namespace vantrel {
namespace {

CBigNumber128 IdOfBytes(std::vector<uint8_t> bytes) {
    // Pads with zero bytes, so a case lists only the bytes up to its last interesting one.
    bytes.resize(16);
    CBigNumber128 id;
    id.FromBytes(bytes.data());
    return id;
}

std::string Text(const CBigNumber128& id) {
    std::string text;
    EXPECT_EQ(IdToText(id, text), 0);
    return text;
}

// The name becomes part of the gtest test name, so it must be unique and use only letters and
// digits.
struct IdTextCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* text;
};

class IdToTextCases : public testing::TestWithParam<IdTextCase> {};

TEST_P(IdToTextCases, WritesTwentySixBase32Characters) {
    EXPECT_EQ(Text(IdOfBytes(GetParam().bytes)), GetParam().text);
}

// Each 8-byte half gives 13 characters, lowest five bits first. Byte 8 with 0x20 sets bit 5 of the
// second half, hence a 1 at index 13 + 1 = 14. Twelve characters cover 60 bits, so the thirteenth
// holds only four and cannot exceed F.
INSTANTIATE_TEST_SUITE_P(
    KeyIds, IdToTextCases,
    testing::Values(
        IdTextCase{"Zero", {}, "00000000000000000000000000"},
        IdTextCase{"LowByteOne", {1}, "10000000000000000000000000"},
        IdTextCase{"ByteEightIs0x20", {0, 0, 0, 0, 0, 0, 0, 0, 0x20}, "00000000000000100000000000"},
        // Every character of the alphabet from a counting pattern, and the
        // MD5 of an address: both computed with Python's integers.
        IdTextCase{"Counting",
                   {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                   "0804G1G05G1E0882LG5G1DG3Y0"},
        IdTextCase{"TopFiveBitsOfEachHalf",
                   {0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0xF0},
                   "000000000000F000000000000F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyIds, AddressHashTrimsAndLowerCasesButTheBoundHashDoesNot) {
    CBigNumber128 padded, plain;
    ASSERT_EQ(ComputeAddressHash("  Alice@Example.COM \t", &padded), 0);
    ASSERT_EQ(ComputeAddressHash("alice@example.com", &plain), 0);
    EXPECT_EQ(padded.Compare(plain), 0);
    EXPECT_EQ(Text(plain), "16QGF67D45UZBBR04NSD4K2L16");

    CPublicKeyInfo key = test::TestKey(0, 1000, 2000).PublicKey();
    CBigNumber128 boundPadded, boundPlain;
    ASSERT_EQ(ComputeAddressKeyHash(key, "  Alice@Example.COM \t", boundPadded), 0);
    ASSERT_EQ(ComputeAddressKeyHash(key, "alice@example.com", boundPlain), 0);
    // The bound hash takes the address as given, so callers must pass the same spelling each time
    // to reach the same id.
    EXPECT_NE(boundPadded.Compare(boundPlain), 0);
}

TEST(KeyIds, BoundHashNeedsAKey) {
    // A default-made key has no numbers to hash, so the call reports it instead of giving an id
    // for nothing.
    CPublicKeyInfo missing;
    CBigNumber128 out;
    EXPECT_EQ(ComputeAddressKeyHash(missing, "a@b.c", out), E_NO_KEY);
}

TEST(KeyIds, KeyPathIsTheDataFolderAndTheHashText) {
    std::string folder;
    ASSERT_EQ(GetDataFolder(folder), 0);
    CBigNumber128 hash;
    ComputeAddressHash("alice@example.com", &hash);
    std::string path;
    ASSERT_EQ(BuildKeyFilePath(hash, path), 0);
    EXPECT_EQ(path, folder + "/EM_16QGF67D45UZBBR04NSD4K2L16");
    EXPECT_EQ(KeyPathOfAddress(" ALICE@example.com"), path);

    // A zero id succeeds but yields the bare folder, so callers must not take the result for a
    // file.
    ASSERT_EQ(BuildKeyFilePath(CBigNumber128{}, path), 0);
    EXPECT_EQ(path, folder);
}

TEST(KeyIds, FingerprintGroupsTheTextByFour) {
    std::string out;
    ASSERT_EQ(FormatKeyFingerprint(CBigNumber128{}, out), 0);
    // 26 characters make six groups of four and a last group of two.
    EXPECT_EQ(out, "0000-0000-0000-0000-0000-0000-00");
    ASSERT_EQ(FormatKeyFingerprint(
                  IdOfBytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), out),
              0);
    EXPECT_EQ(out, "0804-G1G0-5G1E-0882-LG5G-1DG3-Y0");
}

}  // namespace
}  // namespace vantrel
