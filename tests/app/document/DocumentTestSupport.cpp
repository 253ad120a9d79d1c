/*
 * Runs a local SMTP server as a child process and provides the identities, packages and look-ups
 * that document tests are built from. The server is shared: it starts on first use, announces its
 * port through a pipe, and writes mails as JSON files to a folder that is searched by recipient.
 * Because it and the registered services outlive a single test, tests keep apart by using fresh
 * addresses. A typical path is to make an address, create and perhaps register an identity for it,
 * set it as the own address, build a package and run a look-up on that file.
 */
#include "tests/app/document/DocumentTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "app/message/MessageRecord.h"
#include "security/crypto/Md5.h"
#include "security/keystore/KeyStore.h"
#include "security/keystore/PassPhraseSource.h"
#include "services/Mailboxes.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"
#include "tools/qelsignature/SignatureManager.h"

// Handed to the child, so that the server sees the same environment as the test process.
extern char** environ;

namespace vantrel::test {

namespace fs = std::filesystem;

// Starts the server with one pipe as its input and another as its output. The input pipe stays
// open for as long as the sink lives, and the port is read from the output. If the start fails
// after the pipes are made, the sink remains without a process.
SmtpSink::SmtpSink() {
    // Not under TMPDIR: each test gets a fresh one, removed when it ends,
    // and the server outlives the test that started it.
    m_out = fs::path(P_tmpdir) / ("vantrel-smtp-" + std::to_string(::getpid()));
    fs::create_directories(m_out);
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not keep the write end of its own input. If it did, closing m_stdin here
    // would never give it an end of input, and it would not stop by itself.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = (SourceDir() / "tests/app/document/smtp_sink.py").string();
    const std::string folder = m_out.string();
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so zero means success and errno is not
    // consulted.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    if (spawned != 0) {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    std::FILE* reader = ::fdopen(out[0], "r");
    // Blocks until the server prints its port as the first thing on its output, or closes it. The
    // parent's copy of the write end is already closed, so a server that dies early gives an end
    // of file and port 0 instead of a hang.
    if (reader == nullptr || std::fscanf(reader, "%d", &m_port) != 1)
        m_port = 0;
    if (reader != nullptr)
        std::fclose(reader);
}

SmtpSink::~SmtpSink() {
    if (m_stdin >= 0)
        ::close(m_stdin);  // the server ends at the end of its input
    if (m_pid > 0) {
        int status = 0;
        // Gives the server up to a second to end by itself, 50 tries of 20 ms, and collects its
        // exit status.
        for (int i = 0; i < 50 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            ::usleep(20000);
        // Signal 0 delivers nothing and only asks whether the process still exists. Once the loop
        // has collected it, this fails and the forced end is skipped.
        if (::kill(m_pid, 0) == 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, &status, 0);
        }
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_out, ec);
}

// Returns the full JSON text of each mail whose recipient list is exactly this one address; a mail
// to two recipients does not match. The text is compared as written, spacing included, so the
// script's output format must stay in step with the needle. The order of the mails is that of the
// folder and is not sorted.
std::vector<std::string> SmtpSink::MailsFor(const std::string& recipient) const {
    std::vector<std::string> mails;
    const std::string needle = "\"rcpt\": [\"" + recipient + "\"]";
    for (const auto& entry : fs::directory_iterator(m_out)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(needle) != std::string::npos)
            mails.push_back(text.str());
    }
    return mails;
}

// Built on the first call and destroyed at process exit, so a program whose tests never call it
// starts no server.
SmtpSink& Smtp() {
    static SmtpSink sink;
    return sink;
}

std::string FreshAddress(const std::string& name) {
    static int counter = 0;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return name + "." + std::to_string(++counter) + "." + std::to_string(::getpid()) + "." +
           (info != nullptr ? info->name() : "x") + "@example.org";
}

// Creates the key file, then loads it back with the same pass phrase, so the returned key went
// through the real storage path. The checks here do not abort: after a failure the caller still
// gets a key, possibly an empty one.
CPrivateKeyInfo MakeIdentity(const std::string& address, bool registered) {
    CNoKeyPublisher publisher;
    std::string path;
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_EQ(
        CreateIdentity(address, kTestPassPhrase, now - 60, 2 * 365u * 86400u, publisher, path),
        S_OK);
    CPrivateKeyInfo key;
    CBigNumber128 keyId;
    EXPECT_EQ(LoadOwnPrivateKeyWithPassPhrase(path, kTestPassPhrase, key, keyId), S_OK);
    // Left out for tests that need an address the services do not know.
    if (registered) {
        EXPECT_TRUE(Services().Register(address, path));
    }
    return key;
}

void UseOwnIdentity(const std::string& address) {
    CBigNumber128 hash;
    // ASSERT leaves only this function, so the calling test carries on with its previous own
    // address hash.
    ASSERT_EQ(ComputeAddressHash(address, &hash), S_OK);
    SetOwnAddressHash(hash);
}

// Returns the path of the built package, to be handed to RunLookup.
std::string BuildTestPackage(const std::string& from, const std::string& to) {
    CMessageRecord record;
    record.m_from = from;
    record.m_to = to;
    record.m_publicSubject = "Quarterly figures";
    record.m_bodyText = "Please find the figures.";
    std::string path;
    EXPECT_EQ(record.BuildPackage(&path), S_OK);
    return path;
}

// Fills the transaction with the digest of the real package file and then executes it, returning
// its result unchecked so that tests can expect failures too. The body digest is that of an empty
// text.
Result RunLookup(CKeyLookupTransaction& lookup, const std::string& sender,
                 const std::vector<std::string>& recipients, const std::string& packagePath) {
    CBigNumber128 packageDigest, bodyDigest;
    EXPECT_EQ(DigestFile(packagePath.c_str(), packageDigest), S_OK);
    (void)DigestString("", bodyDigest);
    lookup.SetAddresses(recipients);
    lookup.SetMessageInfo(sender, packageDigest, bodyDigest, "", 80, 0);
    lookup.SetMessageCounts(0, 0, 0);
    // The same subject that BuildTestPackage puts into the record, so the two should be changed
    // together.
    lookup.SetHeaderTexts("Quarterly figures", "");
    return lookup.Execute();
}

// Opens the mailboxes on the services' state folder anew for each call, so the count is not taken
// from an object kept between calls.
size_t RelayMailCount(const std::string& recipient) {
    services::CMailboxes mailboxes(Services().StateFolder());
    return mailboxes.List(recipient).size();
}

}  // namespace vantrel::test
