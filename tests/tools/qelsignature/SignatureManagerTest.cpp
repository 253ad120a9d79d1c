/*
 * Tests the making, renewing, importing and re-encrypting of key files, partly by running the
 * qelsignature program and partly by calling its functions in this process. Both sides find the
 * same files through the environment variables of the current test, so a key made by the program
 * can be unlocked here with the key store's own loader. Failure cases look at the disk as well as
 * at the result: no file may appear, or the one there must keep its bytes. The publisher passed in
 * decides whether a registration succeeds, so no server is needed for the calls made in this
 * process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "security/keystore/KeyFileFormat.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "tests/security/keystore/KeyStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Runs qelsignature with `input` on its standard input; the exit code.
int RunTool(const std::string& arguments, const std::string& input, std::string* output = nullptr) {
    // The command goes through the shell, so the paths are put in single quotes and `arguments`
    // must come ready quoted. Standard error joins standard output in one file under the test
    // root.
    std::string outPath = (test::TestRoot() / "tool-output.txt").string();
    std::string command =
        std::string("'") + QELSIGNATURE_PATH + "' " + arguments + " > '" + outPath + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "w");
    EXPECT_NE(pipe, nullptr);
    std::fputs(input.c_str(), pipe);
    // pclose ends the tool's input and waits for it to finish, so the output file is complete when
    // it is read below.
    int status = pclose(pipe);
    if (output != nullptr) {
        std::vector<uint8_t> bytes = test::ReadFileBytes(outPath);
        output->assign(bytes.begin(), bytes.end());
    }
    // A tool ended by a signal gives -1, which is no exit code, so it is not taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `keyId` works both ways: zero on entry asks for the newest entry and receives its id, while an
// id already in it asks for that entry. Reusing a variable from an earlier call therefore asks for
// the same key again.
Result Unlock(const std::string& address, const std::string& phrase, CPrivateKeyInfo& key,
              CBigNumber128& keyId) {
    return LoadOwnPrivateKeyWithPassPhrase(test::KeyFilePathOf(address), phrase, key, keyId);
}

class SignatureManagerTest : public testing::Test {
protected:
    // Many tests use the key store in this process, so a pass phrase it remembered would otherwise
    // reach the next test.
    void TearDown() override { ForgetPassPhrase(); }
};

TEST_F(SignatureManagerTest, CreatedKeyFileUnlocksWithTheLibrary) {
    std::string output;
    // The address is typed in mixed case, but the key file is looked for under the lower-case one.
    ASSERT_EQ(RunTool("create Frank@Example.net --passphrase-stdin", "blue moon\n", &output), 0)
        << output;
    const std::string path = test::KeyFilePathOf("frank@example.net");
    // The path is the last line; without a signature server the tool says
    // before it that the key is not registered.
    EXPECT_TRUE(output.ends_with("\n" + path + "\n") || output == path + "\n") << output;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Just the owner may read or write a key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    ASSERT_EQ(Unlock("frank@example.net", "blue moon", key, keyId), 0);
    CPublicKeyInfo publicKey;
    ASSERT_EQ(LoadPublicKey("frank@example.net", publicKey), 0);
    // The private key and the public key are loaded by separate calls and have to agree on modulus
    // and id.
    EXPECT_EQ(key.n.Compare(publicKey.modulus), 0);
    EXPECT_EQ(keyId.Compare(publicKey.keyId), 0);
    EXPECT_EQ(Unlock("frank@example.net", "blue mood", key, keyId), E_SIG_VERIFY_FAILED);

    ASSERT_EQ(RunTool("list", "", &output), 0);
    // The list shows the address as it was typed at creation, not in the lower-case form used for
    // lookup.
    EXPECT_EQ(output, "Frank@Example.net\tstatus 1\n");

    // A second key for the same address is refused; the first one stays.
    std::vector<uint8_t> before = test::ReadFileBytes(path);
    // The address differs from the first one in case alone and still counts as the same owner.
    EXPECT_NE(RunTool("create frank@example.net --passphrase-stdin", "other\n"), 0);
    EXPECT_EQ(test::ReadFileBytes(path), before);
    // Key files are written under a temporary name containing ".new"; a refused creation must not
    // leave one behind.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        EXPECT_EQ(entry.path().string().find(".new"), std::string::npos);
    }
}

TEST_F(SignatureManagerTest, BadInputIsRefused) {
    EXPECT_NE(RunTool("create not-an-address --passphrase-stdin", "phrase\n"), 0);
    // An empty line is an empty pass phrase, and the next call gives one of 129 characters. Both
    // use a valid address, so the pass phrase is the reason for the refusal.
    EXPECT_NE(RunTool("create a@example.net --passphrase-stdin", "\n"), 0);
    EXPECT_NE(RunTool("create a@example.net --passphrase-stdin", std::string(129, 'x') + "\n"), 0);
    EXPECT_NE(RunTool("frobnicate", ""), 0);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("a@example.net")));
}

// The signature manager refuses to work in a folder others can change, and
// says which one; nothing is made.
TEST_F(SignatureManagerTest, AFolderOthersCanChangeIsRefusedAndNamed) {
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "vantrel";
    fs::create_directories(data);
    // The mode given at creation is cut by the umask, so it takes a chmod to get exactly 0777.
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    std::string output;
    EXPECT_NE(RunTool("create nia@example.net --passphrase-stdin", "phrase\n", &output), 0);
    EXPECT_NE(output.find(data.string()), std::string::npos) << output;
    EXPECT_NE(RunTool("list", "", &output), 0);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("nia@example.net")));
    // With the mode back at 0700 the same command succeeds, which shows that the folder's mode was
    // what stood in the way.
    ASSERT_EQ(::chmod(data.c_str(), 0700), 0);
    EXPECT_EQ(RunTool("create nia@example.net --passphrase-stdin", "phrase\n", &output), 0)
        << output;
}

TEST_F(SignatureManagerTest, NoKeyIsMadeWithoutADataFolder) {
    // A regular file where a parent folder should be makes folder creation fail even for root,
    // whom permission bits would not stop.
    const fs::path blocker = test::TestRoot() / "not-a-folder";
    test::WriteFileBytes(blocker.string(), {0});
    setenv("XDG_DATA_HOME", (blocker / "share").c_str(), 1);
    CNoKeyPublisher publisher;
    std::string path;
    EXPECT_EQ(CreateIdentity("mia@example.net", "phrase", static_cast<uint32_t>(std::time(nullptr)),
                             kDefaultKeyLifetime, publisher, path),
              E_KEY_WRITE);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("mia@example.net")));
}

TEST_F(SignatureManagerTest, AddressTheKeyStoreCannotReadBackIsRefused) {
    // The key store reads an owner address of at most 1,023 characters.
    const std::string longest = std::string(1023 - 12, 'a') + "@example.net";
    // "@example.net" has 12 characters, so `longest` is 1011 + 12 = 1023 long and this one is
    // 1024, just over the limit.
    const std::string tooLong = "a" + longest;
    CNoKeyPublisher publisher;
    std::string path;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_EQ(CreateIdentity(tooLong, "phrase", now, kDefaultKeyLifetime, publisher, path),
              E_APP_BAD_ADDRESS);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf(tooLong)));
    ASSERT_EQ(CreateIdentity(longest, "phrase", now, kDefaultKeyLifetime, publisher, path), 0);
    std::vector<std::string> addresses;
    // Listing goes back through the key store, so it shows that an address of the full length can
    // also be read.
    ASSERT_EQ(ListKeyFiles(addresses, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(addresses, std::vector<std::string>{longest});

    // Nor is a key file of such an owner imported.
    CPrivateKeyInfo key = test::TestKey(2, test::DayAgo(), test::InAYear());
    std::string source = (test::TestRoot() / "long.qky").string();
    // The file is well formed and correctly signed apart from its long owner, so the address is
    // what the import refuses.
    test::WriteFileBytes(source, test::BuildFile(test::MakeContent(tooLong, {key}, "x"), key));
    std::string imported;
    EXPECT_EQ(ImportKeyFile(source, publisher, imported), E_KEY_READ);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf(tooLong)));
}

TEST_F(SignatureManagerTest, PassPhraseLinesFromStandardInputAreTakenAsTyped) {
    // A line ended by CR LF gives the pass phrase without the CR, which no
    // prompt could ever be given.
    ASSERT_EQ(RunTool("create judy@example.net --passphrase-stdin", "two words\r\n"), 0);
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    EXPECT_EQ(Unlock("judy@example.net", "two words", key, keyId), 0);

    // Nothing on standard input is said, and nothing is made.
    std::string output;
    // Here the input ends before any line has come, unlike the lone newline in BadInputIsRefused,
    // which is an empty phrase.
    EXPECT_NE(RunTool("create kim@example.net --passphrase-stdin", "", &output), 0);
    EXPECT_NE(output.find("no pass phrase"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("kim@example.net")));
}

// Reads from a pseudo-terminal's master until `text` has come or a few
// seconds have passed.
bool AwaitOutput(int master, const std::string& text) {
    std::string seen;
    // A silent terminal is given up after 100 waits of 50 ms, about 5 seconds. The output may come
    // in pieces, so the search runs over all that was read so far.
    for (int round = 0; round < 100 && seen.find(text) == std::string::npos; ++round) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 50) > 0) {
            char buffer[256];
            ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            seen.append(buffer, static_cast<size_t>(got));
        }
    }
    return seen.find(text) != std::string::npos;
}

TEST_F(SignatureManagerTest, InterruptedTerminalPromptGivesTheEchoBack) {
    int master = -1, terminal = -1;
    // This process keeps its own descriptor for the terminal side, so the settings can still be
    // read after the tool has died.
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(terminal, &before), 0);
    // Echo has to be on at the start, or finding it on at the end would prove nothing.
    ASSERT_NE(before.c_lflag & ECHO, 0u);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The pseudo-terminal becomes the tool's controlling terminal.
        setsid();
        // A terminal can become the controlling one just for a session leader that has none yet,
        // so setsid has to come first.
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        execl(QELSIGNATURE_PATH, "qelsignature", "create", "lee@example.net", nullptr);
        // Reached when execl fails. _exit skips the exit handlers and stream buffers copied from
        // the test program by fork.
        _exit(127);
    }
    EXPECT_TRUE(AwaitOutput(master, "pass phrase"));
    // The prompt has turned the echo off; Ctrl-C in the middle of a phrase.
    for (int round = 0; round < 100; ++round) {
        termios during{};
        if (tcgetattr(terminal, &during) == 0 && (during.c_lflag & ECHO) == 0) {
            break;
        }
        usleep(20000);
    }
    // There is no newline, so the tool is still waiting for the rest of the line when the signal
    // comes.
    ASSERT_EQ(write(master, "half", 4), 4);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The tool must really die of SIGINT, not exit with a code, so that its parent can tell an
    // interruption from a failure.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;

    termios after{};
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("lee@example.net")));
    close(master);
    close(terminal);
}

TEST_F(SignatureManagerTest, RenewKeepsTheOlderKeyForOldMail) {
    CNoKeyPublisher publisher;
    std::string path;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // The first key is dated 100 seconds back, so the renewed one has a later creation time and is
    // clearly the newest.
    ASSERT_EQ(CreateIdentity("grace@example.net", "first", now - 100, kDefaultKeyLifetime,
                             publisher, path),
              0);
    CPrivateKeyInfo first;
    CBigNumber128 firstId;
    ASSERT_EQ(Unlock("grace@example.net", "first", first, firstId), 0);

    EXPECT_EQ(RenewIdentity("grace@example.net", "wrong", now, kDefaultKeyLifetime, publisher),
              E_SIG_VERIFY_FAILED);
    ASSERT_EQ(RenewIdentity("grace@example.net", "first", now, kDefaultKeyLifetime, publisher), 0);

    CPrivateKeyInfo newest;
    CBigNumber128 newestId;
    ASSERT_EQ(Unlock("grace@example.net", "first", newest, newestId), 0);
    EXPECT_NE(newest.n.Compare(first.n), 0);
    CPrivateKeyInfo older;
    // Passing the first key's id asks for that entry; with a zero id the call above got the
    // newest.
    CBigNumber128 olderId = firstId;
    ASSERT_EQ(Unlock("grace@example.net", "first", older, olderId), 0);
    EXPECT_EQ(older.n.Compare(first.n), 0);
}

// Registers nothing until told to, and notes what it was asked.
class ScriptedPublisher : public IKeyPublisher {
public:
    Result PublishKey(std::string_view, const CPublicKeyInfo&) override { return answer; }
    Result PublishKeyPair(std::string_view, const CPrivateKeyInfo& key,
                          const CPrivateKeyInfo* previous) override {
        published.push_back(key.PublicKey());
        // An empty key stands for "no previous key", which keeps the two vectors in step: entry i
        // of both belongs to the same call.
        previousKeys.push_back(previous ? previous->PublicKey() : CPublicKeyInfo());
        return answer;
    }
    void AnnounceKeyCreated() override { ++announced; }
    // Failure is the default and plays the unreachable server; a test sets 0 to let registrations
    // through.
    Result answer = E_FAIL;
    std::vector<CPublicKeyInfo> published, previousKeys;
    int announced = 0;
};

TEST_F(SignatureManagerTest, RenewedKeyWaitsForItsRegistrationBeforeItIsUsed) {
    CNoKeyPublisher none;
    std::string path;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    const std::string address = "judy@example.net";
    ASSERT_EQ(CreateIdentity(address, "old phrase", now - 100, kDefaultKeyLifetime, none, path), 0);
    CPrivateKeyInfo first;
    CBigNumber128 firstId;
    ASSERT_EQ(Unlock(address, "old phrase", first, firstId), 0);
    // These bytes are compared after the failed renewals to show that the file in use was not
    // touched.
    const std::vector<uint8_t> keyFile = test::ReadFileBytes(path);

    // The server cannot be reached: the key file stays as it was, twice; the
    // second renewal tries the same new key again instead of making another.
    ScriptedPublisher offline;
    EXPECT_EQ(RenewIdentity(address, "old phrase", now, kDefaultKeyLifetime, offline), E_FAIL);
    EXPECT_EQ(RenewIdentity(address, "old phrase", now, kDefaultKeyLifetime, offline), E_FAIL);
    EXPECT_TRUE(HasPendingRenewal(address));
    EXPECT_EQ(test::ReadFileBytes(path), keyFile);
    EXPECT_EQ(offline.announced, 0);
    ASSERT_EQ(offline.published.size(), 2u);
    EXPECT_EQ(offline.published[0].keyId.Compare(offline.published[1].keyId), 0);
    // The previous key handed over is the one still in the key file, so the publisher sees both
    // the old and the new pair.
    EXPECT_EQ(offline.previousKeys[0].keyId.Compare(first.PublicKey().keyId), 0);

    // A new pass phrase meanwhile reaches the waiting renewal as well.
    ASSERT_EQ(ChangePassPhrase(address, "old phrase", "new phrase"), 0);

    ScriptedPublisher online;
    online.answer = 0;
    // The waiting key is opened with the new phrase here, so this would fail if the change had
    // reached just the key file.
    ASSERT_EQ(RegisterIdentity(address, "new phrase", online), 0);
    EXPECT_FALSE(HasPendingRenewal(address));
    EXPECT_EQ(online.announced, 1);
    ASSERT_EQ(online.published.size(), 1u);
    // The key registered now is the one offered while the server was away, not a newly made one.
    EXPECT_EQ(online.published[0].keyId.Compare(offline.published[0].keyId), 0);
    EXPECT_EQ(online.previousKeys[0].keyId.Compare(first.PublicKey().keyId), 0);
    CPrivateKeyInfo newest;
    CBigNumber128 newestId;
    ASSERT_EQ(Unlock(address, "new phrase", newest, newestId), 0);
    EXPECT_EQ(newestId.Compare(online.published[0].keyId), 0);
    CBigNumber128 olderId = firstId;
    // The older entry, asked for by its id, also opens with the new phrase after the switch.
    EXPECT_EQ(Unlock(address, "new phrase", newest, olderId), 0);

    // With nothing pending, register registers the key file's own key.
    ScriptedPublisher again;
    again.answer = 0;
    EXPECT_EQ(RegisterIdentity(address, "new phrase", again), 0);
    ASSERT_EQ(again.published.size(), 1u);
    EXPECT_EQ(again.published[0].keyId.Compare(newestId), 0);
    // A zero modulus is what ScriptedPublisher records for a null previous key: without a renewal
    // there is no key to replace.
    EXPECT_TRUE(again.previousKeys[0].modulus.IsZero());
}

TEST_F(SignatureManagerTest, NewPassPhraseReencryptsEveryEntry) {
    CNoKeyPublisher publisher;
    std::string path;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    ASSERT_EQ(CreateIdentity("heidi@example.net", "old phrase", now - 100, kDefaultKeyLifetime,
                             publisher, path),
              0);
    CPrivateKeyInfo first;
    CBigNumber128 firstId;
    ASSERT_EQ(Unlock("heidi@example.net", "old phrase", first, firstId), 0);
    ASSERT_EQ(RenewIdentity("heidi@example.net", "old phrase", now, kDefaultKeyLifetime, publisher),
              0);

    // The first input line is the old phrase and the second the new one. The refused attempt must
    // change nothing, since the next command still gives "old phrase".
    EXPECT_NE(RunTool("passphrase heidi@example.net --passphrase-stdin", "bad\nnew phrase\n"), 0);
    ASSERT_EQ(
        RunTool("passphrase heidi@example.net --passphrase-stdin", "old phrase\nnew phrase\n"), 0);
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    EXPECT_EQ(Unlock("heidi@example.net", "old phrase", key, keyId), E_SIG_VERIFY_FAILED);
    // Zero asks for the newest entry, whatever id the failed call may have left here.
    keyId.SetZero();
    EXPECT_EQ(Unlock("heidi@example.net", "new phrase", key, keyId), 0);
    CBigNumber128 olderId = firstId;
    // The file now holds two entries; this opens the older one, so re-encrypting the newest alone
    // would be noticed.
    ASSERT_EQ(Unlock("heidi@example.net", "new phrase", key, olderId), 0);
    EXPECT_EQ(key.n.Compare(first.n), 0);
}

TEST_F(SignatureManagerTest, ImportChecksTheFileAndPlacesItUnderItsOwnersName) {
    CPrivateKeyInfo key = test::TestKey(2, test::DayAgo(), test::InAYear());
    std::vector<uint8_t> file =
        test::BuildFile(test::MakeContent("ivan@example.net", {key}, "imported"), key);
    std::string source = (test::TestRoot() / "backup.qky").string();

    std::vector<uint8_t> damaged = file;
    // One changed bit is enough for a refusal. The trailer is left as it was, unlike in the
    // renewal test, which repairs it.
    damaged[50] ^= 1;
    test::WriteFileBytes(source, damaged);
    EXPECT_NE(RunTool("import '" + source + "'", ""), 0);
    EXPECT_FALSE(fs::exists(test::KeyFilePathOf("ivan@example.net")));

    test::WriteFileBytes(source, file);
    std::string output;
    ASSERT_EQ(RunTool("import '" + source + "'", "", &output), 0) << output;
    // An import keeps the file byte for byte, so its pass phrase and signature stay as they were.
    EXPECT_EQ(test::ReadFileBytes(test::KeyFilePathOf("ivan@example.net")), file);
    CPrivateKeyInfo unlocked;
    CBigNumber128 keyId;
    EXPECT_EQ(Unlock("ivan@example.net", "imported", unlocked, keyId), 0);

    // Another key file for the same owner does not replace the one there.
    CPrivateKeyInfo other = test::TestKey(1, test::DayAgo(), test::InAYear());
    test::WriteFileBytes(
        source, test::BuildFile(test::MakeContent("ivan@example.net", {other}, "x"), other));
    // This file is sound too, so the refusal comes from the name already being taken.
    EXPECT_NE(RunTool("import '" + source + "'", ""), 0);
    EXPECT_EQ(test::ReadFileBytes(test::KeyFilePathOf("ivan@example.net")), file);
}

// A key that is not active yet (status 0) or has expired is still its
// owner's to renew, but only from a key file the key store would trust
// otherwise: self-signed, and the newest entry the key of its public block.
TEST_F(SignatureManagerTest, RenewalOfAnInactiveOrExpiredKeyChecksTheFileAsTheKeyStoreDoes) {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    struct Case {
        const char* name;
        uint32_t status;
        uint32_t expiry;
    };
    const Case cases[] = {
        {"not active", 0, test::InAYear()},
        {"expired", 1, now - 3600},
    };
    CNoKeyPublisher publisher;
    const std::string address = "olga@example.net";
    const std::string path = test::KeyFilePathOf(address);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys were created 30 days ago, so the one that expired an hour ago still has its
        // expiry after its creation.
        CPrivateKeyInfo key = test::TestKey(0, now - 86400 * 30, c.expiry);
        CPrivateKeyInfo other = test::TestKey(1, now - 86400 * 30, c.expiry);

        // Sound: renewed.
        test::WriteFileBytes(
            path, test::BuildFile(test::MakeContent(address, {key}, "phrase", c.status), key));
        // Success replaces the file at `path`, which is why the steps below write their own file
        // first.
        EXPECT_EQ(RenewIdentity(address, "phrase", now, kDefaultKeyLifetime, publisher), 0);

        // The signed content changed after signing (trailer made right again).
        auto tampered = test::BuildFile(test::MakeContent(address, {key}, "phrase", c.status), key);
        tampered[tampered.size() - kPublicKeyBlockFromEnd + 130] ^= 1;  // inside the creation time
        // With a stale trailer the file would be refused for that, and the check of the
        // self-signature would not be what is tested.
        test::FixTrailer(tampered);
        test::WriteFileBytes(path, tampered);
        EXPECT_NE(RenewIdentity(address, "phrase", now, kDefaultKeyLifetime, publisher), 0);
        EXPECT_EQ(test::ReadFileBytes(path), tampered);

        // Self-signed by another key than the entry's.
        KeyFileContent content = test::MakeContent(address, {key}, "phrase", c.status);
        // The entry holds `key` while the public block and the signature are those of `other`. The
        // signature is right in itself, so it takes a comparison of the key ids to find the
        // mismatch.
        content.publicKey = other.PublicKey();
        const auto foreign = test::BuildFile(content, other);
        test::WriteFileBytes(path, foreign);
        EXPECT_EQ(RenewIdentity(address, "phrase", now, kDefaultKeyLifetime, publisher),
                  E_KEY_ID_MISMATCH);
        // Changing the pass phrase compares the ids as well and must not rewrite such a file.
        EXPECT_EQ(ChangePassPhrase(address, "phrase", "new phrase"), E_KEY_ID_MISMATCH);
        EXPECT_EQ(test::ReadFileBytes(path), foreign);
    }
}

// Plants a file at `target` the moment a temporary file appears in its
// folder, as another program making the same key file at the same time would.
class PlantWhileWriting {
public:
    explicit PlantWhileWriting(const std::string& target) : target_(target) {
        // The watch is in place before the constructor returns, so it covers a write the caller
        // starts afterwards; inotify queues events until the thread reads them. The folder must
        // exist already, or adding the watch fails.
        watch_ = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(watch_, 0);
        EXPECT_GE(inotify_add_watch(watch_, fs::path(target).parent_path().c_str(), IN_CREATE), 0);
        thread_ = std::thread([this] { Run(); });
    }
    ~PlantWhileWriting() {
        // Planted may have joined the thread already, and joining twice would throw.
        if (thread_.joinable()) {
            thread_.join();
        }
        // The descriptor is closed after the join, since the thread polls and reads it until it
        // ends.
        close(watch_);
    }
    // Whether the planted file was made (before ours took the name).
    bool Planted() {
        // Joining first makes it valid to read planted_ without a lock. Call this once per object,
        // after the write being watched has returned.
        thread_.join();
        return planted_;
    }

private:
    void Run() {
        // The events are read in place through a cast, so the buffer needs their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            pollfd ready{watch_, POLLIN, 0};
            // After 20 quiet seconds the thread gives up, so a write that makes no temporary file
            // does not leave the join waiting for ever.
            if (poll(&ready, 1, 20000) != 1) {
                return;
            }
            const ssize_t n = read(watch_, buffer, sizeof buffer);
            // One read can bring several events of different lengths: each is a header followed by
            // `len` bytes of name, and both are added to reach the next.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).find(".new") != std::string::npos) {
                    // O_EXCL makes the open fail when the target is already there, so planted_
                    // stays false if the tested code took the name first.
                    const int fd = open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                    if (fd >= 0) {
                        planted_ = write(fd, "planted", 7) == 7;
                        close(fd);
                    }
                    return;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::string target_;
    int watch_ = -1;
    bool planted_ = false;
    std::thread thread_;
};

// Whichever comes first keeps the name: a key file that appears between the
// check that none exists and the write is never replaced.
TEST_F(SignatureManagerTest, KeyFileMadeMeanwhileIsNeverReplaced) {
    CNoKeyPublisher publisher;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    const std::vector<uint8_t> plantedBytes = {'p', 'l', 'a', 'n', 't', 'e', 'd'};
    int plantedRuns = 0;
    // Which side wins depends on scheduling, so both outcomes are accepted and checked. Each run
    // uses new addresses, so no file from an earlier run is in the way.
    for (int run = 0; run < 3; ++run) {
        const std::string address = "race" + std::to_string(run) + "@example.net";
        const std::string target = test::KeyFilePathOf(address);
        Result result;
        {
            // The block ends this watcher before the import below starts its own in the same way.
            PlantWhileWriting planter(target);
            std::string path;
            result = CreateIdentity(address, "phrase", now, kDefaultKeyLifetime, publisher, path);
            if (planter.Planted()) {
                ++plantedRuns;
                // The loser has to report a write failure and leave the planted bytes alone.
                EXPECT_EQ(result, E_KEY_WRITE);
                EXPECT_EQ(test::ReadFileBytes(target), plantedBytes);
            } else {
                EXPECT_EQ(result, 0);
            }
        }
        // The same for an import.
        CPrivateKeyInfo key = test::TestKey(2, test::DayAgo(), test::InAYear());
        const std::string imported = "import" + std::to_string(run) + "@example.net";
        std::string source = (test::TestRoot() / "backup.qky").string();
        test::WriteFileBytes(source, test::BuildFile(test::MakeContent(imported, {key}, "x"), key));
        PlantWhileWriting planter(test::KeyFilePathOf(imported));
        std::string owner;
        result = ImportKeyFile(source, publisher, owner);
        if (planter.Planted()) {
            ++plantedRuns;
            EXPECT_EQ(result, E_KEY_WRITE);
            EXPECT_EQ(test::ReadFileBytes(test::KeyFilePathOf(imported)), plantedBytes);
        } else {
            EXPECT_EQ(result, 0);
        }
    }
    // Up to 6 wins are possible, two per run. The number is recorded, not asserted, to show how
    // often the race really took place.
    RecordProperty("PlantedFirst", plantedRuns);
}

}  // namespace
}  // namespace vantrel
