// Keys, key files and a pass-phrase prompt for the key-store tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "security/crypto/KeyInfo.h"
#include "security/keystore/KeyFileWriter.h"
#include "security/keystore/PassPhraseSource.h"

namespace vantrel::test {

// Test key pair "store_<index>" (0 to 2, tests/support/TestKeys.h) with the
// given times.
CPrivateKeyInfo TestKey(int index, uint32_t creation, uint32_t expiry);

// Times of a key that is valid now: made a day ago, expiring in a year.
uint32_t DayAgo();
uint32_t InAYear();

// The parts of a key file for `address` holding the given keys (oldest
// first) under `passPhrase`.
KeyFileContent MakeContent(const std::string& address, const std::vector<CPrivateKeyInfo>& keys,
                           const std::string& passPhrase, uint32_t status = 1);
std::vector<uint8_t> BuildFile(const KeyFileContent& content, const CPrivateKeyInfo& signer);

// Writes a key file for `address` at its key path and returns the path.
std::string WriteOwnKeyFile(const std::string& address, const std::vector<CPrivateKeyInfo>& keys,
                            const std::string& passPhrase, uint32_t status = 1);

// Recomputes the MD5 trailer of a key file image.
void FixTrailer(std::vector<uint8_t>& bytes);

// The key path (with ".qky") of an address.
std::string KeyFilePathOf(const std::string& address);

// A prompt whose text the test sets; counts its reads.
class FakePrompt : public IPassPhrasePrompt {
public:
    explicit FakePrompt(std::string text = {}) : text_(std::move(text)) {}
    std::string PassPhraseText() const override {
        ++reads_;
        return text_;
    }
    void SetText(std::string text) { text_ = std::move(text); }
    int Reads() const { return reads_; }

private:
    std::string text_;
    mutable std::atomic<int> reads_{0};
};

// Registers a prompt for the scope of a test and forgets the cached key on
// both ends.
class ScopedPrompt {
public:
    explicit ScopedPrompt(IPassPhrasePrompt* prompt);
    ~ScopedPrompt();
};

}  // namespace vantrel::test
