/*
 * Seals a buffer to a public key and opens such an envelope with the private key. A 14-byte
 * big-endian head (two magic words, content type, version, record count) is followed by tagged
 * records: key id, Rabin block, triple-DES stream. Sealing puts the session key into the Rabin
 * block and encrypts the data under it; opening walks to that block, recovers the session key and
 * decrypts the stream record, which must follow directly.
 */
#include "security/envelope/BufferEnvelope.h"

#include <algorithm>
#include <cstring>

#include "security/crypto/ByteOrder.h"
#include "security/envelope/SessionKeyBlock.h"
#include "security/envelope/TripleDesStream.h"

namespace vantrel {
namespace {

constexpr size_t kMinimumEnvelope = kBufferEnvelopeRecordsOffset + 4;  // 18

struct SessionKey {
    uint8_t bytes[kTripleDesKeySize] = {};
    // Runs on every way out of the two functions below, early returns included, so this copy of
    // the session key does not stay on the stack.
    ~SessionKey() { explicit_bzero(bytes, sizeof bytes); }
};

uint8_t* PutRecordHead(uint8_t* at, uint16_t tag, uint16_t length) {
    StoreUint16BE(tag, at);
    StoreUint16BE(length, at + 2);
    return at + 4;
}

}  // namespace

Result SealBufferToKey(const void* data, uint32_t length, uint16_t contentType, int flags,
                       uint8_t* out, uint32_t* outLength, const CPublicKeyInfo* key,
                       uint16_t version) {
    (void)flags;
    if (key == nullptr || key->modulus.IsZero() || !IsUsableEnvelopeModulus(key->modulus)) {
        return E_SIG_VERIFY_FAILED;
    }
    const uint64_t needed = BufferEnvelopeLength(length);
    if (outLength == nullptr || needed > UINT32_MAX || (data == nullptr && length > 0)) {
        return E_INVALIDARG;
    }
    // With a null `out` or too little room nothing is written to the buffer and `*outLength` gets
    // the needed size, so a caller can ask first and call again.
    if (out == nullptr || *outLength < needed) {
        *outLength = static_cast<uint32_t>(needed);
        return E_BUFFER_TOO_SMALL;
    }
    SessionKey session;
    MakeSessionKey(session.bytes);
    uint8_t rabin[kRabinBlockSize];
    const Result sealed = SealSessionKey(key->modulus, session.bytes, rabin);
    if (sealed != 0) {
        return sealed;
    }
    CPublicKeyInfo copy = *key;
    CBigNumber128 keyId;
    GetKeyId(&copy, &keyId);

    uint8_t* at = out;
    StoreUint32BE(kMagicHigh, at);
    StoreUint32BE(kBufferEnvelopeMagicLow, at + 4);
    StoreUint16BE(contentType, at + 8);
    // The version is raised to at least kBufferVersionRandomised, because OpenSealedBuffer decides
    // from this field how the Rabin block is opened.
    StoreUint16BE(std::max(version, kBufferVersionRandomised), at + 10);
    StoreUint16BE(kBufferEnvelopeRecordCount, at + 12);
    at = PutRecordHead(at + kBufferEnvelopeRecordsOffset, kRecordKeyId, 16);
    keyId.WriteBytes(at);
    at = PutRecordHead(at + 16, kRecordRabinBlock, kRabinBlockSize);
    std::memcpy(at, rabin, kRabinBlockSize);
    at = PutRecordHead(at + kRabinBlockSize, kRecordStream, static_cast<uint16_t>(length));
    EncryptBuffer3Des(session.bytes, data, at, length);
    *outLength = static_cast<uint32_t>(needed);
    return 0;
}

Result OpenSealedBuffer(const CPrivateKeyInfo* key, const uint8_t* envelope, uint8_t* out,
                        int length, int capacity) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    // The minimum is cast to int so that a negative length counts as too short; in an unsigned
    // comparison it would become a huge number and pass.
    if (envelope == nullptr || length < static_cast<int>(kMinimumEnvelope)) {
        return E_ENVELOPE_READ;
    }
    const size_t size = static_cast<size_t>(length);
    if (LoadUint32BE(envelope) != kMagicHigh ||
        LoadUint32BE(envelope + 4) != kBufferEnvelopeMagicLow) {
        return E_KEY_NOT_OURS;
    }
    const bool randomised =
        LoadUint16BE(envelope + kBufferEnvelopeVersionOffset) >= kBufferVersionRandomised;

    // Walk the records to the Rabin block, every length bounded by the bytes given.
    size_t at = kBufferEnvelopeRecordsOffset;
    for (;;) {
        // `at` never exceeds `size` here, so these subtractions cannot wrap. From 14, a key id
        // record of 16 bytes leads to 14 + 4 + 16 = 34. Each skipped record moves `at` by at least
        // 4, so the walk ends even on empty records.
        if (size - at < 4) {
            return E_KEY_NOT_OURS;
        }
        const uint16_t tag = LoadUint16BE(envelope + at);
        const uint16_t recordLength = LoadUint16BE(envelope + at + 2);
        if (tag == kRecordRabinBlock) {
            if (recordLength != kRabinBlockSize || size - at - 4 < kRabinBlockSize) {
                return E_KEY_NOT_OURS;
            }
            break;
        }
        if (size - at - 4 < recordLength) {
            return E_KEY_NOT_OURS;
        }
        at += 4 + recordLength;
    }
    const uint8_t* rabin = envelope + at + 4;
    at += 4 + kRabinBlockSize;
    if (size - at < 4 || LoadUint16BE(envelope + at) != kRecordStream) {
        return E_KEY_NOT_OURS;
    }
    SessionKey session;
    if (!OpenSessionKey(*key, rabin, randomised, session.bytes)) {
        return E_KEY_NOT_OURS;
    }
    // A negative capacity passes the envelope's own length as the room, so `out` must then hold at
    // least that many bytes.
    const size_t room = capacity < 0 ? size : static_cast<size_t>(capacity);
    return DecryptBuffer3Des(session.bytes, envelope, size, out, room, at + 4);
}

}  // namespace vantrel
