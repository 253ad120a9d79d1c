// Moving big numbers between their CBigNumber form and the byte form that the
// number leaves carry.
#pragma once

#include <array>
#include <span>

#include "security/crypto/BigNumber.h"

namespace vantrel {

template <size_t Bytes>
std::array<uint8_t, Bytes> NumberBytes(const CBigNumber& number) {
    std::array<uint8_t, Bytes> bytes{};
    if (number.Width() / 8 == Bytes) {
        number.WriteBytes(bytes.data());
    }
    return bytes;
}

// Loads the byte form of `bytes` (exactly the number's width) into `number`.
inline void LoadNumber(CBigNumber& number, std::span<const uint8_t> bytes) {
    if (bytes.size() == number.Width() / 8) {
        number.FromBytes(bytes.data());
    }
}

}  // namespace vantrel
