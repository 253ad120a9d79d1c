#include "security/messages/AuthorizedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/crypto/FileSignature.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"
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

// Step 2: the copy, the signer key from its trailer, the cut to the content.
Result CopyAndCut(int source, const char* payloadPath, CPublicKeyInfo& signer) {
    platform::UniqueFd copy(
        ::open(payloadPath, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid()) {
        return E_KEY_WRITE;
    }
    std::vector<uint8_t> block(64 * 1024);
    off_t size = 0;
    for (;;) {
        ssize_t n = ::read(source, block.data(), block.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return E_KEY_READ;
        }
        if (n == 0) {
            break;
        }
        if (!platform::WriteExact(copy.get(), block.data(), static_cast<size_t>(n))) {
            return E_KEY_WRITE;
        }
        size += n;
    }

    uint8_t trailer[kTrailerReadSize];
    if (static_cast<size_t>(size) < kTrailerSize ||
        !platform::ReadExactAt(copy.get(), trailer, kTrailerReadSize,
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
    if (::ftruncate(copy.get(), content) != 0 || !copy.reset()) {
        return E_FILE_SEEK;
    }
    return S_OK;
}

}  // namespace

Result VerifyAuthorizedFile(const char* signedPath, const char* payloadPath,
                            uint32_t* signingTime) {
    if (signedPath == nullptr || payloadPath == nullptr) {
        return E_KEY_NOT_ON_MACHINE;
    }
    platform::UniqueFd source(::open(signedPath, O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        return E_KEY_NOT_ON_MACHINE;
    }
    CPublicKeyInfo signer;
    Result r = CopyAndCut(source.get(), payloadPath, signer);
    source.reset();
    if (r != S_OK) {
        return r;
    }

    const uint32_t dates[2] = {signer.creation, signer.expiry};
    uint32_t signedAt = 0;
    r = VerifyFileSignature(signer.modulus, dates, signedPath, &signedAt);
    if (r != S_OK) {
        return r;
    }
    if (signingTime != nullptr) {
        *signingTime = signedAt;
    }

    std::vector<uint8_t> embedded;
    r = ReadSignedFilePayload(signedPath, &embedded);
    if (r != S_OK) {
        return r;
    }
    const uint8_t* data = embedded.data();
    const size_t length = embedded.size();
    if (length < kLeastEmbeddedData || GetUint16BE(data) != kTagSendAuthorization) {
        return E_SIG_VERIFY_FAILED;
    }

    // The element fills the data up to the server's signature, which ends it.
    auto authorization = std::make_unique<CSendAuthorizationElement>();
    ReadCursor in(std::span<const uint8_t>(data + 2, length - kSignatureSize - 2));
    if (authorization->ReadAfterTag(in) != S_OK || in.remaining != 0) {
        return E_SIG_VERIFY_FAILED;
    }
    CBigNumber1024 serverSignature;
    serverSignature.FromBytes(data + length - kSignatureSize);

    if (authorization->Verify(serverSignature) != S_OK) {
        return E_SIG_VERIFY_FAILED;
    }
    const uint32_t t = authorization->authorizationTime;
    if (!(t > signer.creation && t < signer.expiry)) {
        return E_SIG_VERIFY_FAILED;
    }
    CBigNumber128 digest;
    if (DigestFile(payloadPath, digest) != S_OK ||
        digest.Compare(authorization->contentHash) != 0) {
        return E_SIG_VERIFY_FAILED;
    }
    if (signer.keyId.Compare(authorization->sender.keyId) != 0) {
        return E_SIG_VERIFY_FAILED;
    }
    return S_OK;
}

Result VerifySignedFile(const char* signedPath, const char* payloadPath) {
    return VerifyAuthorizedFile(signedPath, payloadPath, nullptr);
}

}  // namespace vantrel
