// The encrypt-and-send pass: one 20 MiB package to 50 recipients through
// the pass and its stage workers (the look-up against the services stand-in
// over loopback, one signature, the seals on the pool, the mails to a
// loopback SMTP sink), with 1, 2, 4, 8 and all cores sealing, against what
// the same work costs bare in the same run: 50 seals of the package on one
// core, divided by min(workers, 50), plus 50 raw socket writes of the
// mail's size to the same sink. The reference's time is taken as that sum,
// so the ratio (reference over pass, wall clock) shows how near the pass
// comes to seals spread over its workers followed by the bare writes.
// Counters: the peak memory growth of the pass and the most sealed files it
// held on disk at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/message/MessageRecord.h"
#include "bench/LoopbackSmtpSink.h"
#include "bench/PeakMemory.h"
#include "bench/RatioReporter.h"
#include "compose/send/rules/SendEncryptPass.h"
#include "compose/send/rules/SendWizardMessages.h"
#include "compose/send/stages/SendStageRunner.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/envelope/FileEnvelope.h"
#include "security/keystore/AddressFiles.h"
#include "security/messages/RevocationList.h"
#include "tests/app/document/DocumentTestSupport.h"
#include "tests/compose/send/stages/StageLoop.h"
#include "tests/support/LoopbackPoster.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace vantrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kAttachmentBytes = 20u << 20;
constexpr int kRecipients = 50;

int Cores() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Setup {
    bench::LoopbackSmtpSink sink;
    std::unique_ptr<test::UseLoopbackPoster> poster;
    std::string sender;
    std::vector<std::string> recipients;
    CPublicKeyInfo firstKey;
    CMessageRecord record;
    std::string pristine;  // the package as built, before any signature
    size_t mailBytes = 0;  // one mail as the sink reads it

    Setup() {
        test::EnterFreshEnvironment();
        test::Services().InstallClientSettings();
        SetRevocationListPath((platform::ProfileFolder(1) / "Revocation.lis").string());
        poster = std::make_unique<test::UseLoopbackPoster>();
        WriteSafeHandoffMenuMode(1);
        sender = test::FreshAddress("bench.ann");
        test::MakeIdentity(sender);
        std::string to;
        for (int i = 0; i < kRecipients; ++i) {
            recipients.push_back(test::FreshAddress("bench.r" + std::to_string(i)));
            test::MakeIdentity(recipients.back());
            to += (to.empty() ? "" : "; ") + recipients.back();
        }
        test::UseOwnIdentity(sender);
        if (WriteSmtpSetupFile(sender, "127.0.0.1", sink.Port(), 0) != S_OK)
            std::abort();
        // Random bytes, so the package is as large as the attachment.
        std::vector<uint8_t> bytes(kAttachmentBytes);
        uint64_t x = 88172645463325252ull;
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<uint8_t>(x);
        }
        const fs::path file = test::TestRoot() / "figures.bin";
        test::WriteFileBytes(file, bytes);
        record.m_from = sender;
        record.m_to = to;
        record.m_publicSubject = "Quarterly figures";
        record.m_bodyText = "Dear all, the figures.";
        record.AddAttachment("figures.bin", nullptr, file.c_str());
        if (record.BuildRecipientList() != S_OK ||
            record.BuildOutgoingFile(&pristine, false) != S_OK)
            std::abort();
        CKeyLookupTransaction lookup;
        if (test::RunLookup(lookup, sender, {recipients[0]}, pristine) != S_OK)
            std::abort();
        firstKey = *lookup.FindRecipientKey(recipients[0])->key;
        // A sealed envelope of the package in Base64 lines of 76 and CR LF,
        // with a few hundred bytes of headers.
        const uint64_t envelope = fs::file_size(pristine) + 4096;
        const uint64_t encoded = (envelope + 2) / 3 * 4;
        mailBytes = static_cast<size_t>(encoded + encoded / 76 * 2 + 1024);
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_SendPass50(benchmark::State& state) {
    Setup& s = TheSetup();
    const int workers = static_cast<int>(state.range(0));
    double peakGrowth = 0;
    int mostOnDisk = 0;
    // Where the pass's time went: the send stage, waiting for a seal, and
    // the look-up with the signature.
    double sending = 0, waitingForSeals = 0, lookupAndSign = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CSendJob job;
        if (MakeTempFileName(job.packagePath) != S_OK ||
            MakeTempFileName(job.packageCopyPath) != S_OK)
            std::abort();
        fs::copy_file(s.pristine, job.packagePath, fs::copy_options::overwrite_existing);
        fs::copy_file(s.pristine, job.packageCopyPath, fs::copy_options::overwrite_existing);
        job.record = &s.record;
        test::StageLoop loop;
        test::SeenView view;
        test::CompletionRows rows;
        const long before = bench::ResetPeak();
        state.ResumeTiming();

        bool ok = false;
        {
            CSendStageRunner runner(loop.Poster(), workers);
            CSendEncryptPass pass(&runner, &view);
            pass.SetCompletionList(&rows);
            const auto started = Clock::now();
            auto last = started;
            pass.Start(job);
            ok = loop.Run(pass, view.Holding(), [&](const test::StageMessage& m) {
                const auto now = Clock::now();
                const double span = std::chrono::duration<double>(now - last).count();
                if (m.message == WM_SEND_STAGE_SENT)
                    sending += span;
                else if (m.message == WM_SEND_STAGE_ENCRYPTED)
                    waitingForSeals += span;
                else
                    lookupAndSign += span;
                last = now;
            });
            runner.WaitForPool();
            mostOnDisk = std::max(mostOnDisk, runner.PeakSealedOnDisk());
        }

        state.PauseTiming();
        peakGrowth = std::max(
            peakGrowth, static_cast<double>(bench::ReadStatusKiB("VmHWM:") - before) / 1024.0);
        (void)WipeFile(job.packagePath);
        (void)WipeFile(job.packageCopyPath);
        ok = ok && rows.GetItemCount() == kRecipients;
        for (int i = 0; ok && i < rows.GetItemCount(); ++i)
            ok = !rows.Row(i).Failed();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the pass did not send to every recipient");
            break;
        }
    }
    state.counters["workers"] = workers;
    state.counters["send_stage_s"] = sending;
    state.counters["seal_wait_s"] = waitingForSeals;
    state.counters["lookup_sign_s"] = lookupAndSign;
    state.counters["peak_growth_MiB"] = peakGrowth;
    state.counters["sealed_on_disk_max"] = mostOnDisk;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecipients *
                            static_cast<int64_t>(kAttachmentBytes));
}

// 50 seals of the package on one core, measured once for the run.
double SealSecondsOnOneCore() {
    static const double seconds = [] {
        Setup& s = TheSetup();
        const auto start = Clock::now();
        for (int i = 0; i < kRecipients; ++i) {
            std::string out;
            if (MakeTempFileName(out, ".qel") != S_OK ||
                SealFileToPublicKey(s.pristine, out, 0, s.recipients[0], &s.firstKey, 0x102, 0x101,
                                    nullptr, 0, nullptr) != S_OK) {
                std::abort();
            }
            (void)WipeFile(out);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }();
    return seconds;
}

// 50 raw writes of one mail's bytes to the sink, one connection each.
double RawWriteSeconds() {
    Setup& s = TheSetup();
    std::string mail(s.mailBytes, 'A');
    for (size_t at = 76; at + 2 < mail.size(); at += 78)
        mail.replace(at, 2, "\r\n");
    mail.replace(mail.size() - 5, 5, "\r\n.\r\n");
    const auto start = Clock::now();
    for (int i = 0; i < kRecipients; ++i) {
        s.sink.ExpectRaw(mail.size());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(s.sink.Port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            std::abort();
        size_t sent = 0;
        while (sent < mail.size()) {
            const ssize_t n = ::send(fd, mail.data() + sent, mail.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                std::abort();
            sent += static_cast<size_t>(n);
        }
        char ack = 0;
        (void)::recv(fd, &ack, 1, 0);
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SendPass50_Reference(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const double seal = SealSecondsOnOneCore();
    for (auto _ : state) {
        const double writes = RawWriteSeconds();
        state.SetIterationTime(seal / std::min(workers, kRecipients) + writes);
    }
    state.counters["seal_1core_s"] = seal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRecipients *
                            static_cast<int64_t>(kAttachmentBytes));
}

// One pair of benchmarks per worker count ("_W1" ... "_W8", and "_All" for
// one worker per core), so each gets its own ratio.
void RegisterPairs() {
    std::vector<std::pair<std::string, int>> counts;
    for (int n : {1, 2, 4, 8}) {
        if (n < Cores())
            counts.emplace_back("_W" + std::to_string(n), n);
    }
    counts.emplace_back("_All", Cores());
    for (const auto& [suffix, n] : counts) {
        const std::string name = "BM_SendPass50" + suffix;
        benchmark::RegisterBenchmark((name + "_Reference").c_str(), BM_SendPass50_Reference)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(name.c_str(), BM_SendPass50)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterPairs();
    return vantrel::bench::RunWithRatios(argc, argv, true, {"BM_SendPass50_All"});
}
