// The triple-DES stream readers (file and memory) and both envelope openers.
#include <climits>
#include <cstring>
#include <ctime>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "security/crypto/ByteOrder.h"
#include "security/envelope/BufferEnvelope.h"
#include "security/envelope/FileEnvelope.h"
#include "security/envelope/TripleDesStream.h"

namespace vantrel::fuzz {
namespace {

// The bytes depend only on size and seed, so the seeds come out the same in each run. The sum is
// cut to its low byte: with seed 3 the bytes start 3, 32, 61, and byte 32 is 3 + 928 + 1 = 932,
// kept as 164.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 29 + (i >> 5));
    }
    return bytes;
}

// Both readers of the stream; where both accept it they give the same bytes,
// and a refused stream leaves no file behind.
void RunStream(std::span<const uint8_t> data) {
    Bytes memory(data.size());
    const Result inMemory =
        DecryptBuffer3Des(kStreamKey, data.data(), data.size(), memory.data(), memory.size());
    // The sign is tested first, because a negative result cast to size_t would look like a huge
    // length.
    if (inMemory > 0 && static_cast<size_t>(inMemory) > memory.size()) {
        Broken("the memory reader gave more bytes than its room");
    }
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    // The file reader reports refusal by any nonzero result, while the memory reader's success is
    // a byte count of zero or more.
    const Result onDisk = DecryptFile3Des(kStreamKey, InputPath(), OutputPath(), 0);
    if (onDisk != 0 && PathExists(OutputPath())) {
        Broken("a refused stream left its output file");
    }
    // One reader accepting alone is not reported, since the clear variant among the seeds is meant
    // for the file reader.
    if (onDisk == 0 && inMemory >= 0) {
        const Bytes file = ReadWholeFile(OutputPath());
        // Sizes are compared first because this form of std::equal reads as many bytes from memory
        // as file holds. The buffer has the stream's length, so only its first inMemory bytes
        // count.
        if (file.size() != static_cast<size_t>(inMemory) ||
            !std::equal(file.begin(), file.end(), memory.begin())) {
            Broken("the file and memory readers disagree");
        }
    }
    RemoveWorkFiles();
}

std::vector<Bytes> StreamSeeds() {
    std::vector<Bytes> seeds;
    // Triple-DES works on blocks of 8 bytes, so the sizes cover no data, less than a block,
    // exactly one, one and 5 bytes over, eight whole blocks, and 37 blocks and 5 over.
    for (size_t size : {0, 1, 8, 13, 64, 301}) {
        const Bytes plain = Pattern(size, static_cast<uint8_t>(size));
        Bytes stream(TripleDesStreamLength(size));
        EncryptBuffer3Des(kStreamKey, plain.data(), stream.data(), static_cast<uint32_t>(size));
        seeds.push_back(stream);
    }
    // The clear variant, which the file reader takes: nothing enciphered.
    const uint32_t length = 11, when = 1800000000;
    // The buffer starts zeroed. A 16-byte head holds two magic words, the length and the time; the
    // text takes bytes 16 to 26. Length and time are repeated in the last 8 bytes, placed from the
    // end so that any padding between stays zero.
    Bytes clear(TripleDesStreamLength(length));
    StoreUint32BE(kMagicHigh, &clear[0]);
    StoreUint32BE(kClearStreamMagicLow, &clear[4]);
    StoreUint32BE(length, &clear[8]);
    StoreUint32BE(when, &clear[12]);
    std::memcpy(&clear[16], "clear text!", length);
    StoreUint32BE(length, &clear[clear.size() - 8]);
    StoreUint32BE(when, &clear[clear.size() - 4]);
    seeds.push_back(clear);
    return seeds;
}

// The file envelope: its header, the certified block and the opener. A
// failed open leaves no output.
void RunFileEnvelope(std::span<const uint8_t> data) {
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    EnvelopeHeader header;
    // An accepted header must keep rabinOffset <= streamOffset <= fileLength, with fileLength
    // equal to the real size. The fields of a refused header are not looked at.
    if (ReadEnvelopeHeader(InputPath(), header) == 0 &&
        (header.fileLength != data.size() || header.streamOffset > header.fileLength ||
         header.rabinOffset > header.streamOffset)) {
        Broken("an envelope header points outside its file");
    }
    Bytes block;
    if (ReadSecureFilePayload(InputPath(), block) == 0 && block.size() > data.size()) {
        Broken("a certified block larger than its file");
    }
    // The opener runs whatever the two readers above returned, so it also meets input that they
    // refuse.
    const Result opened = OpenSealedFile(&OwnKey(), InputPath(), OutputPath());
    if (opened != 0 && PathExists(OutputPath())) {
        Broken("a refused envelope left its output file");
    }
    RemoveWorkFiles();
}

// Seals small files to the fixture's own public key, so that RunFileEnvelope, which opens with
// OwnKey, starts from envelopes made for it. A kind that cannot be written or sealed is left out
// of the result.
std::vector<Bytes> FileEnvelopeSeeds() {
    std::vector<Bytes> seeds;
    const CPublicKeyInfo key = OwnKey().PublicKey();
    const Bytes receiptRequest = Pattern(40, 3);
    struct Kind {
        uint32_t flags;
        size_t size;
        const Bytes* block;
    };
    const Kind kinds[] = {{0, 0, nullptr},       {0, 100, nullptr},
                          {0x1, 9, nullptr},     {0x2, 33, &receiptRequest},
                          {0x1000, 17, nullptr}, {0x100, 5, nullptr}};
    for (const Kind& kind : kinds) {
        // The plain text gets a name of its own because InputPath receives the sealed file.
        const std::string source = OutputPath() + ".plain";
        if (!WriteWholeFile(source, Pattern(kind.size, static_cast<uint8_t>(kind.flags)))) {
            continue;
        }
        const uint32_t blockLength = kind.block ? static_cast<uint32_t>(kind.block->size()) : 0;
        if (SealFileToPublicKey(source, InputPath(), kind.flags, kOwnAddress, &key, 259, 257,
                                kind.block ? kind.block->data() : nullptr, blockLength,
                                nullptr) == 0) {
            seeds.push_back(ReadWholeFile(InputPath()));
        }
        ::unlink(source.c_str());
    }
    RemoveWorkFiles();
    return seeds;
}

// The memory envelope opener: never more bytes than its room.
void RunBufferEnvelope(std::span<const uint8_t> data) {
    if (data.size() > INT_MAX) {
        return;
    }
    // The extra byte means the buffer is not empty even for empty input.
    Bytes out(data.size() + 1);
    const Result opened =
        OpenSealedBuffer(&OwnKey(), data.data(), out.data(), static_cast<int>(data.size()),
                         static_cast<int>(out.size()));
    if (opened > 0 && static_cast<size_t>(opened) > out.size()) {
        Broken("the memory envelope gave more bytes than its room");
    }
}

std::vector<Bytes> BufferEnvelopeSeeds() {
    std::vector<Bytes> seeds;
    const CPublicKeyInfo key = OwnKey().PublicKey();
    for (uint32_t size : {0u, 1u, 16u, 45u, 200u}) {
        const Bytes plain = Pattern(size, 7);
        uint32_t needed = 0;
        // This call has no output buffer and serves to set needed. The second call fills a buffer
        // of that size, and the resize then keeps the length it left in needed.
        SealBufferToKey(plain.data(), size, 10240, 0, nullptr, &needed, &key, 258);
        Bytes sealed(needed);
        if (SealBufferToKey(plain.data(), size, 10240, 0, sealed.data(), &needed, &key, 258) == 0) {
            sealed.resize(needed);
            seeds.push_back(sealed);
        }
    }
    return seeds;
}

}  // namespace

void AddEnvelopeTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"stream", RunStream, StreamSeeds});
    out.push_back({"file_envelope", RunFileEnvelope, FileEnvelopeSeeds});
    out.push_back({"buffer_envelope", RunBufferEnvelope, BufferEnvelopeSeeds});
}

// Lets the identify target, in another file, use seeds that are otherwise hidden in the unnamed
// namespace.
std::vector<Bytes> SealedForOwnIdentity() {
    return FileEnvelopeSeeds();
}

}  // namespace vantrel::fuzz
