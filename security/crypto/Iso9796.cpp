/*
 * Turns a short message into a redundant number for signing and back again. Encoding repeats the
 * message bytes cyclically, pairs each with a shadow byte, marks where the message ends and then
 * forces the top bit and the low nibble. Recovery finds the mark, rebuilds the message and encodes
 * it again, accepting the number when every byte agrees.
 */
#include "security/crypto/Iso9796.h"

#include <vector>

namespace vantrel {
namespace {

// A permutation of the 16 nibble values, which is what lets InversePi undo it.
constexpr uint8_t kPi[16] = {14, 3, 5, 8, 9, 4, 2, 15, 0, 13, 11, 6, 7, 10, 12, 1};

constexpr uint8_t InversePi(uint8_t nibble) {
    for (uint8_t i = 0; i < 16; ++i) {
        if (kPi[i] == nibble) {
            return i;
        }
    }
    return 0;
}

// Substitutes each nibble separately: 0x12 gives 0x35.
constexpr uint8_t Shadow(uint8_t byte) {
    return static_cast<uint8_t>((kPi[byte >> 4] << 4) | kPi[byte & 0x0F]);
}

// Byte pairs of a representative: t = ceil((ks - 1) / 16). A ks whose bit
// ks - 1 would lie beyond the 2t bytes (ks - 1 a multiple of 16) has none.
int PairCount(int ks) {
    if (ks < 2 || (ks - 1) % 16 == 0) {
        return 0;
    }
    return (ks - 1 + 15) / 16;
}

}  // namespace

int Iso9796RepresentativeSize(int ks) {
    return 2 * PairCount(ks);
}

Result Iso9796Encode(int messageBits, const uint8_t* message, int ks, uint8_t* representative) {
    const int t = PairCount(ks);
    if (message == nullptr || representative == nullptr || t == 0 || messageBits < 1 ||
        messageBits > 8 * t) {
        return ERROR_INVALID_PARAMETER;
    }
    const int z = (messageBits + 7) / 8;
    const int padBits = 8 * z - messageBits;

    std::vector<uint8_t> bytes(message, message + z);
    // Clears unused high bits of the last byte: 12 bits take z = 2 and padBits = 4, so the mask is
    // 0x0F.
    bytes[z - 1] &= static_cast<uint8_t>(0xFF >> padBits);

    for (int i = 0; i < t; ++i) {
        const uint8_t m = bytes[i % z];
        representative[2 * i] = m;
        representative[2 * i + 1] = Shadow(m);
    }
    // Marks the message's last pair. The value is 1 to 8, never 0, so the shadow always differs
    // there, and it stays within the low nibble.
    representative[2 * z - 1] ^= static_cast<uint8_t>(padBits + 1);

    // Bit ks - 1 set, every bit above it cleared.
    const int topByte = (ks - 1) / 8;
    const int topBit = (ks - 1) % 8;
    for (int i = topByte + 1; i < 2 * t; ++i) {
        representative[i] = 0;
    }
    // For ks = 1023 this is byte 127 and bit 6: the mask 0x7F clears bit 7, then 0x40 is set.
    representative[topByte] &= static_cast<uint8_t>((2u << topBit) - 1);
    representative[topByte] |= static_cast<uint8_t>(1u << topBit);

    // The high nibble of the first message byte is dropped here; recovery gets it back from the
    // shadow in byte 1.
    representative[0] = static_cast<uint8_t>(((representative[0] & 0x0F) << 4) | 6);
    return 0;
}

Result Iso9796Recover(int* messageBits, uint8_t* message, int ks, const uint8_t* representative) {
    const int t = PairCount(ks);
    if (messageBits == nullptr || message == nullptr || representative == nullptr || t == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const int size = 2 * t;
    if ((representative[(ks - 1) / 8] & (1u << ((ks - 1) % 8))) == 0) {
        return kIso9796TopBitMissing;
    }
    if ((representative[0] & 0x0F) != 6) {
        return kIso9796BadLowNibble;
    }

    std::vector<uint8_t> bytes(t);
    bytes[0] =
        static_cast<uint8_t>((InversePi(representative[1] >> 4) << 4) | (representative[0] >> 4));
    int pairs = 0;
    int indicator = 0;
    for (int i = 0; i < t; ++i) {
        if (i > 0) {
            bytes[i] = representative[2 * i];
        }
        // Compares low nibbles alone, where the mark sits. The first difference ends the message;
        // damage elsewhere is caught by the re-encoding.
        const int difference = (representative[2 * i + 1] ^ Shadow(bytes[i])) & 0x0F;
        if (difference != 0) {
            pairs = i + 1;
            indicator = difference;
            break;
        }
    }
    if (indicator == 0) {
        return kIso9796NoPadIndicator;
    }
    if (indicator > 8) {
        return kIso9796BadPadIndicator;
    }
    const int padBits = indicator - 1;
    if (padBits > 0 && (bytes[pairs - 1] >> (8 - padBits)) != 0) {
        return kIso9796BadPaddingBits;
    }

    // A mark of 5 in the second pair means 4 padding bits, hence 16 - 4 = 12 bits.
    const int bits = 8 * pairs - padBits;
    std::vector<uint8_t> again(size);
    if (Iso9796Encode(bits, bytes.data(), ks, again.data()) != 0) {
        return kIso9796EncodingMismatch;
    }
    for (int i = 0; i < size; ++i) {
        if (again[i] != representative[i]) {
            return kIso9796EncodingMismatch;
        }
    }
    // Written after all checks, so a failed recovery leaves the caller's buffer as it was.
    for (int i = 0; i < pairs; ++i) {
        message[i] = bytes[i];
    }
    *messageBits = bits;
    return 0;
}

}  // namespace vantrel
