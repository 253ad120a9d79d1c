// The fuzz targets: every reader of input that comes from outside the
// program, each behind one function that takes arbitrary bytes. A target
// must neither crash nor read or write out of bounds on any input; where a
// reader promises something about its output (a failed open leaves no file,
// a decoded text encodes back), the target checks it and aborts when the
// promise is broken, so that the fuzzer reports it.
//
// The same functions run under libFuzzer (fuzz/FuzzMain.cpp, one program per
// target), in the seed maker (fuzz/FuzzSeeds.cpp) and in the normal tests,
// which replay every kept crashing input and every seed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::fuzz {

using Bytes = std::vector<uint8_t>;

struct FuzzTarget {
    const char* name;
    void (*run)(std::span<const uint8_t> data);
    // Inputs made by our own writers: the first corpus of the target. Needs
    // the fixture (FuzzFixture.h).
    std::vector<Bytes> (*seeds)();
};

// Every target linked in, in a fixed order.
const std::vector<FuzzTarget>& AllTargets();
// Null for an unknown name.
const FuzzTarget* FindTarget(std::string_view name);

// The groups of targets, one per source file.
void AddEnvelopeTargets(std::vector<FuzzTarget>& out);
void AddCodecTargets(std::vector<FuzzTarget>& out);
void AddSignatureTargets(std::vector<FuzzTarget>& out);
void AddKeyStoreTargets(std::vector<FuzzTarget>& out);
void AddMessageTargets(std::vector<FuzzTarget>& out);
void AddMarkupTargets(std::vector<FuzzTarget>& out);
void AddRtfTargets(std::vector<FuzzTarget>& out);
void AddExchangeTargets(std::vector<FuzzTarget>& out);
void AddTransportTargets(std::vector<FuzzTarget>& out);
void AddAppTargets(std::vector<FuzzTarget>& out);
void AddServicesTargets(std::vector<FuzzTarget>& out);

// Envelopes of several kinds sealed for the fixture's own identity.
std::vector<Bytes> SealedForOwnIdentity();

// Stops the process with a message when a reader broke a promise.
[[noreturn]] void Broken(const char* what);

}  // namespace vantrel::fuzz
