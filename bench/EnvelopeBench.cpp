// Sealing and opening a 64 MiB file, in MB/s and with the process's peak
// memory growth, against OpenSSL's DES-EDE3-CBC streaming the same file in
// the same 64 KiB blocks (read, encrypt, write) in the same run. Goal for
// opening: a throughput ratio of at least 1.5.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "security/envelope/FileEnvelope.h"
#include "tools/keygen/KeyText.h"

namespace {

// A whole number of blocks (1,024 of 64 KiB) and of 8-byte DES blocks. The loop that writes the
// plain file and the unpadded OpenSSL run both depend on that.
constexpr size_t kFileSize = 64u << 20;
constexpr size_t kBlock = 64 * 1024;

// Creates the scratch folder and the plain input on the first call, then returns the same path. A
// failure to create the folder ends the process, as nothing could be measured.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/vantrel-envelope-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so `pattern` is the real folder name from here on.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::vector<uint8_t> chunk(kBlock);
        uint32_t x = 0x12345678;
        FILE* out = std::fopen((pattern + "/plain").c_str(), "wb");
        for (size_t written = 0; written < kFileSize; written += kBlock) {
            for (auto& b : chunk) {
                // A linear congruential generator with a fixed seed, for the same input in each
                // run. The top byte is used because the low bits of such a generator repeat after
                // short periods.
                x = x * 1103515245 + 12345;
                b = static_cast<uint8_t>(x >> 24);
            }
            std::fwrite(chunk.data(), 1, chunk.size(), out);
        }
        std::fclose(out);
        // The exit handler cannot capture anything, and `folder` is already destroyed when it
        // runs, as its destructor is registered later than the handler. The path is therefore kept
        // in a plain static array; its 34 characters fit in 64.
        static char removeAtExit[64];
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", pattern.c_str());
        std::atexit([] {
            // rmdir removes only an empty folder, so a benchmark that writes a further file has to
            // add its name here.
            for (const char* name : {"/plain", "/sealed", "/opened", "/reference"}) {
                std::remove((std::string(removeAtExit) + name).c_str());
            }
            rmdir(removeAtExit);
        });
        return pattern;
    }();
    return folder;
}

std::string In(const char* name) {
    return Folder() + "/" + name;
}

// The committed test key pair "envelope_a".
const vantrel::CPrivateKeyInfo& PrivateKey() {
    static const vantrel::CPrivateKeyInfo key = [] {
        vantrel::CPrivateKeyInfo k;
        (void)vantrel::ReadPrivateKeyTextFile(
            std::string(VANTREL_SOURCE_DIR) + "/tests/support/keys/envelope_a.txt", &k);
        return k;
    }();
    return key;
}

// Fixes the payload size for the benchmarks of this file, which process 64 MiB per iteration.
void ReportPeak(benchmark::State& state, long before) {
    vantrel::bench::ReportPeak(state, before, kFileSize);
}

void BM_SealFile_64MiB(benchmark::State& state) {
    vantrel::CPublicKeyInfo key;
    // The public key is derived from the test key pair by copying its modulus, so what is sealed
    // here can be opened with PrivateKey().
    key.modulus = PrivateKey().n;
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        if (vantrel::SealFileToPublicKey(In("plain"), In("sealed"), 0, "ann@example.com", &key, 258,
                                         257, nullptr, 0, nullptr) != 0) {
            state.SkipWithError("SealFile failed");
        }
    }
    ReportPeak(state, before);
}

void BM_OpenSealedFile_64MiB(benchmark::State& state) {
    vantrel::CPublicKeyInfo key;
    key.modulus = PrivateKey().n;
    // Seals its own input before the measurement, so this benchmark does not depend on the sealing
    // one having run.
    vantrel::SealFileToPublicKey(In("plain"), In("sealed"), 0, "ann@example.com", &key, 258, 257,
                                 nullptr, 0, nullptr);
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        if (vantrel::OpenSealedFile(&PrivateKey(), In("sealed"), In("opened")) != 0) {
            state.SkipWithError("OpenSealedFile failed");
        }
    }
    ReportPeak(state, before);
}

// OpenSSL streaming the file through DES-EDE3-CBC in 64 KiB blocks.
void StreamWithOpenSsl(benchmark::State& state, bool encrypt) {
    static const uint8_t key[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    static const uint8_t iv[8] = {};
    // EVP_CipherUpdate may write up to one cipher block more than it was given, hence the 8 extra
    // bytes.
    std::vector<uint8_t> in(kBlock), out(kBlock + 8);
    const long before = vantrel::bench::ResetPeak();
    for (auto _ : state) {
        FILE* source = std::fopen(In("plain").c_str(), "rb");
        FILE* dest = std::fopen(In("reference").c_str(), "wb");
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_CipherInit_ex(context, EVP_des_ede3_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
        // Without padding, whole 8-byte blocks go in and the same number come out of the updates,
        // so no final call is needed. It also lets the decrypting run take the plain file as
        // input, where a padding check would have nothing valid to find.
        EVP_CIPHER_CTX_set_padding(context, 0);
        size_t n;
        // fread returning 0 ends the loop; the count it gives is also the length passed to the
        // cipher.
        while ((n = std::fread(in.data(), 1, in.size(), source)) > 0) {
            int written = 0;
            EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(n));
            std::fwrite(out.data(), 1, static_cast<size_t>(written), dest);
        }
        EVP_CIPHER_CTX_free(context);
        std::fclose(source);
        std::fclose(dest);
    }
    ReportPeak(state, before);
}

void BM_SealFile_Reference_64MiB(benchmark::State& state) {
    StreamWithOpenSsl(state, true);
}
// Decrypts the plain file rather than a real ciphertext. The result has no meaning, but the cipher
// does the same work per block whatever the data.
void BM_OpenSealedFile_Reference_64MiB(benchmark::State& state) {
    StreamWithOpenSsl(state, false);
}

// Two fixed iterations per benchmark, timed by the wall clock so that file reads and writes count
// too.
BENCHMARK(BM_SealFile_64MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SealFile_Reference_64MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OpenSealedFile_64MiB)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OpenSealedFile_Reference_64MiB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
