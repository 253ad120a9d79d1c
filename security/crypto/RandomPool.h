// The process-wide random pool.
//
// 64 words, seeded at library start from the saved seed (settings item 4,
// "RandomNumber", the Base64 text of 256 bytes), stirred with every message
// the user-interface thread handles and saved back at exit. Every word handed
// out comes from the operating system's generator (getrandom); the pool's
// mixing goes on beside it so the seed and its setting keep their meaning.
// All operations may be called from any thread.
#pragma once

#include <array>
#include <cstdint>

namespace vantrel {

inline constexpr int kRandomPoolWords = 64;

// What the application's message hook passes for each message it handles:
// window, message, parameters, message time and cursor position.
struct RandomStirMessage {
    uintptr_t window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// A fresh random word from the operating system; the pool's words are mixed
// on the way.
uint32_t NextRandomWord();
// The same; callers that need a byte take its low byte.
uint32_t GetRandomWord();

// Mixes one handled message into the pool (four words from the current
// index, which then moves on by five).
void StirRandomPool(const RandomStirMessage& message);

// Mixes the saved seed into the pool, making and storing a short fresh value
// when there is none; sets the revocation-list path when the data folder is
// known.
void LoadRandomSeed();
// Stores 256 fresh bytes, Base64-encoded, as the seed for the next start.
void SaveRandomSeed();

// The pool as it stands, for tests and diagnostics.
struct RandomPoolState {
    std::array<uint32_t, kRandomPoolWords> words{};
    uint32_t index = 0;
};
RandomPoolState SnapshotRandomPool();
// Back to 64 zero words and index 0, as at process start.
void ResetRandomPool();

}  // namespace vantrel
