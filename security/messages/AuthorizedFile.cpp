#include "security/messages/AuthorizedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "foundation/files/SaveFile.h"
#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
#include "security/envelope/FileBlocks.h"
#include "security/messages/ElementCursor.h"
#include "security/messages/SendAuthorizationElement.h"

namespace vantrel {
namespace {

// Trailer layout, counted from the end of the file.
constexpr size_t kTrailerSize = 276;      // modulus, dates, length, magic, signature
constexpr size_t kTrailerReadSize = 140;  // modulus, creation, expiry, length
constexpr size_t kSignatureSize = 128;
// The least embedded data that can hold an authorisation: its tag, length
// and child count, then the server's signature.
constexpr size_t kLeastEmbeddedData = 6 + kSignatureSize;

// The longest embedded data an authorisation can fill: its tag, its length
// and the longest content a length field carries, then the server's signature.
constexpr size_t kMostEmbeddedData = 4 + kMaxElementLength + kSignatureSize;

// The copy of the protected content is saved beside the payload path and
// put in its place only once every check passed; wiped on every failure.

// Step 2: the copy, the signer key from its trailer, the cut to the content,
// and the content's MD5.
Result CopyAndCut(int source, CSaveFile& copy, CPublicKeyInfo& signer, CBigNumber128& digest) {
    std::vector<uint8_t> block(64 * 1024);
    off_t size = 0;
    for (;;) {
        const ssize_t n = platform::ReadSome(source, block.data(), block.size());
        if (n < 0) {
            return E_KEY_READ;
        }
        if (n == 0) {
            break;
        }
        if (!platform::WriteExact(copy.fd(), block.data(), static_cast<size_t>(n))) {
            return E_KEY_WRITE;
        }
        size += n;
    }

    uint8_t trailer[kTrailerReadSize];
    if (static_cast<size_t>(size) < kTrailerSize ||
        !platform::ReadExactAt(copy.fd(), trailer, kTrailerReadSize,
                               size - static_cast<off_t>(kTrailerSize))) {
        return E_KEY_READ;
    }
    signer = CPublicKeyInfo();
    signer.modulus.FromBytes(trailer);
    signer.creation = GetUint32BE(trailer + 128);
    signer.expiry = GetUint32BE(trailer + 132);
    (void)ComputeKeyId(&signer);

    // The trailer's own length (embedded data + 276, the final signature
    // included) must fit in the file and leave room for an authorisation.
    const uint64_t trailerLength = GetUint32BE(trailer + 136);
    if (trailerLength < kTrailerSize + kLeastEmbeddedData ||
        trailerLength > static_cast<uint64_t>(size)) {
        return E_KEY_READ;
    }
    const off_t content = size - static_cast<off_t>(trailerLength);
    if (::ftruncate(copy.fd(), content) != 0) {
        return E_FILE_SEEK;
    }
    Md5Context context;
    Md5Init(context);
    for (off_t at = 0; at < content;) {
        const size_t chunk = static_cast<size_t>(std::min<off_t>(content - at, block.size()));
        if (!platform::ReadExactAt(copy.fd(), block.data(), chunk, static_cast<uint64_t>(at))) {
            return E_KEY_READ;
        }
        Md5Update(context, block.data(), static_cast<uint32_t>(chunk));
        at += static_cast<off_t>(chunk);
    }
    uint8_t bytes[kMd5DigestSize];
    Md5Final(bytes, context);
    digest.FromBytes(bytes);
    return S_OK;
}

}  // namespace

// Every step reads the package through one descriptor, so the signer key, the
// signature and the authorisation all come from the same file.
Result VerifyAuthorizedFile(const char* signedPath, const char* payloadPath,
                            uint32_t* signingTime) {
    if (signedPath == nullptr || payloadPath == nullptr) {
        return E_KEY_NOT_ON_MACHINE;
    }
    platform::UniqueFd source(::open(signedPath, O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        return E_KEY_NOT_ON_MACHINE;
    }
    // The copy never takes the package's own name.
    CSaveFile copy;
    if (IsSameFile(source.get(), payloadPath) || !copy.Open(payloadPath)) {
        return E_KEY_WRITE;
    }
    CPublicKeyInfo signer;
    CBigNumber128 contentDigest;
    Result r = CopyAndCut(source.get(), copy, signer, contentDigest);
    if (r != S_OK) {
        return r;
    }

    const uint32_t dates[2] = {signer.creation, signer.expiry};
    uint32_t signedAt = 0;
    r = VerifyFileSignature(signer.modulus, dates, source.get(), &signedAt);
    // A good signature by an expired key still tells when it was made.
    if (signingTime != nullptr && (r == S_OK || r == E_KEY_EXPIRED)) {
        *signingTime = signedAt;
    }
    if (r != S_OK) {
        return r;
    }

    std::vector<uint8_t> embedded;
    r = ReadSignedFilePayload(source.get(), &embedded, kMostEmbeddedData);
    if (r != S_OK) {
        return r;
    }
    const uint8_t* data = embedded.data();
    const size_t length = embedded.size();
    if (length < kLeastEmbeddedData || GetUint16BE(data) != kTagSendAuthorization) {
        return E_SIG_VERIFY_FAILED;
    }

    // The element (its tag, length and content), then the server's signature;
    // what follows is the payload a receipt carries of the message it answers.
    const size_t elementLength = 4 + size_t{GetUint16BE(data + 2)};
    if (elementLength + kSignatureSize > length) {
        return E_SIG_VERIFY_FAILED;
    }
    auto authorization = std::make_unique<CSendAuthorizationElement>();
    ReadCursor in(std::span<const uint8_t>(data + 2, elementLength - 2));
    if (authorization->ReadAfterTag(in) != S_OK || in.remaining != 0) {
        return E_SIG_VERIFY_FAILED;
    }
    CBigNumber1024 serverSignature;
    serverSignature.FromBytes(data + elementLength);

    if (authorization->Verify(serverSignature) != S_OK) {
        return E_SIG_VERIFY_FAILED;
    }
    const uint32_t t = authorization->authorizationTime;
    if (!(t > signer.creation && t < signer.expiry)) {
        return E_SIG_VERIFY_FAILED;
    }
    if (contentDigest != authorization->contentHash) {
        return E_SIG_VERIFY_FAILED;
    }
    if (signer.keyId != authorization->sender.keyId) {
        return E_SIG_VERIFY_FAILED;
    }
    return copy.Commit() ? S_OK : E_KEY_WRITE;
}

Result VerifySignedFile(const char* signedPath, const char* payloadPath) {
    return VerifyAuthorizedFile(signedPath, payloadPath, nullptr);
}

Result CopySignedContent(const char* signedPath, const char* payloadPath) {
    if (signedPath == nullptr || payloadPath == nullptr) {
        return E_KEY_NOT_ON_MACHINE;
    }
    platform::UniqueFd source(::open(signedPath, O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        return E_KEY_NOT_ON_MACHINE;
    }
    CSaveFile copy;
    if (IsSameFile(source.get(), payloadPath) || !copy.Open(payloadPath)) {
        return E_KEY_WRITE;
    }
    CPublicKeyInfo signer;
    CBigNumber128 digest;
    const Result r = CopyAndCut(source.get(), copy, signer, digest);
    if (r != S_OK) {
        return r;
    }
    return copy.Commit() ? S_OK : E_KEY_WRITE;
}

}  // namespace vantrel
