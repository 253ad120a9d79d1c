// The encrypt-and-send pass with its real stage workers, over the running
// services stand-in and a real SMTP server: mails leave in recipient order
// and each opens with its recipient's key, certified mail carries its
// receipt request, failures show their errors, and a cancel leaves no
// sealed file behind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "app/message/MessageRecord.h"
#include "app/send/MessageSender.h"
#include "compose/send/rules/SendStatusItem.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "compose/send/stages/SendStageRunner.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/RabinWilliams.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/envelope/FileEnvelope.h"
#include "security/exchange/ServiceEndpoints.h"
#include "security/keystore/AddressFiles.h"
#include "security/messages/AuthorizedFile.h"
#include "security/messages/MessageElement.h"
#include "security/messages/ReceiptRequestElement.h"
#include "security/messages/RevocationList.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/compose/send/stages/StageLoop.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::FreshAddress;

using Rows = test::CompletionRows;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// The sealed envelopes left in the temporary folder.
size_t EnvelopesInTemp() {
    std::string folder;
    GetTempFolder(folder);
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Sealed files and the mail bodies made of them.
        const auto extension = entry.path().extension();
        n += entry.is_regular_file() && (extension == ".qel" || extension == kMailBodyExtension)
                 ? 1
                 : 0;
    }
    return n;
}

// A mail the SMTP server took: its number (the order it came in), subject
// and the attachment it kept.
struct Taken {
    int number = 0;
    std::string subject;
    std::string attachment;
};
Taken Parse(const std::string& json) {
    Taken t;
    std::smatch m;
    if (std::regex_search(json, m, std::regex("\"raw\": \"[^\"]*/(\\d+)\\.eml\"")))
        t.number = std::stoi(m[1].str());
    if (std::regex_search(json, m, std::regex("\"subject\": \"([^\"]*)\"")))
        t.subject = m[1].str();
    if (std::regex_search(json, m, std::regex("\"file\": \"([^\"]+)\"")))
        t.attachment = m[1].str();
    return t;
}

int FreeClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// Hands the pass's calls to the runner of the current pass, as the step does.
class RunnerSlot : public ISendStageRunner {
public:
    void BeginPass(const CSendJob& job) override { inner->BeginPass(job); }
    void StartFetch(const SendFetchRequest& r) override { inner->StartFetch(r); }
    void StartSign() override { inner->StartSign(); }
    void StartEncrypt(const SendEncryptRequest& r) override { inner->StartEncrypt(r); }
    void StartSend(const SendTransmitRequest& r) override { inner->StartSend(r); }
    void Cancel() override { inner->Cancel(); }
    void ResetCancel() override { inner->ResetCancel(); }
    bool RelayUsed() const override { return inner->RelayUsed(); }
    void FetchFailure(std::string* text, uint32_t* caption) const override {
        inner->FetchFailure(text, caption);
    }
    void DropEncrypted() override { inner->DropEncrypted(); }
    void EndPass() override { inner->EndPass(); }
    ISendStageRunner* inner = nullptr;
};

class StageRunner : public testing::Test {
protected:
    void SetUp() override {
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        ASSERT_EQ(WriteSafeHandoffMenuMode(1), 0);
        ann = FreshAddress("ann");
        annKey = test::MakeIdentity(ann);
        test::UseOwnIdentity(ann);
        ASSERT_GT(test::Smtp().Port(), 0);
        ASSERT_EQ(
            WriteSmtpSetupFile(ann, "127.0.0.1", static_cast<uint16_t>(test::Smtp().Port()), 0),
            S_OK);
        record.m_from = ann;
        record.m_publicSubject = "Quarterly figures";
        record.m_bodyText = "Dear all,\r\nthe figures.";
    }
    void TearDown() override { SetRevocationListPath(""); }

    // Recipients with registered keys, in To.
    void AddRecipients(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string address = FreshAddress("r" + std::to_string(i));
            keys[address] = test::MakeIdentity(address);
            to.push_back(address);
        }
        test::UseOwnIdentity(ann);
    }
    // The package and its spare copy, built as the frame builds them.
    void Build(size_t attachment = 64 * 1024) {
        std::string text;
        for (const std::string& a : to)
            text += (text.empty() ? "" : "; ") + a;
        record.m_to = text;
        if (attachment > 0) {
            const fs::path file = test::TestRoot() / "figures.bin";
            test::WriteFileBytes(file, Pattern(attachment, 7));
            record.AddAttachment("figures.bin", nullptr, file.c_str());
        }
        ASSERT_EQ(record.BuildRecipientList(), S_OK);
        ASSERT_EQ(record.BuildOutgoingFile(&job.packagePath, false), S_OK);
        ASSERT_EQ(MakeTempFileName(job.packageCopyPath), S_OK);
        fs::copy_file(job.packagePath, job.packageCopyPath, fs::copy_options::overwrite_existing);
        job.record = &record;
    }
    // One pass to its end.
    void Run(CSendStageRunner& runner,
             const std::function<void(const test::StageMessage&)>& seen = nullptr) {
        CSendEncryptPass pass(&runner, &view);
        pass.SetCompletionList(&rows);
        passRef = &pass;
        pass.Start(job);
        ASSERT_TRUE(loop.Run(pass, view.Holding(), seen)) << "a stage never answered";
        passRef = nullptr;
        ASSERT_EQ(view.done.size(), 1u);
        runner.WaitForPool();
        EXPECT_EQ(runner.SealedOnDisk(), 0);
        EXPECT_LE(runner.PeakSealedOnDisk(), runner.SealLimit());
    }

    // The one mail `recipient` got, opened with its key and checked as a
    // reader checks it: the signed package that was sent.
    void ExpectOpens(const std::string& recipient, const CPrivateKeyInfo& key, Taken* taken) {
        const auto mails = test::Smtp().MailsFor(recipient);
        ASSERT_EQ(mails.size(), 1u) << recipient;
        *taken = Parse(mails[0]);
        const fs::path opened = test::TestRoot() / ("opened-" + recipient);
        ASSERT_EQ(OpenSealedFile(&key, taken->attachment, opened.string()), S_OK) << recipient;
        EXPECT_EQ(test::ReadFileBytes(opened), test::ReadFileBytes(job.packagePath));
        const fs::path payload = test::TestRoot() / ("payload-" + recipient);
        EXPECT_EQ(VerifySignedFile(opened.c_str(), payload.c_str()), S_OK);
    }

    test::UseLoopbackPoster poster;
    test::StageLoop loop;
    test::SeenView view;
    Rows rows;
    CMessageRecord record;
    CSendJob job;
    CSendEncryptPass* passRef = nullptr;
    RunnerSlot runnerSlot;
    std::string ann;
    CPrivateKeyInfo annKey;
    std::vector<std::string> to;
    std::map<std::string, CPrivateKeyInfo> keys;
};

TEST_F(StageRunner, MailsLeaveInRecipientOrderAndEachOpensWithItsKey) {
    AddRecipients(6);
    const std::string cc = to.back();
    record.m_cc = cc;
    to.pop_back();  // the last one only in Cc, as the frame joins Cc to To
    ASSERT_NO_FATAL_FAILURE(Build(256 * 1024));
    // Fewer workers than recipients, so that sealing runs ahead of the send.
    CSendStageRunner runner(loop.Poster(), 2);
    runner.SetSendProgress([](unsigned, int) {});
    ASSERT_NO_FATAL_FAILURE(Run(runner));
    EXPECT_EQ(view.done[0], (std::pair<uint32_t, Result>{kPassFinished, 0}));
    EXPECT_TRUE(view.errors.empty());
    EXPECT_TRUE(view.messages.empty());

    ASSERT_EQ(record.GetAddressCount(), 6);
    int last = 0;
    for (int i = 0; i < record.GetAddressCount(); ++i) {
        const std::string address = record.GetAddress(i);
        SCOPED_TRACE(address);
        Taken taken;
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(address, keys[address], &taken));
        EXPECT_GT(taken.number, last) << "mails go out in recipient order";
        last = taken.number;
        EXPECT_EQ(taken.subject,
                  address == cc ? "QCC: Quarterly figures" : "QEL: Quarterly figures");
        ASSERT_LT(i, rows.GetItemCount());
        EXPECT_EQ(rows.Row(i).Address(), address);
        EXPECT_EQ(rows.Status(i), "sent encrypted");
        EXPECT_EQ(rows.Method(i), "SMTP");
    }
    EXPECT_EQ(rows.GetItemCount(), 6);
    // The record carries the digest its look-up named.
    EXPECT_FALSE(record.m_approvalNumber.IsZero());
    EXPECT_EQ(EnvelopesInTemp(), 0u);
}

// Two batches: the second copies the unsigned package back once the first
// batch's seals have ended, signs it again, and its mail opens as well.
TEST_F(StageRunner, TheSecondBatchSignsTheUnsignedPackageAgain) {
    AddRecipients(1);
    ASSERT_NO_FATAL_FAILURE(Build());
    const std::string bob = to[0];
    // Fifty-one mails to one recipient: a full batch and one more.
    record.m_addresses.assign(kLookupBatchSize + 1, bob);
    const size_t before = test::Smtp().MailsFor(bob).size();
    CSendStageRunner runner(loop.Poster(), 4);
    ASSERT_NO_FATAL_FAILURE(Run(runner));
    ASSERT_EQ(view.batchLines.size(), 2u);
    EXPECT_NE(view.batchLines[1].find("( 51 - 51 of 51)"), std::string::npos) << view.batchLines[1];
    ASSERT_EQ(rows.GetItemCount(), 1);  // one row per address
    EXPECT_EQ(rows.Status(0), "sent encrypted");
    const auto mails = test::Smtp().MailsFor(bob);
    ASSERT_EQ(mails.size(), before + kLookupBatchSize + 1);
    for (size_t i = 0; i < mails.size(); ++i) {
        const Taken taken = Parse(mails[i]);
        const fs::path opened = test::TestRoot() / ("opened-" + std::to_string(i));
        ASSERT_EQ(OpenSealedFile(&keys[bob], taken.attachment, opened.string()), S_OK) << i;
        const fs::path payload = test::TestRoot() / ("payload-" + std::to_string(i));
        ASSERT_EQ(VerifySignedFile(opened.c_str(), payload.c_str()), S_OK) << i;
    }
    EXPECT_EQ(EnvelopesInTemp(), 0u);
}

// Certified mail: every envelope carries the signed receipt request, sealed
// to the certified-mail service, or for the sender's own copy to the sender.
TEST_F(StageRunner, CertifiedMailCarriesTheSignedReceiptRequest) {
    AddRecipients(2);
    record.m_deliveryFlags = kDeliveryCertifiedReceipt;
    record.m_selfCopy = 1;
    record.m_cc = ann;
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(record.GetAddressCount(), 3);
    CSendStageRunner runner(loop.Poster(), 2);
    ASSERT_NO_FATAL_FAILURE(Run(runner));
    ASSERT_EQ(rows.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.Status(i), "sent encrypted") << i;
    EXPECT_EQ(record.m_senderPublicKey.modulus, annKey.n);

    for (const std::string& address : to) {
        Taken taken;
        const auto mails = test::Smtp().MailsFor(address);
        ASSERT_EQ(mails.size(), 1u);
        taken = Parse(mails[0]);
        EnvelopeHeader header;
        ASSERT_EQ(ReadEnvelopeHeader(taken.attachment, header), S_OK);
        EXPECT_EQ(header.kind, SecureFileKindForFlags(kDeliveryCertifiedReceipt));
        EXPECT_GT(header.blockLength, 0u);
    }
    // The sender's copy: its request opens with her own key and is hers.
    const auto mails = test::Smtp().MailsFor(ann);
    ASSERT_EQ(mails.size(), 1u);
    const Taken own = Parse(mails[0]);
    EXPECT_EQ(own.subject, "QCC: Quarterly figures");
    EnvelopeHeader header;
    ASSERT_EQ(ReadEnvelopeHeader(own.attachment, header), S_OK);
    EXPECT_EQ(header.kind, SecureFileKindForFlags(0x1000));
    std::vector<uint8_t> block;
    ASSERT_EQ(ReadSecureFilePayload(own.attachment, block), S_OK);
    std::vector<uint8_t> plain(block.size());
    const int length =
        OpenSealedBuffer(&annKey, block.data(), plain.data(), static_cast<int>(block.size()),
                         static_cast<int>(plain.size()));
    ASSERT_GT(length, 132);
    CReceiptRequestElement request;
    ASSERT_EQ(
        ReadElement(request, std::span<const uint8_t>(plain.data(), static_cast<size_t>(length))),
        S_OK);
    EXPECT_EQ(request.GetSenderAddress(), ann);
    EXPECT_EQ(request.GetRecipientAddress(), ann);
    EXPECT_EQ(request.GetSubject(), record.m_publicSubject);
    EXPECT_EQ(request.GetContentHash(), record.m_approvalNumber);
    EXPECT_EQ(request.GetMessageKey().Compare(record.m_messageKey), 0);
    EXPECT_EQ(request.GetExpiryTime(), request.GetSendTime() + 10000);
    ASSERT_NE(request.GetSenderKey(), nullptr);
    EXPECT_EQ(request.GetSenderKey()->GetKey().modulus, annKey.n);
    EXPECT_EQ(VerifyBufferSignature(plain.data(), static_cast<uint32_t>(length - 132),
                                    &request.GetSignature(), &request.GetSenderKey()->GetKey()),
              S_OK);
}

// Each recipient's failure gets its row and the error line; the others go.
TEST_F(StageRunner, AFailedSendOrAMissingKeyShowsItsErrorAndThePassGoesOn) {
    AddRecipients(2);
    const std::string refused = FreshAddress("refused");
    test::MakeIdentity(refused);
    const std::string nokey = FreshAddress("nokey");  // never registered
    test::UseOwnIdentity(ann);
    to.insert(to.begin() + 1, refused);
    to.insert(to.begin() + 2, nokey);
    ASSERT_NO_FATAL_FAILURE(Build());
    test::ScriptedRelayPort relay(RelayAnswer::kKeepError);
    CSendStageRunner runner(loop.Poster(), 3);
    ASSERT_NO_FATAL_FAILURE(Run(runner));
    ASSERT_EQ(rows.GetItemCount(), 4);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"sent encrypted", "SMTP"},
        {"SMTP Host Failed", "not sent"},
        {"Orvek Signature not found", "not sent"},
        {"sent encrypted", "SMTP"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows.Row(i).Address(), to[static_cast<size_t>(i)]);
        EXPECT_EQ(rows.Status(i), expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(rows.Method(i), expected[static_cast<size_t>(i)].second) << i;
    }
    EXPECT_EQ(view.errors, (std::vector<std::string>{"Send failed", "Orvek Signature not found"}));
    EXPECT_EQ(relay.asked.size(), 1u);
    EXPECT_EQ(test::Smtp().MailsFor(to[3]).size(), 1u);
    EXPECT_EQ(EnvelopesInTemp(), 0u);
}

// The step keeps one pass for the whole send and gets fresh workers for
// each of its passes: a "send by the relay" answered in the first holds for
// the second, with no second question.
TEST_F(StageRunner, TheRelayAnswerHoldsForTheWholeSendAcrossPasses) {
    const std::string refused = FreshAddress("refused");
    test::MakeIdentity(refused);
    AddRecipients(1);
    const std::string later = to[0];
    to = {refused};
    ASSERT_NO_FATAL_FAILURE(Build(0));
    test::ScriptedRelayPort relay(RelayAnswer::kUseRelay);
    CSendEncryptPass pass(&runnerSlot, &view);
    pass.SetCompletionList(&rows);
    for (const std::string& recipient : {refused, later}) {
        SCOPED_TRACE(recipient);
        if (recipient == later) {
            // Each pass gets a package of its own.
            to = {later};
            record.m_addresses.clear();
            ASSERT_NO_FATAL_FAILURE(Build(0));
        }
        CSendStageRunner runner(loop.Poster(), 2);
        runnerSlot.inner = &runner;
        pass.Start(job);
        ASSERT_TRUE(loop.Run(pass, view.Holding(), nullptr)) << "a stage never answered";
        runner.WaitForPool();
        runnerSlot.inner = nullptr;
        EXPECT_EQ(test::RelayMailCount(recipient), 1u);
        EXPECT_TRUE(test::Smtp().MailsFor(recipient).empty());
    }
    EXPECT_EQ(relay.asked.size(), 1u);
    ASSERT_EQ(rows.GetItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows.Status(i), "sent encrypted") << i;
        EXPECT_EQ(rows.Method(i), "Orvek Mail Relay") << i;
    }
}

TEST_F(StageRunner, AFailedLookupShowsItsMessageAndAbortsThePass) {
    struct Case {
        const char* what;
        bool unreachable;  // else the sender is not registered
        uint32_t caption;
        const char* text;  // a part of the message
    };
    const Case cases[] = {
        {"services unreachable", true, kStrKeyServerCaption,
         "Cannot connect to the Orvek Central Key Directory"},
        {"sender not registered", false, kStrKeyServerCaption,
         "The sender's signature is not registered."},
    };
    AddRecipients(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Services().InstallClientSettings();
        view = {};
        rows.rows.clear();
        if (c.unreachable) {
            ASSERT_TRUE(
                WriteDeploymentString(kServicePortSetting, std::to_string(FreeClosedPort())));
        } else {
            ann = FreshAddress("stranger");
            test::MakeIdentity(ann, false);
            test::UseOwnIdentity(ann);
        }
        record = CMessageRecord();
        record.m_from = ann;
        record.m_publicSubject = "Figures";
        ASSERT_NO_FATAL_FAILURE(Build(0));
        CSendStageRunner runner(loop.Poster(), 2);
        ASSERT_NO_FATAL_FAILURE(Run(runner));
        EXPECT_EQ(view.done[0].first, kPassAborted);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_NE(view.messages[0].find(c.text), std::string::npos) << view.messages[0];
        EXPECT_EQ(view.captions[0], c.caption);
        EXPECT_EQ(rows.GetItemCount(), 0);
    }
    EXPECT_TRUE(test::Smtp().MailsFor(to[0]).empty());
}

// Cancel confirmed at each stage: the pass ends, what was sealed ahead is
// wiped, and nothing leaves after the cancel.
TEST_F(StageRunner, CancelAtAnyStageLeavesNoSealedFile) {
    struct Case {
        const char* what;
        uint32_t after;  // cancel once this message has come
        uint32_t doneType;
        size_t mailsAtMost;
    };
    const Case cases[] = {
        {"while signing", WM_SEND_STAGE_FETCHED, kPassAborted, 0},
        {"while the first mail is sent", WM_SEND_STAGE_ENCRYPTED, kPassFinished, 1},
        {"after the first mail", WM_SEND_STAGE_SENT, kPassFinished, 1},
    };
    AddRecipients(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = {};
        rows.rows.clear();
        record = CMessageRecord();
        record.m_from = ann;
        record.m_publicSubject = "Figures";
        // Large enough that the seals ahead are still running at the cancel.
        ASSERT_NO_FATAL_FAILURE(Build(3 * 1024 * 1024));
        const size_t before = EnvelopesInTemp();
        std::map<std::string, size_t> mailsBefore;
        for (const std::string& a : to)
            mailsBefore[a] = test::Smtp().MailsFor(a).size();
        {
            CSendStageRunner runner(loop.Poster(), 2);
            bool cancelled = false;
            ASSERT_NO_FATAL_FAILURE(Run(runner, [&](const test::StageMessage& m) {
                if (!cancelled && m.message == c.after) {
                    cancelled = true;
                    passRef->Cancel();
                }
            }));
            EXPECT_EQ(view.done[0].first, c.doneType);
            EXPECT_TRUE(view.messages.empty());
            EXPECT_TRUE(view.errors.empty());
        }
        EXPECT_EQ(EnvelopesInTemp(), before);
        size_t mails = 0;
        for (const std::string& a : to)
            mails += test::Smtp().MailsFor(a).size() - mailsBefore[a];
        EXPECT_LE(mails, c.mailsAtMost);
        if (c.doneType == kPassFinished) {
            ASSERT_EQ(rows.GetItemCount(), 6);
            EXPECT_EQ(rows.Status(5), "Send Canceled");
        }
    }
}

// A cancel while the key directory is still asked: the fetch stage answers
// at once, once; the look-up, when it ends, posts nothing more.
TEST_F(StageRunner, CancelDuringTheLookupEndsThePassAtOnceAndOnlyOnce) {
    AddRecipients(2);
    ASSERT_NO_FATAL_FAILURE(Build());
    // The key directory does not answer until the test lets it.
    std::atomic<bool> asked{false}, released{false};
    test::UseLoopbackPoster hanging([&](test::LoopbackPoster& poster) {
        poster.editBody = [&](std::string&) {
            asked = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    });
    {
        CSendStageRunner runner(loop.Poster(), 2);
        CSendEncryptPass pass(&runner, &view);
        pass.SetCompletionList(&rows);
        pass.Start(job);
        while (!asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pass.Cancel();
        ASSERT_TRUE(loop.Run(pass, view.Holding(), nullptr, std::chrono::seconds(20)));
        EXPECT_FALSE(released) << "the pass ended while the look-up still hung";
        EXPECT_EQ(view.done[0], (std::pair<uint32_t, Result>{kPassAborted, E_CANCELLED}));
        released = true;
    }
    // The runner is gone, so its look-up has ended.
    EXPECT_EQ(loop.delivered.size(), 1u);
    EXPECT_EQ(loop.Pending(), 0u);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(rows.GetItemCount(), 0);
    for (const std::string& address : to)
        EXPECT_TRUE(test::Smtp().MailsFor(address).empty());
}

// The runner goes while its pool still seals: it waits for the workers and
// wipes what they made.
TEST_F(StageRunner, DestroyingTheRunnerMidPassWipesThePool) {
    AddRecipients(4);
    ASSERT_NO_FATAL_FAILURE(Build(2 * 1024 * 1024));
    const size_t before = EnvelopesInTemp();
    {
        CSendStageRunner runner(loop.Poster(), 4);
        CSendEncryptPass pass(&runner, &view);
        pass.SetCompletionList(&rows);
        pass.Start(job);
        // Delivered up to the signature: the pool starts sealing all four,
        // and the step goes before any of them is mailed.
        ASSERT_TRUE(loop.DeliverUntil(pass, WM_SEND_STAGE_SIGNED));
        EXPECT_GT(runner.SealLimit(), 0);
    }
    EXPECT_EQ(EnvelopesInTemp(), before);
}

}  // namespace
}  // namespace vantrel
