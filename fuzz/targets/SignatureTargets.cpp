// Files that end in a signature or in the signed-file trailer.
#include <unistd.h>

#include "fuzz/FuzzFixture.h"
#include "fuzz/FuzzTargets.h"
#include "security/crypto/FileSignature.h"

namespace vantrel::fuzz {
namespace {

// Verification in place and the trailer's readers; none of them changes the
// file.
void RunSignedFile(std::span<const uint8_t> data) {
    if (!WriteWholeFile(InputPath(), data)) {
        return;
    }
    const CPrivateKeyInfo& signer = SignerKey();
    const uint32_t dates[2] = {signer.creation, signer.expiry};
    uint32_t signingTime = 0;
    // The result is ignored, because an arbitrary input is expected to fail. What matters is that
    // the call ends without fault and leaves the file as it was, which is checked below.
    VerifyFileSignature(signer.n, dates, InputPath(), &signingTime);
    std::vector<uint8_t> payload;
    // Embedded data and trailer both lie inside the file, so their sizes together cannot exceed
    // the input's.
    if (ReadSignedFilePayload(InputPath(), &payload) == 0 &&
        payload.size() + kSignedFileTrailerSize > data.size()) {
        Broken("embedded data larger than the file holds");
    }
    CPublicKeyInfo key;
    ReadSignerPublicKey(InputPath(), &key);
    CBigNumber128 keyId;
    GetSignerKeyId(InputPath(), &keyId);
    const Bytes after = ReadWholeFile(InputPath());
    // The form of std::equal with both ends compares the lengths too, so a file that was cut or
    // extended is noticed as well as one with altered bytes.
    if (!std::equal(after.begin(), after.end(), data.begin(), data.end())) {
        Broken("reading a signed file changed it");
    }
    RemoveWorkFiles();
}

std::vector<Bytes> SignedFileSeeds() {
    std::vector<Bytes> seeds;
    const std::string path = InputPath();
    struct Piece {
        size_t content;
        size_t embedded;
    };
    // Covers an empty file, content without embedded data, more embedded data than content, and
    // the reverse. The content is written first because the signing call works on the file at that
    // path; a pair that fails is left out of the seeds.
    for (const Piece piece : {Piece{0, 0}, Piece{20, 0}, Piece{3, 50}, Piece{300, 17}}) {
        Bytes content(piece.content, 0x3C);
        Bytes embedded(piece.embedded, 0xA5);
        if (!WriteWholeFile(path, content) ||
            WriteSignedFileWithKey(&SignerKey(), path, embedded.data(),
                                   static_cast<uint32_t>(embedded.size())) != 0) {
            continue;
        }
        seeds.push_back(ReadWholeFile(path));
    }
    // A file with only an appended signature.
    const Bytes plain(64, 0x11);
    if (WriteWholeFile(path, plain) && SignFile(&SignerKey(), path, 1800000000) == 0) {
        seeds.push_back(ReadWholeFile(path));
    }
    RemoveWorkFiles();
    return seeds;
}

}  // namespace

void AddSignatureTargets(std::vector<FuzzTarget>& out) {
    out.push_back({"signed_file", RunSignedFile, SignedFileSeeds});
}

}  // namespace vantrel::fuzz
