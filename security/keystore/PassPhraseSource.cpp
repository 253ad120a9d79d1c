/*
 * Holds the process-wide pass-phrase state: the registered prompt with its thread, the last
 * derived key and the own address hash. One mutex guards all of it, and values are copied in and
 * out under the lock, so no caller keeps a reference to shared data.
 */
#include "security/keystore/PassPhraseSource.h"

#include <cstring>
#include <mutex>
#include <thread>

#include "security/keystore/PassPhraseKey.h"

namespace vantrel {
namespace {

struct PassPhraseState {
    std::mutex lock;
    IPassPhrasePrompt* prompt = nullptr;
    std::thread::id promptThread;
    uint8_t cachedKey[kPassPhraseKeySize] = {};
    bool cachedValid = false;
    CBigNumber128 ownAddressHash;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive together.
PassPhraseState& State() {
    static PassPhraseState state;
    return state;
}

}  // namespace

void SetPassPhrasePrompt(IPassPhrasePrompt* prompt) {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    // Leaves the cached key alone: removing the prompt does not forget the pass phrase.
    state.prompt = prompt;
    state.promptThread = std::this_thread::get_id();
}

bool CanReadPassPhrasePrompt() {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    return state.prompt != nullptr && state.promptThread == std::this_thread::get_id();
}

bool ReadPassPhrasePrompt(std::string& text) {
    IPassPhrasePrompt* prompt = nullptr;
    {
        // The lock ends with this block, before the prompt is called. The mutex is not recursive,
        // so a prompt that called back into these functions would otherwise deadlock.
        PassPhraseState& state = State();
        std::lock_guard guard(state.lock);
        if (state.prompt == nullptr || state.promptThread != std::this_thread::get_id()) {
            return false;
        }
        prompt = state.prompt;
    }
    // Only the prompt's own thread gets here, and only that thread replaces
    // or removes the prompt, so it cannot go away during the call.
    std::string typed = prompt->PassPhraseText();
    // The full typed text is wiped here; the limited copy in text is the caller's to wipe.
    text.assign(LimitPassPhrase(typed));
    WipeMemory(typed.data(), typed.size());
    return true;
}

void StoreCachedPassPhraseKey(const uint8_t key[kPassPhraseKeySize]) {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    memcpy(state.cachedKey, key, kPassPhraseKeySize);
    state.cachedValid = true;
}

bool LoadCachedPassPhraseKey(uint8_t key[kPassPhraseKeySize]) {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    if (!state.cachedValid) {
        return false;
    }
    memcpy(key, state.cachedKey, kPassPhraseKeySize);
    return true;
}

void ForgetPassPhrase() {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    // The flag has to be cleared as well, since zeros alone would still be handed out as a key.
    WipeMemory(state.cachedKey, sizeof state.cachedKey);
    state.cachedValid = false;
}

void SetOwnAddressHash(const CBigNumber128& addressHash) {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    state.ownAddressHash = addressHash;
}

CBigNumber128 OwnAddressHash() {
    PassPhraseState& state = State();
    std::lock_guard guard(state.lock);
    return state.ownAddressHash;
}

}  // namespace vantrel
