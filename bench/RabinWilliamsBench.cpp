// Rabin-Williams signing and verification against RSA-1024 in the same run.
//
// References (OpenSSL's libcrypto, raw operations without padding):
//  - BM_RwSign against an RSA-1024 private-key operation (CRT). Goal: our time
//    at most 1.05 times the reference's, i.e. a throughput ratio of at least
//    0.952. Signing includes the check of the signature made.
//  - BM_RwRecover and BM_VerifyBlockSignature against an RSA-1024 public-key
//    operation (e = 65537). Goal: a throughput ratio of at least 1.
// BM_RwSignPortable shows signing without the mulx kernel, as on processors
// that lack it; BM_RwSignFreshKey signing with a key that has not signed yet
// (its first signature of x / 2 makes the values the key keeps for it); and
// BM_RwJacobiSymbols the two Jacobi symbols that signing no longer takes for
// keys of the right form (none of the three has a reference).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/RatioReporter.h"
#include "security/crypto/MontgomeryMulx.h"
#include "security/crypto/RabinWilliams.h"
#include "tools/keygen/KeyGenerator.h"

namespace {

using namespace vantrel;

const CPrivateKeyInfo& Key() {
    static const CPrivateKeyInfo key = [] {
        CPrivateKeyInfo k;
        if (GenerateKeyPair(1700000000, 4000000000u, &k) != 0) {
            std::fprintf(stderr, "key generation failed\n");
            std::exit(1);
        }
        return k;
    }();
    return key;
}

const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data(256, 0x5A);
    return data;
}

EVP_PKEY* RsaKey() {
    static EVP_PKEY* key = [] {
        EVP_PKEY* k = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
        if (context == nullptr || EVP_PKEY_keygen_init(context) <= 0 ||
            EVP_PKEY_CTX_set_rsa_keygen_bits(context, 1024) <= 0 ||
            EVP_PKEY_keygen(context, &k) <= 0) {
            std::fprintf(stderr, "RSA key generation failed\n");
            std::exit(1);
        }
        EVP_PKEY_CTX_free(context);
        return k;
    }();
    return key;
}

// With `freshKey` a copy of the key for every signature: the copy starts
// without the values signing keeps.
void SignLoop(benchmark::State& state, bool freshKey = false) {
    CBigNumber1024 signature;
    uint32_t time = 0;
    for (auto _ : state) {
        std::optional<CPrivateKeyInfo> copy;
        if (freshKey) {
            copy.emplace(Key());
        }
        const CPrivateKeyInfo& key = freshKey ? *copy : Key();
        // A new signed block each time, so every square form is met.
        Result rc = SignBlock(&key, Data().data(), static_cast<uint32_t>(Data().size()), ++time,
                              &signature);
        if (rc != 0) {
            state.SkipWithError("signing failed");
            break;
        }
        benchmark::DoNotOptimize(signature);
    }
}

void BM_RwSign(benchmark::State& state) {
    SignLoop(state);
}

void BM_RwSignFreshKey(benchmark::State& state) {
    SignLoop(state, true);
}

void BM_RwSignPortable(benchmark::State& state) {
    detail::SetMulxEnabled(false);
    SignLoop(state);
    detail::SetMulxEnabled(true);
}

void BM_RwSign_Reference(benchmark::State& state) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(RsaKey(), nullptr);
    EVP_PKEY_sign_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
    unsigned char in[128], out[128];
    for (int i = 0; i < 128; ++i) {
        in[i] = static_cast<unsigned char>(i * 37 + 1);
    }
    in[0] = 0x3F;  // below any 1024-bit modulus
    for (auto _ : state) {
        size_t length = sizeof(out);
        if (EVP_PKEY_sign(context, out, &length, in, sizeof(in)) <= 0) {
            state.SkipWithError("RSA private operation failed");
            break;
        }
        in[127] ^= out[5];
        benchmark::DoNotOptimize(out);
    }
    EVP_PKEY_CTX_free(context);
}

CBigNumber1024 MadeSignature() {
    CBigNumber1024 signature;
    SignBlock(&Key(), Data().data(), static_cast<uint32_t>(Data().size()), 12345, &signature);
    return signature;
}

void BM_RwRecover(benchmark::State& state) {
    const CBigNumber1024 signature = MadeSignature();
    int bits = 0;
    uint8_t message[kRwMaxMessageBytes];
    for (auto _ : state) {
        if (RwRecover(Key().n, signature, &bits, message) != 0) {
            state.SkipWithError("recovery failed");
            break;
        }
        benchmark::DoNotOptimize(message);
    }
}

void BM_VerifyBlockSignature(benchmark::State& state) {
    const CBigNumber1024 signature = MadeSignature();
    const uint32_t dates[2] = {Key().creation, Key().expiry};
    uint32_t signingTime = 0;
    for (auto _ : state) {
        if (VerifyBlockSignature(Key().n, dates, signature, Data().data(),
                                 static_cast<uint32_t>(Data().size()), &signingTime) != 0) {
            state.SkipWithError("verification failed");
            break;
        }
        benchmark::DoNotOptimize(signingTime);
    }
}

void PublicLoop(benchmark::State& state) {
    EVP_PKEY_CTX* sign = EVP_PKEY_CTX_new(RsaKey(), nullptr);
    EVP_PKEY_sign_init(sign);
    EVP_PKEY_CTX_set_rsa_padding(sign, RSA_NO_PADDING);
    unsigned char in[128] = {0x3F, 1, 2, 3}, signature[128], out[128];
    size_t length = sizeof(signature);
    EVP_PKEY_sign(sign, signature, &length, in, sizeof(in));
    EVP_PKEY_CTX_free(sign);

    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(RsaKey(), nullptr);
    EVP_PKEY_verify_recover_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING);
    for (auto _ : state) {
        size_t outLength = sizeof(out);
        if (EVP_PKEY_verify_recover(context, out, &outLength, signature, sizeof(signature)) <= 0) {
            state.SkipWithError("RSA public operation failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    EVP_PKEY_CTX_free(context);
}

void BM_RwRecover_Reference(benchmark::State& state) {
    PublicLoop(state);
}
void BM_VerifyBlockSignature_Reference(benchmark::State& state) {
    PublicLoop(state);
}

// The two Jacobi symbols signing takes (no reference): a 1024-bit number
// modulo each prime.
void BM_RwJacobiSymbols(benchmark::State& state) {
    CBigNumber1024 x;
    uint32_t seed = 7;
    for (uint32_t i = 0; i < x.WordCount(); ++i) {
        seed = seed * 1103515245u + 12345u;
        x.Words()[i] = seed;
    }
    x.Words()[31] &= 0x3FFFFFFF;
    int sum = 0;
    for (auto _ : state) {
        x.Words()[0] += 2;
        sum += JacobiSymbol(x, Key().q) * JacobiSymbol(x, Key().p);
    }
    benchmark::DoNotOptimize(sum);
}

// Alternated so that both sides see the same machine load.
BENCHMARK(BM_RwSign);
BENCHMARK(BM_RwSign_Reference);
BENCHMARK(BM_RwRecover);
BENCHMARK(BM_RwRecover_Reference);
BENCHMARK(BM_VerifyBlockSignature);
BENCHMARK(BM_VerifyBlockSignature_Reference);
BENCHMARK(BM_RwSignPortable);
BENCHMARK(BM_RwSignFreshKey);
BENCHMARK(BM_RwJacobiSymbols);

}  // namespace

int main(int argc, char** argv) {
    return vantrel::bench::RunWithRatios(argc, argv);
}
