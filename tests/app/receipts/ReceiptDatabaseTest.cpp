// The receipt databases on real files: keys, searches against an in-memory
// reference, stores, damage, repair and interrupted changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/receipts/ReceiptDatabase.h"
#include "platform/FaultPoint.h"
#include "platform/UniqueFd.h"
#include "security/crypto/Md5.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TestRoot;
using test::WriteFileBytes;

std::string Hex(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

CBigNumber128 Number(uint8_t seed) {
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    CBigNumber128 n;
    n.FromBytes(bytes);
    return n;
}

CBigNumber192 MessageKey(uint8_t seed) {
    uint8_t bytes[24];
    for (int i = 0; i < 24; ++i)
        bytes[i] = static_cast<uint8_t>(seed * 7 + i);
    CBigNumber192 k;
    k.FromBytes(bytes);
    return k;
}

fs::path DataFolder() {
    return TestRoot() / "receipts";
}

// A sorted file of `count` return-receipt records with even times 2, 4, ...
std::vector<ReceiptKey> MakeSortedFile(const fs::path& path, size_t count) {
    std::vector<ReceiptKey> keys;
    for (size_t i = 0; i < count; ++i) {
        keys.push_back(MakeReceiptKey(static_cast<uint32_t>(2 * (i + 1)), Number(1), "a", "b"));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint8_t> bytes;
    for (const ReceiptKey& k : keys)
        bytes.insert(bytes.end(), k.begin(), k.end());
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    return keys;
}

TEST(ReceiptKey, PinnedConstantAndVectors) {
    // Expected values made with Python's hashlib over the same input.
    const uint8_t constant[16] = {0x51, 0x45, 0x4C, 0x2D, 0x52, 0x43, 0x50, 0x54,
                                  0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15};
    EXPECT_EQ(std::memcmp(kReceiptConstant, constant, 16), 0);
    const ReceiptKey key = MakeReceiptKey(0x5F5E1000, Number(0), "ann@example.org",
                                          "b\xC3\xB3"
                                          "b@example.org");
    EXPECT_EQ(Hex(key.data(), key.size()), "5f5e10000311ce314f99c673a927fd42621d17f8");
    // Addresses longer than 968 bytes together are hashed whole.
    const ReceiptKey longKey = MakeReceiptKey(1, Number(0), std::string(1000, 'x') + "@example.org",
                                              "b\xC3\xB3"
                                              "b@example.org");
    EXPECT_EQ(Hex(longKey.data(), longKey.size()), "0000000145e7c668dc6bd011f1522c6791bc19b8");
}

// Every key of files around the chunk size, present and absent, against
// std::lower_bound over the same keys in memory.
TEST(ReceiptSearch, MatchesTheInMemorySearchAroundTheChunkSize) {
    for (size_t count : {0u, 1u, 499u, 500u, 501u, 1001u}) {
        SCOPED_TRACE(count);
        const fs::path path = DataFolder() / ("sorted" + std::to_string(count));
        const std::vector<ReceiptKey> keys = MakeSortedFile(path, count);
        platform::UniqueFd fd(::open(path.c_str(), O_RDONLY));
        ASSERT_TRUE(fd);
        std::vector<ReceiptKey> probes = keys;
        // Absent keys: odd times fall between, before and after the others.
        for (uint32_t t = 1; t <= 2 * count + 1; t += count > 20 ? 97 : 1) {
            probes.push_back(MakeReceiptKey(t, Number(1), "a", "b"));
        }
        ReceiptKey low{}, high;
        high.fill(0xFF);
        probes.push_back(low);
        probes.push_back(high);
        for (const ReceiptKey& probe : probes) {
            const auto at = std::lower_bound(keys.begin(), keys.end(), probe);
            const bool present = at != keys.end() && *at == probe;
            uint8_t record[kReturnRecordSize] = {};
            const ReceiptSearchResult r =
                FindReceiptRecord(fd.get(), kReturnRecordSize, probe, record);
            ASSERT_EQ(r.status,
                      present ? ReceiptSearchStatus::kFound : ReceiptSearchStatus::kNotFound);
            ASSERT_EQ(r.index, static_cast<uint64_t>(at - keys.begin()));
            if (present) {
                EXPECT_EQ(std::memcmp(record, probe.data(), kReceiptKeySize), 0);
            }
        }
    }
}

// A file rewritten in place between searches, its length and times kept as
// they were: what earlier searches learned of it must not decide the answer.
TEST(ReceiptSearch, AFileRewrittenInPlaceIsSearchedAsItNowIs) {
    const fs::path path = DataFolder() / "rewritten";
    const size_t count = 2600;
    const std::vector<ReceiptKey> before = MakeSortedFile(path, count);
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR));
    ASSERT_TRUE(fd);
    struct stat st {};
    ASSERT_EQ(::fstat(fd.get(), &st), 0);
    for (const ReceiptKey& key : before) {
        ASSERT_EQ(FindReceiptRecord(fd.get(), kReturnRecordSize, key, nullptr).status,
                  ReceiptSearchStatus::kFound);
    }
    // The same number of records, every one with another key.
    std::vector<ReceiptKey> after;
    for (size_t i = 0; i < count; ++i) {
        after.push_back(MakeReceiptKey(static_cast<uint32_t>(2 * i + 1), Number(2), "a", "b"));
    }
    std::sort(after.begin(), after.end());
    std::vector<uint8_t> bytes;
    for (const ReceiptKey& k : after)
        bytes.insert(bytes.end(), k.begin(), k.end());
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::futimens(fd.get(), times), 0);
    const std::vector<ReceiptKey>* sets[] = {&after, &before};
    for (const std::vector<ReceiptKey>* keys : sets) {
        for (const ReceiptKey& probe : *keys) {
            const auto at = std::lower_bound(after.begin(), after.end(), probe);
            const bool present = at != after.end() && *at == probe;
            const ReceiptSearchResult r =
                FindReceiptRecord(fd.get(), kReturnRecordSize, probe, nullptr);
            ASSERT_EQ(r.status,
                      present ? ReceiptSearchStatus::kFound : ReceiptSearchStatus::kNotFound);
            ASSERT_EQ(r.index, static_cast<uint64_t>(at - after.begin()));
        }
    }
}

TEST(ReceiptSearch, TellsDamageAndReadErrorsApart) {
    const fs::path path = DataFolder() / "ReturnReceipt.qdb";
    fs::create_directories(DataFolder());
    WriteFileBytes(path, std::vector<uint8_t>(21, 0));
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY));
    const ReceiptKey key = MakeReceiptKey(1, Number(1), "a", "b");
    EXPECT_EQ(FindReceiptRecord(fd.get(), kReturnRecordSize, key, nullptr).status,
              ReceiptSearchStatus::kDamaged);
    EXPECT_EQ(FindReceiptRecord(-1, kReturnRecordSize, key, nullptr).status,
              ReceiptSearchStatus::kIoError);
}

class ReceiptDatabaseTest : public testing::Test {
protected:
    CReceiptDatabase db{DataFolder().string()};
    fs::path ReturnFile() const { return DataFolder() / kReturnReceiptFile; }
    fs::path CertifiedFile() const { return DataFolder() / kCertifiedReceiptFile; }

    std::vector<uint8_t> Records(const fs::path& path) { return ReadFileBytes(path); }
    // True when the file's records are in strictly ascending key order.
    static bool Sorted(const std::vector<uint8_t>& bytes, size_t size) {
        for (size_t at = size; at + size <= bytes.size(); at += size) {
            if (std::memcmp(bytes.data() + at - size, bytes.data() + at, kReceiptKeySize) >= 0) {
                return false;
            }
        }
        return bytes.size() % size == 0;
    }
};

TEST_F(ReceiptDatabaseTest, MissingFileIsNotFoundAndTheFirstStoreMakesAPrivateFile) {
    EXPECT_FALSE(db.LookupReturnReceipt(10, Number(1), "ann@x.org", "bob@y.org"));
    EXPECT_FALSE(fs::exists(DataFolder()));
    ASSERT_EQ(db.StoreReturnReceipt(10, Number(1), "ann@x.org", "bob@y.org"), kReceiptStored);
    EXPECT_TRUE(db.LookupReturnReceipt(10, Number(1), "ann@x.org", "bob@y.org"));
    EXPECT_FALSE(db.LookupReturnReceipt(10, Number(1), "bob@y.org", "ann@x.org"));
    EXPECT_EQ(fs::file_size(ReturnFile()), kReturnRecordSize);
    struct stat st {};
    ASSERT_EQ(::stat(ReturnFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ReceiptDatabaseTest, EqualTimesSortByDigestAndInsertsKeepTheOrder) {
    // The same time for every record: the digest bytes decide.
    for (uint8_t i : {5, 1, 9, 3, 7, 2, 8}) {
        ASSERT_EQ(db.StoreReturnReceipt(1000, Number(i), "ann@x.org", "bob@y.org"), kReceiptStored);
    }
    // Later and earlier times, and one between two others.
    ASSERT_EQ(db.StoreReturnReceipt(2000, Number(1), "ann@x.org", "bob@y.org"), kReceiptStored);
    ASSERT_EQ(db.StoreReturnReceipt(10, Number(1), "ann@x.org", "bob@y.org"), kReceiptStored);
    ASSERT_EQ(db.StoreReturnReceipt(1500, Number(1), "ann@x.org", "bob@y.org"), kReceiptStored);
    const std::vector<uint8_t> bytes = Records(ReturnFile());
    EXPECT_EQ(bytes.size(), 10 * kReturnRecordSize);
    EXPECT_TRUE(Sorted(bytes, kReturnRecordSize));
    for (uint8_t i : {1, 2, 3, 5, 7, 8, 9}) {
        EXPECT_TRUE(db.LookupReturnReceipt(1000, Number(i), "ann@x.org", "bob@y.org"));
    }
    EXPECT_FALSE(db.LookupReturnReceipt(1000, Number(4), "ann@x.org", "bob@y.org"));
}

TEST_F(ReceiptDatabaseTest, DuplicatesAreStoredOnce) {
    ASSERT_EQ(db.StoreReturnReceipt(7, Number(1), "a@x.org", "b@y.org"), kReceiptStored);
    ASSERT_EQ(db.StoreReturnReceipt(8, Number(1), "a@x.org", "b@y.org"), kReceiptStored);
    ASSERT_EQ(db.StoreReturnReceipt(7, Number(1), "a@x.org", "b@y.org"), kReceiptStored);
    EXPECT_EQ(fs::file_size(ReturnFile()), 2 * kReturnRecordSize);
    // A certified receipt stored again takes the new key in its place.
    ASSERT_EQ(db.StoreCertifiedReceipt(7, Number(2), "a@x.org", "b@y.org", MessageKey(1)), 0);
    ASSERT_EQ(db.StoreCertifiedReceipt(7, Number(2), "a@x.org", "b@y.org", MessageKey(2)), 0);
    EXPECT_EQ(fs::file_size(CertifiedFile()), kCertifiedRecordSize);
    CBigNumber192 key;
    ASSERT_TRUE(db.LookupCertifiedReceipt(7, Number(2), "a@x.org", "b@y.org", &key));
    EXPECT_EQ(key.Compare(MessageKey(2)), 0);
}

TEST_F(ReceiptDatabaseTest, CertifiedKeysAreMaskedWithTheirRecordKey) {
    const CBigNumber192 stored = MessageKey(3);
    ASSERT_EQ(db.StoreCertifiedReceipt(99, Number(4), "a@x.org", "b@y.org", stored), 0);
    const std::vector<uint8_t> bytes = Records(CertifiedFile());
    ASSERT_EQ(bytes.size(), kCertifiedRecordSize);
    const ReceiptKey key = MakeReceiptKey(99, Number(4), "a@x.org", "b@y.org");
    uint8_t plain[24];
    stored.WriteBytes(plain);
    EXPECT_EQ(std::memcmp(bytes.data(), key.data(), kReceiptKeySize), 0);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(bytes[kReceiptKeySize + i], plain[i] ^ key[i % kReceiptKeySize]) << i;
    }
    CBigNumber192 out;
    ASSERT_TRUE(db.LookupCertifiedReceipt(99, Number(4), "a@x.org", "b@y.org", &out));
    EXPECT_EQ(out.Compare(stored), 0);
    EXPECT_FALSE(db.LookupCertifiedReceipt(99, Number(5), "a@x.org", "b@y.org", &out));
}

TEST_F(ReceiptDatabaseTest, DamagedFileIsRepairedAndItsOldBytesKept) {
    // Two good records, then one byte too many.
    ASSERT_EQ(db.StoreReturnReceipt(1, Number(1), "a@x.org", "b@y.org"), 0);
    ASSERT_EQ(db.StoreReturnReceipt(2, Number(1), "a@x.org", "b@y.org"), 0);
    std::vector<uint8_t> bytes = Records(ReturnFile());
    bytes.push_back(0x42);
    WriteFileBytes(ReturnFile(), bytes);

    EXPECT_FALSE(db.LookupReturnReceipt(1, Number(1), "a@x.org", "b@y.org"));
    EXPECT_TRUE(db.IsDamaged());
    ASSERT_EQ(db.StoreReturnReceipt(3, Number(1), "a@x.org", "b@y.org"), kReceiptStored);
    EXPECT_FALSE(db.IsDamaged());
    // The records of before are still there; the damaged bytes are kept aside.
    EXPECT_EQ(fs::file_size(ReturnFile()), 3 * kReturnRecordSize);
    for (uint32_t t : {1u, 2u, 3u}) {
        EXPECT_TRUE(db.LookupReturnReceipt(t, Number(1), "a@x.org", "b@y.org")) << t;
    }
    const fs::path aside = DataFolder() / kDamagedReceiptFolder / kReturnReceiptFile;
    EXPECT_EQ(ReadFileBytes(aside), bytes);
}

TEST_F(ReceiptDatabaseTest, TwentyOneByteFileBecomesOneRecord) {
    fs::create_directories(DataFolder());
    WriteFileBytes(ReturnFile(), std::vector<uint8_t>(21, 0xEE));
    EXPECT_FALSE(db.LookupReturnReceipt(1, Number(1), "a@x.org", "b@y.org"));
    ASSERT_EQ(db.StoreReturnReceipt(1, Number(1), "a@x.org", "b@y.org"), kReceiptStored);
    // The 20 bytes of 0xEE were a whole record: kept, after the new one.
    const std::vector<uint8_t> bytes = Records(ReturnFile());
    ASSERT_EQ(bytes.size(), 2 * kReturnRecordSize);
    EXPECT_TRUE(Sorted(bytes, kReturnRecordSize));
    EXPECT_TRUE(db.LookupReturnReceipt(1, Number(1), "a@x.org", "b@y.org"));
}

TEST_F(ReceiptDatabaseTest, FullDiskLeavesTheFileAsItWas) {
    for (uint32_t t = 10; t < 20; ++t) {
        ASSERT_EQ(db.StoreReturnReceipt(t, Number(1), "a@x.org", "b@y.org"), 0);
    }
    const std::vector<uint8_t> before = Records(ReturnFile());
    {
        // Room for the file as it is, none for the journal of an insert.
        test::FileSizeLimit limit(kReturnRecordSize * 3);
        EXPECT_EQ(db.StoreReturnReceipt(1, Number(1), "a@x.org", "b@y.org"), kReceiptWriteFailed);
    }
    EXPECT_EQ(Records(ReturnFile()), before);
    EXPECT_FALSE(fs::exists(ReturnFile().string() + ".jnl"));
    EXPECT_FALSE(db.LookupReturnReceipt(1, Number(1), "a@x.org", "b@y.org"));
    EXPECT_EQ(db.StoreReturnReceipt(1, Number(1), "a@x.org", "b@y.org"), 0);
    EXPECT_TRUE(db.LookupReturnReceipt(1, Number(1), "a@x.org", "b@y.org"));
}

// A journal left by a change that was interrupted after the journal was
// written: the next open finishes the change. A journal cut short is dropped.
TEST_F(ReceiptDatabaseTest, InterruptedChangeIsFinishedOrDroppedOnTheNextOpen) {
    for (uint32_t t : {10u, 30u}) {
        ASSERT_EQ(db.StoreReturnReceipt(t, Number(1), "a", "b"), 0);
    }
    // The journal of inserting time 20 at record 1: the record and the tail.
    const ReceiptKey k20 = MakeReceiptKey(20, Number(1), "a", "b");
    const ReceiptKey k30 = MakeReceiptKey(30, Number(1), "a", "b");
    std::vector<uint8_t> journalBytes = {'V', 'R', 'C', 'J', 'N', 'L', '0', '1'};
    for (uint64_t v : {uint64_t{kReturnRecordSize}, uint64_t{2 * kReturnRecordSize}}) {
        for (int i = 7; i >= 0; --i)
            journalBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    journalBytes.insert(journalBytes.end(), k20.begin(), k20.end());
    journalBytes.insert(journalBytes.end(), k30.begin(), k30.end());
    uint8_t digest[16];
    DigestBuffer(journalBytes.data(), static_cast<uint32_t>(journalBytes.size()), digest);
    journalBytes.insert(journalBytes.end(), digest, digest + 16);

    // Whole journal beside the original: the look-up replays it.
    WriteFileBytes(ReturnFile().string() + ".jnl", journalBytes);
    EXPECT_TRUE(db.LookupReturnReceipt(20, Number(1), "a", "b"));
    EXPECT_FALSE(fs::exists(ReturnFile().string() + ".jnl"));
    EXPECT_EQ(fs::file_size(ReturnFile()), 3 * kReturnRecordSize);

    // A journal cut short changes nothing and is removed.
    const std::vector<uint8_t> after = Records(ReturnFile());
    journalBytes.resize(journalBytes.size() - 3);
    WriteFileBytes(ReturnFile().string() + ".jnl", journalBytes);
    EXPECT_EQ(db.StoreReturnReceipt(40, Number(1), "a", "b"), 0);
    EXPECT_FALSE(fs::exists(ReturnFile().string() + ".jnl"));
    std::vector<uint8_t> expected = after;
    const ReceiptKey k40 = MakeReceiptKey(40, Number(1), "a", "b");
    expected.insert(expected.end(), k40.begin(), k40.end());
    EXPECT_EQ(Records(ReturnFile()), expected);
}

// A full-length journal whose bytes changed (its digest no longer holds) is
// never replayed into the file, wherever the change is: it is dropped.
TEST_F(ReceiptDatabaseTest, ADamagedJournalOfFullLengthIsNeverReplayed) {
    for (uint32_t t : {10u, 30u}) {
        ASSERT_EQ(db.StoreReturnReceipt(t, Number(1), "a", "b"), 0);
    }
    const std::vector<uint8_t> before = Records(ReturnFile());
    // The journal of inserting time 20 at record 1, with the file's tail.
    const ReceiptKey k20 = MakeReceiptKey(20, Number(1), "a", "b");
    std::vector<uint8_t> journal = {'V', 'R', 'C', 'J', 'N', 'L', '0', '1'};
    for (uint64_t v : {uint64_t{kReturnRecordSize}, uint64_t{2 * kReturnRecordSize}}) {
        for (int i = 7; i >= 0; --i)
            journal.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    journal.insert(journal.end(), k20.begin(), k20.end());
    journal.insert(journal.end(), before.begin() + kReturnRecordSize, before.end());
    uint8_t digest[16];
    DigestBuffer(journal.data(), static_cast<uint32_t>(journal.size()), digest);
    journal.insert(journal.end(), digest, digest + 16);
    // A byte of the offset, of the records, and of the digest.
    for (size_t at : {size_t{15}, size_t{24 + 3}, journal.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> damaged = journal;
        damaged[at] ^= 0x20;
        WriteFileBytes(ReturnFile().string() + ".jnl", damaged);
        EXPECT_FALSE(db.LookupReturnReceipt(20, Number(1), "a", "b"));
        EXPECT_FALSE(fs::exists(ReturnFile().string() + ".jnl"));
        EXPECT_EQ(Records(ReturnFile()), before);
    }
}

// Crash safety, proven by stopping the writer after each of its file-system
// calls in turn: a child process makes the change and ends (as a crash
// would, with no clean-up) right after its n-th call; the parent then opens
// what is left. Every record committed before stays, the change is there or
// not, and the database takes the next record as usual.
int g_stopAt = 0;
int g_steps = 0;

void StopAtStep() {
    if (++g_steps == g_stopAt) {
        ::_exit(42);
    }
}

// True when the child stopped at step n; false when the change ended first.
bool StoppedAfterStep(int n, const std::function<void()>& change) {
    const pid_t child = ::fork();
    if (child == 0) {
        g_stopAt = n;
        g_steps = 0;
        platform::SetFileSystemStepHook(StopAtStep);
        change();
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

TEST(ReceiptDatabaseCrash, AChangeStoppedAfterAnyFileSystemCallKeepsEveryCommittedRecord) {
    enum class Start { kNone, kSorted, kDamaged };
    struct Row {
        const char* what;
        Start start;
        bool certified;  // the change overwrites a certified record's key
        uint32_t time;   // of the record stored
    } const rows[] = {
        {"the first record makes the file", Start::kNone, false, 5},
        {"an insert in the middle", Start::kSorted, false, 7},
        {"an append", Start::kSorted, false, 99},
        {"a certified key overwritten", Start::kSorted, true, 4},
        {"the repair of a damaged file", Start::kDamaged, false, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Committed: times 2, 4, 6, 8, 10 in both files, made once per row.
        const fs::path start = DataFolder() / (std::to_string(&row - rows) + "-start");
        fs::create_directories(start);
        std::vector<uint32_t> committed;
        if (row.start != Start::kNone) {
            CReceiptDatabase db(start.string());
            for (uint32_t t = 2; t <= 10; t += 2) {
                ASSERT_EQ(db.StoreReturnReceipt(t, Number(1), "a", "b"), 0);
                ASSERT_EQ(db.StoreCertifiedReceipt(t, Number(1), "a", "b", MessageKey(1)), 0);
                committed.push_back(t);
            }
        }
        if (row.start == Start::kDamaged) {
            const fs::path file = start / kReturnReceiptFile;
            std::vector<uint8_t> bytes = ReadFileBytes(file);
            bytes.resize(bytes.size() + 3, 0x42);
            WriteFileBytes(file, bytes);
        }
        int n = 1;
        int journalSightings = 0;
        for (;; ++n) {
            SCOPED_TRACE(n);
            ASSERT_LT(n, 200);
            const fs::path folder =
                DataFolder() / (std::to_string(&row - rows) + "-" + std::to_string(n));
            fs::copy(start, folder);
            const bool stopped = StoppedAfterStep(n, [&] {
                CReceiptDatabase writer(folder.string());
                if (row.certified) {
                    writer.StoreCertifiedReceipt(row.time, Number(1), "a", "b", MessageKey(2));
                } else {
                    writer.StoreReturnReceipt(row.time, Number(1), "a", "b");
                }
            });

            // What is left, as the next run of the program opens it.
            auto checkLeft = [&](const fs::path& left, bool changeMayBeMissing) {
                CReceiptDatabase reader(left.string());
                if (row.certified) {
                    CBigNumber192 key;
                    ASSERT_TRUE(reader.LookupCertifiedReceipt(row.time, Number(1), "a", "b", &key));
                    EXPECT_TRUE(key.Compare(MessageKey(2)) == 0 ||
                                (changeMayBeMissing && key.Compare(MessageKey(1)) == 0));
                } else if (!changeMayBeMissing) {
                    EXPECT_TRUE(reader.LookupReturnReceipt(row.time, Number(1), "a", "b"));
                }
                EXPECT_EQ(reader.StoreReturnReceipt(1000, Number(3), "a", "b"), 0);
                EXPECT_TRUE(reader.LookupReturnReceipt(1000, Number(3), "a", "b"));
                for (uint32_t t : committed) {
                    EXPECT_TRUE(reader.LookupReturnReceipt(t, Number(1), "a", "b")) << t;
                    CBigNumber192 key;
                    EXPECT_TRUE(reader.LookupCertifiedReceipt(t, Number(1), "a", "b", &key)) << t;
                }
                for (const char* file : {kReturnReceiptFile, kCertifiedReceiptFile}) {
                    EXPECT_FALSE(fs::exists(left / (std::string(file) + ".jnl"))) << file;
                }
            };
            // A journal left behind is replayed by the next open; that open
            // may be stopped after any of its calls as well. Tried once per
            // change: where the journal has just been written whole (the
            // second stop that finds one, after its write) and the file is
            // not touched yet, so the replay makes the whole change.
            bool journalled = false;
            for (const char* file : {kReturnReceiptFile, kCertifiedReceiptFile}) {
                journalled = journalled || fs::exists(folder / (std::string(file) + ".jnl"));
            }
            journalled = journalled && ++journalSightings == 2;
            for (int m = 1; journalled; ++m) {
                SCOPED_TRACE("replay stopped after call " + std::to_string(m));
                ASSERT_LT(m, 50);
                const fs::path replay = folder.string() + "-replay-" + std::to_string(m);
                fs::copy(folder, replay);
                const bool replayStopped = StoppedAfterStep(m, [&] {
                    CReceiptDatabase opener(replay.string());
                    opener.LookupReturnReceipt(row.time, Number(1), "a", "b");
                    opener.LookupCertifiedReceipt(row.time, Number(1), "a", "b", nullptr);
                });
                checkLeft(replay, true);
                if (!replayStopped)
                    break;
            }
            checkLeft(folder, stopped);
            if (!stopped) {
                break;
            }
        }
        // Every change here takes several calls: the loop stopped each one.
        EXPECT_GT(n, 3);
        // Every change to a file already there goes through the journal.
        EXPECT_EQ(journalSightings >= 2, row.start != Start::kNone);
    }
}

}  // namespace
}  // namespace vantrel
