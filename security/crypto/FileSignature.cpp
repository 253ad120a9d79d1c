/*
 * Appends Rabin-Williams signatures to files, checks them and reads back what a signed file
 * carries. Both writers end in SignOpenFile, which digests everything the file holds so far, signs
 * that digest with the key's dates and a time, and appends the 128 signature bytes, so the
 * signature must be written last. Readers find each part by its distance from the end of the file,
 * so content ahead of the embedded data does not disturb them. The payload and signer readers
 * check the magic and the sizes but leave the signature to VerifyFileSignature.
 */
#include "security/crypto/FileSignature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/FileIo.h"
#include "platform/UniqueFd.h"
#include "security/crypto/ByteOrder.h"
#include "security/crypto/Md5.h"
#include "security/crypto/RabinWilliams.h"

namespace vantrel {
namespace {

using platform::UniqueFd;

constexpr size_t kBlock = 64 * 1024;
constexpr uint32_t kTrailerHead = 148;  // modulus, two dates, length, magic

// Retries when a signal interrupts the open. A failed open is wrapped as it is, so callers test
// the returned UniqueFd before using it.
UniqueFd OpenFile(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

bool FileSize(int fd, uint64_t* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// MD5 of the first `length` bytes.
bool DigestFileRange(int fd, uint64_t length, uint8_t digest[kMd5DigestSize]) {
    Md5Context context;
    Md5Init(context);
    std::vector<uint8_t> block(kBlock);
    for (uint64_t at = 0; at < length;) {
        // The last chunk is shorter: a length of 70000 is read as 65536 and then 4464 bytes.
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(kBlock, length - at));
        if (!platform::ReadExactAt(fd, block.data(), chunk, at)) {
            // Md5Final also clears the context, which is the reason for the call here; the digest
            // it writes covers a partial read and must be dropped on false.
            Md5Final(digest, context);
            return false;
        }
        Md5Update(context, block.data(), static_cast<uint32_t>(chunk));
        at += chunk;
    }
    Md5Final(digest, context);
    return true;
}

// Back to the length the file had before a failed append.
void CutBack(int fd, uint64_t length) {
    while (::ftruncate(fd, static_cast<off_t>(length)) != 0 && errno == EINTR) {
    }
}

// The size is tested first because size - 136 is unsigned and would wrap to a huge offset in a
// shorter file.
bool HasMagic(int fd, uint64_t size) {
    uint8_t magic[8];
    uint8_t expected[8];
    StoreUint64BE(Uint64Words{kSignedFileMagicLow, kSignedFileMagicHigh}, expected);
    return size >= 136 && platform::ReadExactAt(fd, magic, sizeof(magic), size - 136) &&
           std::memcmp(magic, expected, sizeof(magic)) == 0;
}

// Signs the file's present content. The descriptor must be readable for the digest and opened with
// O_APPEND, so that the signature lands at the end whatever the file position is. A failed write
// returns the file to the size measured here, which for WriteSignedFileWithKey still includes the
// data and the trailer head.
Result SignOpenFile(const CPrivateKeyInfo* key, int fd, uint32_t time) {
    uint64_t size = 0;
    uint8_t digest[kMd5DigestSize];
    if (!FileSize(fd, &size) || !DigestFileRange(fd, size, digest)) {
        return E_KEY_READ;
    }
    uint8_t block[kSignedBlockSize];
    BuildSignedBlock(digest, key->creation, key->expiry, time, block);
    CBigNumber1024 signature;
    Result rc = RwSign(key, block, kSignedBlockSize, &signature);
    if (rc != S_OK) {
        return rc;
    }
    uint8_t bytes[kSignatureBytes];
    signature.WriteBytes(bytes);
    if (!platform::WriteExact(fd, bytes, sizeof(bytes))) {
        CutBack(fd, size);
        return E_KEY_WRITE;
    }
    return S_OK;
}

}  // namespace

Result SignFile(const CPrivateKeyInfo* key, const std::string& path, uint32_t time) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    UniqueFd file = OpenFile(path, O_RDWR | O_APPEND);
    if (!file) {
        return E_KEY_READ;
    }
    uint64_t size = 0;
    if (!FileSize(file.get(), &size)) {
        return E_KEY_READ;
    }
    Result rc = SignOpenFile(key, file.get(), time);
    // Closing here rather than in the destructor lets a close failure become the function's
    // result. The descriptor is gone afterwards, so cutting the file back needs a new one.
    if (rc == S_OK && !file.reset()) {
        // The close reported a lost write: the signature may not be there.
        UniqueFd again = OpenFile(path, O_WRONLY);
        if (again) {
            CutBack(again.get(), size);
        }
        return E_KEY_WRITE;
    }
    return rc;
}

Result VerifyFileSignature(const CBigNumber1024& n, const uint32_t keyDates[2],
                           const std::string& path, uint32_t* signingTime) {
    UniqueFd file = OpenFile(path, O_RDONLY);
    if (!file) {
        return E_FILE_SEEK;
    }
    return VerifyFileSignature(n, keyDates, file.get(), signingTime);
}

Result VerifyFileSignature(const CBigNumber1024& n, const uint32_t keyDates[2], int fd,
                           uint32_t* signingTime) {
    uint64_t size = 0;
    if (!FileSize(fd, &size)) {
        return E_FILE_SEEK;
    }
    uint8_t bytes[kSignatureBytes];
    if (size < kSignatureBytes ||
        !platform::ReadExactAt(fd, bytes, sizeof(bytes), size - kSignatureBytes)) {
        return E_KEY_READ;
    }
    CBigNumber1024 signature;
    signature.FromBytes(bytes);
    const uint64_t signedLength = size - kSignatureBytes;
    uint8_t digest[kMd5DigestSize];
    if (!DigestFileRange(fd, signedLength, digest)) {
        return E_KEY_READ;
    }
    uint32_t time = 0;
    Result rc = VerifyDigestSignature(n, keyDates, signature, digest, &time);
    // An expired key still made a good signature, so that result goes on to the caller with its
    // time; other failures are folded into one code.
    if (rc != S_OK && rc != E_KEY_EXPIRED) {
        return E_FILE_SIGNATURE_BAD;
    }
    if (signingTime != nullptr) {
        *signingTime = time;
    }
    // The trailer's length must lie within the file.
    uint8_t lengthBytes[4];
    // signedLength - 12 is 140 bytes before the end of the file: 128 of signature, 8 of magic and
    // 4 of length. The signing time is already stored at this point, so a caller can receive it
    // together with E_FILE_SEEK.
    if (signedLength < 12 || !platform::ReadExactAt(fd, lengthBytes, 4, signedLength - 12) ||
        LoadUint32BE(lengthBytes) > size) {
        return E_FILE_SEEK;
    }
    return rc;
}

Result WriteSignedFileWithKey(const CPrivateKeyInfo* key, const std::string& path, const void* data,
                              uint32_t length) {
    if (key == nullptr) {
        return E_NO_KEY;
    }
    // Keeps length + 276 within 32 bits: the longest data accepted is 4294967019 bytes, whose
    // total is exactly 4294967295.
    if (length > UINT32_MAX - kSignedFileTrailerSize) {
        return ERROR_INVALID_PARAMETER;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The mode
    // matters just when the file is created.
    UniqueFd file = OpenFile(path, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
    if (!file) {
        return E_KEY_READ;
    }
    uint64_t size = 0;
    if (!FileSize(file.get(), &size)) {
        return E_KEY_READ;
    }
    uint8_t head[kTrailerHead];
    key->n.WriteBytes(head);
    StoreUint32BE(key->creation, head + 128);
    StoreUint32BE(key->expiry, head + 132);
    // The stored length counts this call's bytes and not what the file held before: 10 bytes of
    // data give 286, made of 10 + 148 written below and 128 of signature.
    StoreUint32BE(length + kSignedFileTrailerSize, head + 136);
    StoreUint64BE(Uint64Words{kSignedFileMagicLow, kSignedFileMagicHigh}, head + 140);
    // Data and head go in before signing because SignOpenFile digests the file as it stands, which
    // puts both under the signature.
    if (!platform::WriteExact(file.get(), data, length) ||
        !platform::WriteExact(file.get(), head, sizeof(head))) {
        CutBack(file.get(), size);
        return E_KEY_WRITE;
    }
    Result rc = SignOpenFile(key, file.get(), CurrentTime32());
    if (rc != S_OK) {
        // SignOpenFile can undo no more than its own write; this removes the data and head as
        // well.
        CutBack(file.get(), size);
        return rc;
    }
    if (!file.reset()) {
        UniqueFd again = OpenFile(path, O_WRONLY);
        if (again) {
            CutBack(again.get(), size);
        }
        return E_KEY_WRITE;
    }
    return S_OK;
}

Result ReadSignedFilePayload(const std::string& path, std::vector<uint8_t>* data) {
    data->clear();
    UniqueFd file = OpenFile(path, O_RDONLY);
    if (!file) {
        return E_KEY_READ;
    }
    return ReadSignedFilePayload(file.get(), data, SIZE_MAX);
}

Result ReadSignedFilePayload(int fd, std::vector<uint8_t>* data, size_t maxLength) {
    data->clear();
    uint64_t size = 0;
    if (!FileSize(fd, &size)) {
        return E_KEY_READ;
    }
    if (!HasMagic(fd, size)) {
        return E_SIG_VERIFY_FAILED;
    }
    uint8_t lengthBytes[4];
    if (!platform::ReadExactAt(fd, lengthBytes, 4, size - 140)) {
        return E_KEY_READ;
    }
    const uint32_t total = LoadUint32BE(lengthBytes);
    // The lower bound keeps the subtraction from wrapping, and the upper one keeps size - total
    // from doing so. Both must hold before anything is allocated.
    if (total < kSignedFileTrailerSize || total > size ||
        total - kSignedFileTrailerSize > maxLength) {
        return E_KEY_READ;
    }
    try {
        data->resize(total - kSignedFileTrailerSize);
    } catch (const std::bad_alloc&) {
        return E_SIG_VERIFY_FAILED;
    }
    // The data starts a whole total before the end: in a 1000-byte file with total 286 it is bytes
    // 714 to 723, and the trailer follows at 724.
    if (!platform::ReadExactAt(fd, data->data(), data->size(), size - total)) {
        data->clear();
        return E_KEY_READ;
    }
    return S_OK;
}

Result ReadSignerPublicKey(const std::string& path, CPublicKeyInfo* out) {
    *out = CPublicKeyInfo{};
    UniqueFd file = OpenFile(path, O_RDONLY);
    uint64_t size = 0;
    if (!file || !FileSize(file.get(), &size)) {
        return E_KEY_READ;
    }
    if (!HasMagic(file.get(), size)) {
        return E_SIG_VERIFY_FAILED;
    }
    uint8_t head[136];
    // The 136 bytes read are the modulus and the two dates, the same bytes in the same order that
    // ComputeKeyId hashes.
    if (size < kSignedFileTrailerSize ||
        !platform::ReadExactAt(file.get(), head, sizeof(head), size - kSignedFileTrailerSize)) {
        return E_KEY_READ;
    }
    out->modulus.FromBytes(head);
    out->creation = LoadUint32BE(head + 128);
    out->expiry = LoadUint32BE(head + 132);
    return ComputeKeyId(out);
}

Result GetSignerKeyId(const std::string& path, CBigNumber128* out) {
    CPublicKeyInfo key;
    Result rc = ReadSignerPublicKey(path, &key);
    *out = key.keyId;
    return rc;
}

}  // namespace vantrel
