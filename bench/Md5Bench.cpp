// MD5 throughput on 1 MiB buffers, ours against OpenSSL's in the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "bench/RatioReporter.h"
#include "security/crypto/Md5.h"

namespace {

// Fills one pseudo-random buffer on first use and hashes it whole in each iteration, through
// DigestBuffer in one benchmark and OpenSSL's EVP calls in the other. Both loops read the same
// bytes and count 1048576 of them per iteration, so their throughputs compare directly. main hands
// the registered pair to RunWithRatios.
constexpr size_t kBufferSize = 1 << 20;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> b(kBufferSize);
        uint32_t x = 0x12345678;
        for (auto& byte : b) {
            // The fixed seed gives the same bytes in every run. The top byte is used because the
            // low bits of such a generator repeat after short periods.
            x = x * 1103515245 + 12345;
            byte = static_cast<uint8_t>(x >> 24);
        }
        return b;
    }();
    return buffer;
}

void BM_Md5_1MiB(benchmark::State& state) {
    const auto& buffer = Buffer();
    uint8_t digest[vantrel::kMd5DigestSize];
    for (auto _ : state) {
        vantrel::DigestBuffer(buffer.data(), kBufferSize, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_Md5_Reference_1MiB(benchmark::State& state) {
    const auto& buffer = Buffer();
    // Fetched once ahead of the loop, so the algorithm lookup is not timed; EVP_DigestInit_ex then
    // resets the one context for each digest.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, md5, nullptr);
        EVP_DigestUpdate(context, buffer.data(), kBufferSize);
        EVP_DigestFinal_ex(context, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    EVP_MD_free(md5);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

// Alternated so that both see the same machine load.
BENCHMARK(BM_Md5_1MiB);
BENCHMARK(BM_Md5_Reference_1MiB);

}  // namespace

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv);
}
