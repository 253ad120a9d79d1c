/*
 * Hands out 32-bit random words taken straight from the kernel's generator and keeps a 64-word
 * state beside them. Draws, handled messages and the loaded seed change that state through MD5 or
 * addition, but it never influences the word a caller receives. One mutex guards the state: public
 * functions take it themselves, while DrawLocked relies on its caller holding it. LoadRandomSeed
 * mixes the stored setting in, and SaveRandomSeed replaces that setting with fresh draws.
 */
#include "security/crypto/RandomPool.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "security/codec/Base64Codec.h"
#include "security/crypto/BigNumber.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/crypto/Md5.h"

namespace vantrel {
namespace {

constexpr int kFreshSeedCharacters = 16;
// Four bytes for each of the 64 pool words, so a fully saved seed gives every word its own part.
constexpr int kSavedSeedBytes = 256;
constexpr int kWarmUpDraws = 5000;

struct Pool {
    std::mutex lock;
    std::array<uint32_t, kRandomPoolWords> words{};
    uint32_t index = 0;
};

// A function-local static is built on first use, once even when threads race, so the pool is ready
// for callers that run during static initialization.
Pool& ThePool() {
    static Pool pool;
    return pool;
}

// Fills the buffer from the kernel's generator. A system without one cannot
// make keys safely, so the process stops rather than hand out weak words.
void OsRandom(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked, so the loop moves on by what arrived and
        // asks for the rest. A signal only repeats the call; any other failure leaves the
        // remainder to /dev/urandom.
        const ssize_t n = ::getrandom(out, size, 0);
        if (n > 0) {
            out += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (size == 0) {
        return;
    }
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    // Bytes are still missing here when the device could not be opened or its read ended early.
    if (size != 0) {
        std::abort();
    }
}

uint32_t Seconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

// Milliseconds cut to 32 bits, which wrap after about 49.7 days. That is harmless because the
// value is only hash input.
uint32_t Ticks() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// One draw with the pool locked: three words chosen by the OS word r are
// replaced by MD5 of themselves, the time and the tick count; the word handed
// out is a second OS word.
uint32_t DrawLocked(Pool& pool) {
    uint32_t os[2];
    OsRandom(os, sizeof os);
    const uint32_t r = os[0];
    // The offsets 0, 7 and 11 give three different slots for any r. With r = 60 they are 60, 3 and
    // 7.
    const uint32_t i0 = r % kRandomPoolWords;
    const uint32_t i1 = (r + 7) % kRandomPoolWords;
    const uint32_t i2 = (r + 11) % kRandomPoolWords;

    uint8_t input[20];
    StoreUint32BE(pool.words[i0], input);
    StoreUint32BE(pool.words[i1], input + 4);
    StoreUint32BE(pool.words[i2], input + 8);
    StoreUint32BE(Seconds(), input + 12);
    StoreUint32BE(Ticks(), input + 16);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(input, sizeof input, digest);
    // Only the first 12 of the 16 digest bytes go back, one word for each slot that was read.
    pool.words[i0] = LoadUint32BE(digest);
    pool.words[i1] = LoadUint32BE(digest + 4);
    pool.words[i2] = LoadUint32BE(digest + 8);
    return os[1];
}

// The seed word at `offset`, bytes past the seed counting as zero.
uint32_t SeedWord(const std::vector<uint8_t>& seed, size_t offset) {
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < 4 && offset + i < seed.size(); ++i) {
        bytes[i] = seed[offset + i];
    }
    return LoadUint32BE(bytes);
}

}  // namespace

uint32_t NextRandomWord() {
    Pool& pool = ThePool();
    // The mutex is not recursive, so code that already holds it must call DrawLocked instead of
    // this function.
    std::lock_guard<std::mutex> guard(pool.lock);
    return DrawLocked(pool);
}

uint32_t GetRandomWord() {
    return NextRandomWord();
}

void StirRandomPool(const RandomStirMessage& message) {
    // The first four entries are placeholders that pool words replace below. Handles and
    // parameters are cut to their low 32 bits, so the input is 13 words, or 52 bytes.
    const uint32_t values[13] = {
        0,
        0,
        0,
        0,
        Seconds(),
        static_cast<uint32_t>(message.window),
        message.message,
        static_cast<uint32_t>(message.wParam),
        static_cast<uint32_t>(message.lParam),
        message.time,
        static_cast<uint32_t>(message.x),
        static_cast<uint32_t>(message.y),
        Ticks(),
    };
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    const uint32_t j = pool.index;
    uint8_t input[52];
    for (int n = 0; n < 13; ++n) {
        const uint32_t value = n < 4 ? pool.words[(j + n) % kRandomPoolWords] : values[n];
        StoreUint32BE(value, input + 4 * n);
    }
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(input, sizeof input, digest);
    for (int n = 0; n < 4; ++n) {
        pool.words[(j + n) % kRandomPoolWords] = LoadUint32BE(digest + 4 * n);
    }
    // With j = 62 the words 62, 63, 0 and 1 are replaced and the next index is 67 % 64 = 3. Since
    // 5 and 64 share no factor, the index visits all 64 positions before it repeats.
    pool.index = (j + 5) % kRandomPoolWords;
}

void LoadRandomSeed() {
    std::string text;
    if (ReadConfigString(kConfigRandomNumber, text) == kSettingMissing) {
        // A first start: a short value of arbitrary characters, ended early by
        // a zero byte, stands until the first exit saves a real seed.
        std::string fresh;
        for (int i = 0; i < kFreshSeedCharacters; ++i) {
            const char c = static_cast<char>(NextRandomWord() & 0xFF);
            if (c == '\0') {
                break;
            }
            fresh += c;
        }
        WriteConfigString(kConfigRandomNumber, fresh);
        text.clear();
        ReadConfigString(kConfigRandomNumber, text);
    }

    // Whatever the text holds is mixed in: a value that does not decode
    // cleanly still gives the bytes the decoder produced.
    std::vector<uint8_t> seed;
    CBase64Codec().Decode(text.data(), static_cast<int>(text.size()), seed);

    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.lock);
        for (size_t i = 0; i < kRandomPoolWords; ++i) {
            // A short seed is used cyclically: with 12 bytes, word 3 starts at offset 0 again. The
            // test for an empty seed also prevents a division by zero.
            const uint32_t s = seed.empty() ? 0 : SeedWord(seed, (4 * i) % seed.size());
            // DrawLocked may itself replace word i. The right side of a compound assignment is
            // evaluated first (C++17), so the sum is added to the word as the draw left it.
            pool.words[i] += s + DrawLocked(pool);
        }
        // The lock is held for all 5000 draws, so other threads asking for a word wait until the
        // warm-up is over.
        for (int i = 0; i < kWarmUpDraws; ++i) {
            DrawLocked(pool);
        }
    }
    if (!seed.empty()) {
        explicit_bzero(seed.data(), seed.size());
    }

    std::string folder;
    if (GetDataFolder(folder) == 0 && !folder.empty()) {
        if (folder.back() != '/') {
            folder += '/';
        }
        SetRevocationListPath(folder + "Revocation.lis");
    }
}

void SaveRandomSeed() {
    uint8_t bytes[kSavedSeedBytes];
    for (auto& b : bytes) {
        // The seed is made of the low bytes of 256 draws, not of pool words, so the setting does
        // not disclose the pool's state.
        b = static_cast<uint8_t>(NextRandomWord());
    }
    std::string text;
    if (CBase64Codec().EncodeBlock(bytes, kSavedSeedBytes, text) == 0) {
        WriteConfigString(kConfigRandomNumber, text);
    }
    explicit_bzero(bytes, sizeof bytes);
}

// Every bit is random, the top one included, so the value can be shorter than its width. A caller
// that needs an exact bit length has to set the top bit itself.
void CBigNumber::Randomize() {
    for (uint32_t i = 0; i < WordCount(); ++i) {
        words_[i] = NextRandomWord();
    }
}

RandomPoolState SnapshotRandomPool() {
    Pool& pool = ThePool();
    // Copying under the lock keeps the words and the index from the same moment.
    std::lock_guard<std::mutex> guard(pool.lock);
    RandomPoolState state;
    state.words = pool.words;
    state.index = pool.index;
    return state;
}

void ResetRandomPool() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.words.fill(0);
    pool.index = 0;
}

}  // namespace vantrel
