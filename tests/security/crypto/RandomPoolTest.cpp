/*
 * Exercises the random pool that the whole process shares, and the start and end of the crypto
 * library around it. The tests compare snapshots of the pool's words and index taken before and
 * after a call. A stored configuration value links one run to the next: InitCryptoLibrary creates
 * it when it is missing, and TermCryptoLibrary replaces it with a full seed. Because the pool and
 * the settings live outside the fixture, a test has to start from a reset pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/RandomPool.h"

namespace vantrel {
namespace {

class RandomPoolTest : public ::testing::Test {
protected:
    // The pool and the path are reached through free functions and outlive a test object. Words
    // left by an earlier test could satisfy the AllZero checks without the call under test doing
    // anything.
    void SetUp() override {
        ResetRandomPool();
        SetRevocationListPath("");
    }

    static bool AllZero(const RandomPoolState& state) {
        return std::all_of(state.words.begin(), state.words.end(),
                           [](uint32_t w) { return w == 0; });
    }
};

TEST_F(RandomPoolTest, FirstStartStoresAShortValueAndExitSavesAFullSeed) {
    std::string value;
    ASSERT_EQ(ReadConfigString(kConfigRandomNumber, value), kSettingMissing);
    ASSERT_EQ(InitCryptoLibrary(), 0);
    ASSERT_EQ(ReadConfigString(kConfigRandomNumber, value), 0);
    EXPECT_LE(value.size(), 16u);
    EXPECT_EQ(value.find('\0'), std::string::npos);
    EXPECT_FALSE(AllZero(SnapshotRandomPool()));

    ASSERT_EQ(TermCryptoLibrary(), 0);
    ASSERT_EQ(ReadConfigString(kConfigRandomNumber, value), 0);
    // 256 bytes are 85 groups of three and one byte over, so Base64 needs 86 groups of four
    // characters: 344, with padding and no line breaks.
    EXPECT_EQ(value.size(), 344u);
    std::vector<uint8_t> seed;
    EXPECT_EQ(CBase64Codec().Decode(value.data(), static_cast<int>(value.size()), seed), 0);
    EXPECT_EQ(seed.size(), 256u);
}

// The saved seed is mixed in at the next start; a value that does not decode
// cleanly, an empty one or a huge one seed the pool without failing and
// stay as they are.
TEST_F(RandomPoolTest, AnyStoredValueSeedsThePool) {
    const std::string values[] = {
        "",
        "AA==",
        "not base64 at all \r\n\x01\xff",
        std::string(100000, 'Q'),
    };
    for (const auto& stored : values) {
        // SetUp runs once for the whole test, so each round needs its own reset; otherwise the
        // words of the round before would pass the check below.
        ResetRandomPool();
        WriteConfigString(kConfigRandomNumber, stored);
        ASSERT_EQ(InitCryptoLibrary(), 0);
        EXPECT_FALSE(AllZero(SnapshotRandomPool())) << stored.size();
        std::string value;
        ASSERT_EQ(ReadConfigString(kConfigRandomNumber, value), 0);
        EXPECT_EQ(value, stored);
    }
}

TEST_F(RandomPoolTest, StartSetsTheRevocationListPath) {
    ASSERT_EQ(InitCryptoLibrary(), 0);
    std::string folder;
    ASSERT_EQ(GetDataFolder(folder), 0);
    if (folder.back() != '/') {
        folder += '/';
    }
    EXPECT_EQ(RevocationListPath(), folder + "Revocation.lis");
}

TEST_F(RandomPoolTest, StirringReplacesFourWordsAndMovesOnByFive) {
    RandomStirMessage message;
    message.window = 0x1234;
    message.message = 0x200;
    message.x = 10;
    message.y = 20;
    // Thirteen steps of five make 65, one more than the 64 words, so the index passes the end of
    // the pool at least once from any start.
    for (int n = 0; n < 13; ++n) {
        const RandomPoolState before = SnapshotRandomPool();
        StirRandomPool(message);
        const RandomPoolState after = SnapshotRandomPool();
        EXPECT_EQ(after.index, (before.index + 5) % kRandomPoolWords);
        for (uint32_t i = 0; i < kRandomPoolWords; ++i) {
            // Distance from the old index around the ring; adding the pool size first keeps the
            // unsigned difference from going below zero. With index 62, word 1 gives (1 + 64 - 62)
            // % 64 = 3 and counts as stirred, word 2 gives 4 and does not.
            const bool stirred = (i + kRandomPoolWords - before.index) % kRandomPoolWords < 4;
            if (!stirred) {
                EXPECT_EQ(after.words[i], before.words[i]) << "word " << i;
            }
        }
        // The four words (wrapping past 63) are a digest, so not all kept.
        int changed = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t i = (before.index + k) % kRandomPoolWords;
            changed += after.words[i] != before.words[i];
        }
        EXPECT_GE(changed, 3);
    }
}

TEST_F(RandomPoolTest, WordsAreFreshAndBalanced) {
    std::set<uint32_t> seen;
    int ones = 0;
    constexpr int kDraws = 4096;
    for (int i = 0; i < kDraws; ++i) {
        const uint32_t w = NextRandomWord();
        seen.insert(w);
        ones += std::popcount(w);
    }
    EXPECT_GE(seen.size(), static_cast<size_t>(kDraws - 2));
    // 131072 bits: the count of ones lies within 10 standard deviations of
    // half, far outside anything a working source misses.
    EXPECT_NEAR(ones, kDraws * 16, 10 * 181);
    // Drawing mixes the pool as well.
    EXPECT_FALSE(AllZero(SnapshotRandomPool()));
}

TEST_F(RandomPoolTest, SafeFromSeveralThreads) {
    constexpr int kThreads = 8;
    constexpr int kDraws = 2000;
    // Sized before the threads start, so the outer vector never moves and each thread appends to
    // its own inner vector without a lock.
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &drawn] {
            RandomStirMessage message;
            message.message = static_cast<uint32_t>(t);
            for (int i = 0; i < kDraws; ++i) {
                drawn[t].push_back(GetRandomWord());
                message.time = static_cast<uint32_t>(i);
                StirRandomPool(message);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<uint32_t> all;
    for (const auto& words : drawn) {
        all.insert(words.begin(), words.end());
    }
    // Collisions among 16,000 random 32-bit words are rare (expected 0.03).
    EXPECT_GE(all.size(), static_cast<size_t>(kThreads * kDraws - 3));
    // 16,000 stirs of five move the index by 80,000, which is 1,250 full turns of 64, so 0 is
    // expected; a single lost stir would show.
    EXPECT_EQ(SnapshotRandomPool().index, (kThreads * kDraws * 5) % kRandomPoolWords);
}

TEST_F(RandomPoolTest, RandomizeFillsOnlyTheInWidthWords) {
    CBigNumber1024 wide;
    wide.Randomize();
    // A random 1024-bit value has 1000 bits or fewer only when its top 24 bits are all zero, about
    // one time in 16 million.
    EXPECT_GT(wide.BitLength(), 1000u);
    CBigNumber128 narrow;
    narrow.Randomize();
    EXPECT_FALSE(narrow.IsZero());
    for (uint32_t i = narrow.WordCount(); i < CBigNumber::kMaxWords; ++i) {
        ASSERT_EQ(narrow.Words()[i], 0u) << "word " << i;
    }
}

}  // namespace
}  // namespace vantrel
