/*
 * Packs a dialog's size into bytes and back, exchanges those bytes with the settings store under
 * the dialog's name, and limits a stored size to what can be shown. The functions share no state.
 * A size read from the store is only decoded, not checked, so it must pass through ClampDialogSize
 * before a window uses it.
 */
#include "foundation/ui/resize/rules/ResizeState.h"

#include <algorithm>
#include <span>

#include "foundation/settings/SettingsStore.h"

namespace vantrel {

namespace {

void PutLe32(uint8_t* out, int value) {
    // Shifting an unsigned value is well defined for negative sizes too. A width of 300 (0x12C)
    // becomes the bytes 2C 01 00 00.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

int GetLe32(const uint8_t* in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    }
    return static_cast<int>(v);
}

}  // namespace

std::array<uint8_t, kResizeStateSize> EncodeResizeState(DialogSize size) {
    std::array<uint8_t, kResizeStateSize> bytes{};
    PutLe32(bytes.data(), size.width);
    PutLe32(bytes.data() + 4, size.height);
    return bytes;
}

DialogSize DecodeResizeState(const std::array<uint8_t, kResizeStateSize>& bytes) {
    return {GetLe32(bytes.data()), GetLe32(bytes.data() + 4)};
}

std::optional<DialogSize> ReadStoredDialogSize(std::string_view dialogName) {
    std::array<uint8_t, kResizeStateSize> bytes{};
    if (ReadResizeDialogState(dialogName, bytes) != 0) {
        return std::nullopt;
    }
    return DecodeResizeState(bytes);
}

bool WriteStoredDialogSize(std::string_view dialogName, DialogSize size) {
    const auto bytes = EncodeResizeState(size);
    return WriteResizeDialogState(dialogName, bytes) == 0;
}

std::optional<DialogSize> ClampDialogSize(DialogSize stored, DialogSize minimum,
                                          DialogSize available) {
    if (stored.width <= 0 || stored.height <= 0) {
        return std::nullopt;
    }
    // With a minimum of 400 and 1024 available, a stored 2000 gives 1024 and a stored 100 gives
    // 400. With only 300 available the result is still 400.
    DialogSize size = stored;
    if (available.width > 0) {
        size.width = std::min(size.width, available.width);
    }
    if (available.height > 0) {
        size.height = std::min(size.height, available.height);
    }
    // The minimum wins over the screen: the dialog's controls must fit.
    size.width = std::max(size.width, minimum.width);
    size.height = std::max(size.height, minimum.height);
    return size;
}

DialogSize EffectiveMinimum(DialogSize set, DialogSize designed) {
    return {set.width > 0 ? set.width : designed.width,
            set.height > 0 ? set.height : designed.height};
}

}  // namespace vantrel
