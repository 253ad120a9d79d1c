// Constants of the key file (".qky") and of the pass-phrase keys.
//
// These values are part of every key file and of the sealing key, so the
// client, the services and the tools take them from here. The header has no
// dependencies so any tool can include it.
//
// Layout of a key file (integers big-endian):
//   magic (8) | reserved (4) | record count (2) | records: u16 tag, u16 length,
//   content | private entries, oldest first, each an encrypted private block
//   (656) and its key id (16) | public-key block (152): modulus (128, byte
//   form), creation, expiry, key id (16) | self-signature (128) | MD5 of every
//   byte before it (16).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrel {

// The magic pair {0xA2A933xx, 0xB7F70D8C}, written high word first; the last
// byte is free. Our writers put kKeyFileMagicLastByte there.
inline constexpr std::array<uint8_t, 7> kKeyFileMagicPrefix = {0xB7, 0xF7, 0x0D, 0x8C,
                                                               0xA2, 0xA9, 0x33};
inline constexpr uint8_t kKeyFileMagicLastByte = 0x01;
inline constexpr size_t kKeyFileMagicSize = 8;
inline constexpr size_t kKeyFileReservedSize = 4;
inline constexpr size_t kKeyFileRecordsOffset = kKeyFileMagicSize + kKeyFileReservedSize + 2;
inline constexpr size_t kKeyFileRecordHeadSize = 4;

// Record tags.
enum KeyFileRecordTag : uint16_t {
    kRecordOwnerAddress = 1303,  // the owner's address and its NUL; the first record
    kRecordStatus = 1304,        // u32 signature status
    kRecordSigned1305 = 1305,    // not interpreted; signed
    kRecordValues1306 = 1306,    // u32 words
    kRecordStatusTime = 1307,    // u32 words, the first the time of the last status change
    kRecordEntryCount = 1308,    // u32 number of private-key entries
};

// Room the key store gives the owner address of record 1303, its NUL
// included: a longer address makes the key file unreadable.
inline constexpr size_t kOwnerAddressRoom = 1024;

// Sizes of the body.
inline constexpr size_t kPrivateBlockSize = 656;  // 82 DES blocks
inline constexpr size_t kPrivateBlockDesBlocks = kPrivateBlockSize / 8;
inline constexpr size_t kKeyIdSize = 16;
inline constexpr size_t kPrivateEntrySize = kPrivateBlockSize + kKeyIdSize;  // 672
inline constexpr size_t kModulusSize = 128;
inline constexpr size_t kPublicKeyBlockSize = kModulusSize + 4 + 4 + kKeyIdSize;  // 152
inline constexpr size_t kSelfSignatureSize = 128;
inline constexpr size_t kDigestTrailerSize = 16;

// Offsets counted back from the end of the file.
inline constexpr size_t kSelfSignatureFromEnd = kSelfSignatureSize + kDigestTrailerSize;  // 144
inline constexpr size_t kPublicKeyBlockFromEnd =
    kPublicKeyBlockSize + kSelfSignatureFromEnd;                                           // 296
inline constexpr size_t kNewestEntryFromEnd = kPrivateEntrySize + kPublicKeyBlockFromEnd;  // 968

// The decrypted private block.
inline constexpr size_t kPrivateOffsetP = 0;
inline constexpr size_t kPrivateOffsetQ = 64;
inline constexpr size_t kPrivateOffsetC1 = 128;
inline constexpr size_t kPrivateOffsetC2 = 256;
inline constexpr size_t kPrivateOffsetN = 384;
inline constexpr size_t kPrivateOffsetCreation = 512;  // u32 little-endian
inline constexpr size_t kPrivateOffsetExpiry = 516;    // u32 little-endian
inline constexpr size_t kPrivateOffsetValue1 = 520;    // u32 little-endian, kept
inline constexpr size_t kPrivateOffsetValue2 = 524;    // u32 little-endian, kept
inline constexpr size_t kPrivateOffsetCheck = 528;     // 128-byte check signature

// The check signature signs 40 bytes of the decrypted block, taken at
// positions (kCheckByteStride * k) mod kCheckByteModulus for k = 0..39. The
// modulus is prime and not above the check signature's offset, so the 40
// positions are distinct and never inside the signature itself.
inline constexpr size_t kCheckByteCount = 40;
inline constexpr size_t kCheckByteStride = 37;
inline constexpr size_t kCheckByteModulus = 521;
static_assert(kCheckByteModulus <= kPrivateOffsetCheck);

// Pass-phrase key derivation.
inline constexpr size_t kPassPhraseKeySize = 24;
inline constexpr int kPassPhraseRounds = 10000;
// Longest pass phrase the prompt accepts, in characters.
inline constexpr size_t kMaxPassPhraseChars = 128;

// The sealing-key variant adds kMixTable[i] to key[kMixOrder[i]] (mod 256)
// after round kMixRound (counting from 0) of the 10,000.
inline constexpr int kMixRound = 4099;
inline constexpr std::array<uint8_t, kPassPhraseKeySize> kMixTable = {
    0x5A, 0xC3, 0x1E, 0x97, 0x68, 0x2D, 0xF1, 0x04, 0xB6, 0x7C, 0x39, 0xE8,
    0x12, 0xA5, 0x4F, 0xD0, 0x83, 0x6B, 0x0E, 0xFA, 0x27, 0x94, 0xCD, 0x51};
inline constexpr std::array<uint8_t, kPassPhraseKeySize> kMixOrder = {
    7, 19, 2, 13, 22, 0, 16, 9, 4, 21, 11, 1, 18, 6, 14, 23, 3, 10, 20, 8, 15, 5, 12, 17};

// Per-address files beside the key files.
inline constexpr std::array<uint8_t, 8> kEmailIdMagic = {0x19, 0xF4, 0x6F, 0xFF,
                                                         0x03, 0x77, 0x70, 0x01};
inline constexpr std::array<uint8_t, 8> kSmtpSetupMagic = {0x99, 0xFF, 0xF0, 0xDB,
                                                           0xFF, 0x02, 0x11, 0x10};

// File-name parts.
inline constexpr const char* kKeyFilePrefix = "EM_";
inline constexpr const char* kKeyFileExtension = ".qky";
inline constexpr const char* kEmailIdExtension = ".qid";
inline constexpr const char* kSmtpSetupExtension = ".qsm";
inline constexpr const char* kReplacementExtension = ".rep";
inline constexpr const char* kBackupExtension = ".oyx";

}  // namespace vantrel
