// Triple-DES CBC throughput on 1 MiB buffers, ours against OpenSSL's
// DES-EDE3-CBC in the same run, both directions. Goal for decryption, whose
// blocks are deciphered four at a time: a throughput ratio of at least 1.6
// (encryption is serial by the nature of CBC).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "security/envelope/TripleDes.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;

const uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                          0x76, 0x54, 0x32, 0x10, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
const uint8_t kIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> Buffer() {
    std::vector<uint8_t> b(kBufferSize);
    uint32_t x = 0x12345678;
    for (auto& byte : b) {
        x = x * 1103515245 + 12345;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

void Ours(benchmark::State& state, bool encrypt) {
    auto buffer = Buffer();
    const vantrel::CTripleDes cipher(kKey);
    uint32_t chain[2] = {0x01020304, 0x05060708};
    for (auto _ : state) {
        if (encrypt) {
            cipher.EncryptCbc(buffer.data(), kBufferSize / 8, chain);
        } else {
            cipher.DecryptCbc(buffer.data(), kBufferSize / 8, chain);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void Reference(benchmark::State& state, bool encrypt) {
    auto buffer = Buffer();
    std::vector<uint8_t> out(kBufferSize + 8);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_des_ede3_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, 0);
    for (auto _ : state) {
        int written = 0;
        EVP_CipherUpdate(context, out.data(), &written, buffer.data(), kBufferSize);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBufferSize);
}

void BM_TripleDesCbcEncrypt_1MiB(benchmark::State& state) {
    Ours(state, true);
}
void BM_TripleDesCbcEncrypt_Reference_1MiB(benchmark::State& state) {
    Reference(state, true);
}
void BM_TripleDesCbcDecrypt_1MiB(benchmark::State& state) {
    Ours(state, false);
}
void BM_TripleDesCbcDecrypt_Reference_1MiB(benchmark::State& state) {
    Reference(state, false);
}

// Alternated so that both see the same machine load.
BENCHMARK(BM_TripleDesCbcEncrypt_1MiB);
BENCHMARK(BM_TripleDesCbcEncrypt_Reference_1MiB);
BENCHMARK(BM_TripleDesCbcDecrypt_1MiB);
BENCHMARK(BM_TripleDesCbcDecrypt_Reference_1MiB);

}  // namespace
