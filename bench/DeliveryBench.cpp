// Mail delivery of a 64 MiB envelope:
//  - building the MIME mail (CMimeBuilder::Prepare, envelope file to body
//    file) against the same read, OpenSSL's EVP_EncodeBlock and write of as
//    many bytes to a new file (the goal: 0.9 of that reference's speed,
//    wall clock), and the builder's encoding alone (in memory) against
//    EVP_EncodeBlock on the same bytes in memory;
//  - a whole SMTP send (CMailDeliveryAgent::Send) to a loopback sink against
//    the same build followed by a raw socket write of the mail's bytes to the
//    same sink, so the ratio shows what the SMTP dialogue and its pieces cost.
// The send's peak memory growth (VmHWM over VmRSS before it) is the counter
// "peak_growth_MiB".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoopbackSmtpSink.h"
#include "bench/RatioReporter.h"
#include "foundation/files/TempFiles.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/codec/Base64Codec.h"
#include "security/delivery/MailDeliveryAgent.h"
#include "security/delivery/MimeBuilder.h"

namespace {

using namespace vantrel;

constexpr size_t kEnvelopeBytes = 64u << 20;
// The bytes the builder reads and encodes at a time (14,000 lines).
constexpr size_t kReferenceRound = 14000 * kMimeLineBytes;

using Sink = bench::LoopbackSmtpSink;

struct Envelope {
    Envelope() {
        bytes.resize(kEnvelopeBytes);
        uint32_t x = 12345;
        for (auto& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 24);
        }
        path = std::filesystem::temp_directory_path() /
               ("vantrel-bench-envelope-" + std::to_string(::getpid()));
        platform::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        platform::WriteExact(out.get(), bytes.data(), bytes.size());
        file = platform::UniqueFd(::open(path.c_str(), O_RDONLY));
    }
    ~Envelope() { std::filesystem::remove(path); }
    std::vector<uint8_t> bytes;
    std::filesystem::path path;
    platform::UniqueFd file;
};

Envelope& TheEnvelope() {
    static Envelope envelope;
    return envelope;
}

Sink& TheSink() {
    static Sink sink;
    return sink;
}

TransmitJob Job() {
    TransmitJob job;
    job.attachmentName = "Message.qef";
    job.envelopeFile = TheEnvelope().file.get();
    job.recipientAddress = "ann@example.org";
    job.senderAddress = "bob@example.org";
    job.smtpServer = "127.0.0.1";
    job.smtpPort = TheSink().Port();
    job.subject = "Benchmark";
    job.coverText = "A secure message.";
    return job;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    long value = -1;
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, std::strlen(field)) == 0 && line[std::strlen(field)] == ':') {
            value = std::atol(line + std::strlen(field) + 1);
        }
    }
    if (status != nullptr)
        std::fclose(status);
    return value;
}

// Starts a new peak: the high-water mark becomes the current size.
void ResetPeakRss() {
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// Builds the mail into a fresh temporary file; its path and size out.
bool BuildMail(const TransmitJob& job, CMimeBuilder& builder, std::string& path,
               platform::UniqueFd& file) {
    std::string folder;
    return CreateTempFile(folder, path, file) == 0 && builder.Prepare(&job, file.get()) == 0;
}

void BM_BuildMime64MiB(benchmark::State& state) {
    const TransmitJob job = Job();
    for (auto _ : state) {
        CMimeBuilder builder;
        std::string path;
        platform::UniqueFd file;
        if (!BuildMail(job, builder, path, file)) {
            state.SkipWithError("build failed");
            break;
        }
        file.reset();
        state.PauseTiming();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// The same work with OpenSSL's encoder: the envelope read from its file in
// the builder's rounds, each round encoded by EVP_EncodeBlock, and as many
// bytes as the builder writes for it written to a fresh temporary file.
void BM_BuildMime64MiB_Reference(benchmark::State& state) {
    const int envelope = TheEnvelope().file.get();
    std::vector<uint8_t> raw(kReferenceRound);
    const size_t linesLength = CBase64Codec::LinesLength(kReferenceRound, kMimeLineChars);
    std::vector<uint8_t> encoded(std::max(linesLength, kReferenceRound / 3 * 4 + 8));
    for (auto _ : state) {
        std::string folder;
        std::string path;
        platform::UniqueFd file;
        if (CreateTempFile(folder, path, file) != 0) {
            state.SkipWithError("no temporary file");
            break;
        }
        for (uint64_t offset = 0; offset < kEnvelopeBytes;) {
            const size_t take =
                static_cast<size_t>(std::min<uint64_t>(kReferenceRound, kEnvelopeBytes - offset));
            if (!platform::ReadExactAt(envelope, raw.data(), take, offset)) {
                state.SkipWithError("read failed");
                break;
            }
            EVP_EncodeBlock(encoded.data(), raw.data(), static_cast<int>(take));
            if (!platform::WriteExact(file.get(), encoded.data(),
                                      CBase64Codec::LinesLength(take, kMimeLineChars))) {
                state.SkipWithError("write failed");
                break;
            }
            offset += take;
        }
        file.reset();
        state.PauseTiming();
        ::unlink(path.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// The encoding alone in memory: OpenSSL's EVP_EncodeBlock on the whole
// envelope.
void BM_EncodeLines64MiB_Reference(benchmark::State& state) {
    const auto& bytes = TheEnvelope().bytes;
    std::vector<uint8_t> out(bytes.size() / 3 * 4 + 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            EVP_EncodeBlock(out.data(), bytes.data(), static_cast<int>(bytes.size())));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// The encoding alone: the body's lines in memory, no files.
void BM_EncodeLines64MiB(benchmark::State& state) {
    const auto& bytes = TheEnvelope().bytes;
    CBase64Codec codec;
    std::vector<char> out(CBase64Codec::LinesLength(bytes.size(), kMimeLineChars));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            codec.EncodeLines(bytes.data(), bytes.size(), kMimeLineChars, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

void BM_SmtpSend64MiB(benchmark::State& state) {
    const TransmitJob job = Job();
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakRss();
        const long before = StatusKiB("VmRSS");
        state.ResumeTiming();
        CMailDeliveryAgent agent;
        if (agent.Send(&job) != 0) {
            state.SkipWithError("send failed");
            break;
        }
        growth = std::max(growth, StatusKiB("VmHWM") - before);
    }
    state.counters["peak_growth_MiB"] = static_cast<double>(growth) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

// The same build, then the mail's bytes written raw to the sink.
void BM_SmtpSend64MiB_Reference(benchmark::State& state) {
    const TransmitJob job = Job();
    std::vector<char> piece(1 << 16);
    for (auto _ : state) {
        CMimeBuilder builder;
        std::string path;
        platform::UniqueFd file;
        if (!BuildMail(job, builder, path, file)) {
            state.SkipWithError("build failed");
            break;
        }
        const size_t total =
            builder.Header().size() + builder.BodyLength() + builder.Trailer().size();
        TheSink().ExpectRaw(total);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(TheSink().Port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::send(fd, builder.Header().data(), builder.Header().size(), MSG_NOSIGNAL);
        uint64_t offset = 0;
        while (offset < builder.BodyLength()) {
            const ssize_t n =
                ::pread(file.get(), piece.data(), piece.size(), static_cast<off_t>(offset));
            if (n <= 0)
                break;
            ::send(fd, piece.data(), static_cast<size_t>(n), MSG_NOSIGNAL);
            offset += static_cast<uint64_t>(n);
        }
        ::send(fd, builder.Trailer().data(), builder.Trailer().size(), MSG_NOSIGNAL);
        char ack = 0;
        ::recv(fd, &ack, 1, 0);
        ::close(fd);
        file.reset();
        (void)WipeFile(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeBytes));
}

BENCHMARK(BM_BuildMime64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildMime64MiB_Reference)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeLines64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeLines64MiB_Reference)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SmtpSend64MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmtpSend64MiB_Reference)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv, true, {"BM_BuildMime64MiB"});
}
