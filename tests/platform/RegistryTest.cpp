/*
 * Exercises a registry kept in hive files under XDG_CONFIG_HOME, through free functions that take
 * a root, a key path and a value name. The hive files are the only state the calls share, so the
 * tests choose a store by setting that variable before the first call that uses it. The early
 * tests fix the rules for naming, creating and deleting keys and values. The last ones start
 * separate writer processes on one hive and count what is left once all of them have ended.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/XdgFolders.h"
#include "tests/support/TestEnvironment.h"

// Handed to posix_spawn so that the writers inherit the current XDG_CONFIG_HOME, including one set
// by setenv in the test, and open the same hive.
extern char** environ;

namespace vantrel::platform {
namespace {

constexpr RegistryRoot HKLM = RegistryRoot::LocalMachine;
constexpr RegistryRoot HKCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot HKCR = RegistryRoot::ClassesRoot;

// Values are stored as raw bytes; a Dword is written low byte first, so {7, 0, 0, 0} stands for 7.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> list) {
    return list;
}

TEST(Registry, MissingKeyMissingValueAndEmptyValueAreDifferent) {
    RegistryValue value;
    // The steps go from no key, to a key without the value, to a value without data, and each must
    // give its own status.
    EXPECT_EQ(RegQueryValue(HKCU, "Software\\A", "v", value), RegistryStatus::KeyMissing);

    ASSERT_EQ(RegCreateKey(HKCU, "Software\\A"), RegistryStatus::Ok);
    EXPECT_EQ(RegQueryValue(HKCU, "Software\\A", "v", value), RegistryStatus::ValueMissing);

    ASSERT_EQ(RegSetValue(HKCU, "Software\\A", "v", RegistryType::Binary, {}), RegistryStatus::Ok);
    ASSERT_EQ(RegQueryValue(HKCU, "Software\\A", "v", value), RegistryStatus::Ok);
    // An empty value is a successful result, so callers have to go by the status; empty data does
    // not mean that the value is missing. The type is kept even with no data.
    EXPECT_TRUE(value.data.empty());
    EXPECT_EQ(value.type, RegistryType::Binary);
}

TEST(Registry, KeyPathsAndValueNamesIgnoreCaseAndSeparatorForm) {
    ASSERT_EQ(RegSetValue(HKLM, "SOFTWARE\\Orvek\\Vantrel", "ReadFile", RegistryType::String,
                          RegStringData("/home/ann/a.qel")),
              RegistryStatus::Ok);
    RegistryValue value;
    // This spelling mixes a slash, a doubled backslash and a trailing one with other letter case,
    // and must still reach the key written above.
    ASSERT_EQ(RegQueryValue(HKLM, "software/orvek\\\\VANTREL\\", "readfile", value),
              RegistryStatus::Ok);
    EXPECT_EQ(value.data, RegStringData("/home/ann/a.qel"));
    EXPECT_EQ(value.type, RegistryType::String);

    // A rewrite under another spelling replaces the one value.
    ASSERT_EQ(RegSetValue(HKLM, "Software\\ORVEK\\vantrel", "READFILE", RegistryType::Dword,
                          Bytes({1, 0, 0, 0})),
              RegistryStatus::Ok);
    std::vector<std::string> names;
    ASSERT_EQ(RegEnumValueNames(HKLM, "software\\orvek\\vantrel", names), RegistryStatus::Ok);
    EXPECT_EQ(names.size(), 1u);
    ASSERT_EQ(RegQueryValue(HKLM, "SOFTWARE\\Orvek\\Vantrel", "ReadFile", value),
              RegistryStatus::Ok);
    // The type changed from String to Dword along with the data, so a rewrite replaces the whole
    // value.
    EXPECT_EQ(value.type, RegistryType::Dword);
}

TEST(Registry, WritingCreatesTheKeyAndItsParents) {
    ASSERT_EQ(RegSetValue(HKCU, "a\\b\\c", "x", RegistryType::Dword, Bytes({7, 0, 0, 0})),
              RegistryStatus::Ok);
    // The parents made on the way are real keys that can be found by themselves, although none of
    // them has a value.
    EXPECT_TRUE(RegKeyExists(HKCU, "a"));
    EXPECT_TRUE(RegKeyExists(HKCU, "A\\B"));
    EXPECT_TRUE(RegKeyExists(HKCU, "a\\b\\c"));
    EXPECT_FALSE(RegKeyExists(HKCU, "a\\b\\c\\d"));
}

TEST(Registry, HivesAreSeparateAndClassesRootStartsEmpty) {
    ASSERT_EQ(RegSetValue(HKLM, "k", "v", RegistryType::Dword, Bytes({1, 0, 0, 0})),
              RegistryStatus::Ok);
    RegistryValue value;
    // The same key name was just written under HKLM; KeyMissing shows that the roots do not fall
    // through to one another.
    EXPECT_EQ(RegQueryValue(HKCU, "k", "v", value), RegistryStatus::KeyMissing);
    EXPECT_EQ(RegQueryValue(HKCR, ".pdf", "Content Type", value), RegistryStatus::KeyMissing);

    const auto folder = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "vantrel";
    EXPECT_TRUE(std::filesystem::exists(folder / "hklm.db"));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Registry, DeletingAKeyTreeSparesKeysThatOnlyShareAPrefix) {
    // r\lists and r\list_ begin with the same letters as r\list but are its siblings. Only r\list
    // itself and paths that go on with a separator, such as r\list\inbox, belong to the tree.
    for (const char* key :
         {"r\\list", "r\\list\\inbox", "r\\list\\inbox\\x", "r\\lists", "r\\list_"}) {
        ASSERT_EQ(RegSetValue(HKCU, key, "v", RegistryType::Dword, Bytes({1, 0, 0, 0})),
                  RegistryStatus::Ok);
    }
    ASSERT_EQ(RegDeleteKeyTree(HKCU, "R\\LIST"), RegistryStatus::Ok);
    EXPECT_FALSE(RegKeyExists(HKCU, "r\\list"));
    EXPECT_FALSE(RegKeyExists(HKCU, "r\\list\\inbox\\x"));
    EXPECT_TRUE(RegKeyExists(HKCU, "r\\lists"));
    EXPECT_TRUE(RegKeyExists(HKCU, "r\\list_"));
    RegistryValue value;
    // The status is KeyMissing and not ValueMissing: the subkey went together with its value.
    EXPECT_EQ(RegQueryValue(HKCU, "r\\list\\inbox", "v", value), RegistryStatus::KeyMissing);
    EXPECT_EQ(RegDeleteKeyTree(HKCU, "r\\list"), RegistryStatus::KeyMissing);
}

TEST(Registry, DeletingAValue) {
    ASSERT_EQ(RegSetValue(HKCU, "k", "v", RegistryType::Dword, Bytes({1, 0, 0, 0})),
              RegistryStatus::Ok);
    EXPECT_EQ(RegDeleteValue(HKCU, "k", "V"), RegistryStatus::Ok);
    EXPECT_EQ(RegDeleteValue(HKCU, "k", "v"), RegistryStatus::ValueMissing);
    // Removing the last value leaves the key in place, which is why the second delete reports a
    // missing value and not a missing key.
    EXPECT_TRUE(RegKeyExists(HKCU, "k"));
}

TEST(Registry, AHiveThatCannotBeOpenedFailsEveryCall) {
    // The config folder is a file: no hive can be made there.
    const auto config = vantrel::test::TestRoot() / "blocked";
    vantrel::test::WriteFileBytes(config, {1});
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    RegistryValue value;
    // Failed is distinct from KeyMissing, so a store that cannot be read is not mistaken for one
    // that has no such key and then filled with defaults.
    EXPECT_EQ(RegQueryValue(HKCU, "k", "v", value), RegistryStatus::Failed);
    EXPECT_EQ(RegSetValue(HKCU, "k", "v", RegistryType::Dword, Bytes({1, 0, 0, 0})),
              RegistryStatus::Failed);
}

// Starts one writer process per prefix, each writing `count` values into
// HKCU "shared"; they all begin at the same moment. Waits for every one and
// expects each to have reported success.
void RunWriters(const std::vector<std::string>& prefixes, int count) {
    const std::string writer = std::string(VANTREL_REGISTRY_WRITER);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // An absolute wall-clock time in milliseconds, which every process can compare with its own
    // clock. With tv_sec 1000 and tv_nsec 250000000 it is 1000000 + 250 + 300 = 1000550. The 300
    // ms give time to start all the writers before the first one begins.
    const long long start = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + 300;
    std::vector<pid_t> children;
    for (const std::string& prefix : prefixes) {
        std::vector<std::string> args = {writer, prefix, std::to_string(count),
                                         std::to_string(start)};
        // argv points into the strings of args, so it is filled only after args is complete, and
        // args must live until posix_spawn returns. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns the error number itself and does not set errno, so 0 is the only
        // success.
        ASSERT_EQ(posix_spawn(&pid, writer.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    // Waiting starts only after every writer has been spawned; waiting inside the first loop would
    // run them one after another, with no contention. When this loop has finished, the caller can
    // count a store that no longer changes.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A writer killed by a signal has no meaningful exit status, so a normal exit is checked
        // first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Two processes write 150 values each into the same key at the same time;
// every value of both must be there afterwards.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    // Making the key first means that the hive already exists, so this test is about concurrent
    // writes alone and not about creating the file.
    ASSERT_EQ(RegCreateKey(HKCU, "shared"), RegistryStatus::Ok);
    RunWriters({"a", "b"}, 150);
    std::vector<std::string> names;
    ASSERT_EQ(RegEnumValueNames(HKCU, "shared", names), RegistryStatus::Ok);
    // The two prefixes keep the names apart, so 2 x 150 = 300 distinct values must remain; a lost
    // update would show as a lower count.
    EXPECT_EQ(names.size(), 300u);
}

// Eight processes write their first values to a hive that does not exist yet:
// the one that makes it and the seven that find it half made all succeed, and
// nothing is lost.
TEST(Registry, EightProcessesMakingAFreshHiveLoseNothing) {
    // Whether the writers really collide depends on timing, so the race is run three times, each
    // in a config folder of its own where no hive exists yet.
    for (int round = 0; round < 3; ++round) {
        setenv("XDG_CONFIG_HOME",
               (vantrel::test::TestRoot() / ("fresh" + std::to_string(round))).c_str(), 1);
        // Confirms that the path follows the new variable and that nothing has made the hive. No
        // registry call may come before RunWriters here, or this process would create the file and
        // the race would be gone.
        ASSERT_FALSE(std::filesystem::exists(HivePath(HKCU)));
        std::vector<std::string> prefixes;
        for (int i = 0; i < 8; ++i)
            prefixes.push_back("p" + std::to_string(i) + "_");
        RunWriters(prefixes, 3);
        std::vector<std::string> names;
        ASSERT_EQ(RegEnumValueNames(HKCU, "shared", names), RegistryStatus::Ok);
        // 8 writers x 3 values = 24. The parent opens the hive only now, after all the writers
        // have ended.
        EXPECT_EQ(names.size(), 24u) << "round " << round;
    }
}

}  // namespace
}  // namespace vantrel::platform
