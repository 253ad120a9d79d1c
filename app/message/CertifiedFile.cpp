#include "app/message/CertifiedFile.h"

#include "foundation/files/ArchiveStream.h"
#include "foundation/files/TempFiles.h"
#include "security/crypto/Md5.h"
#include "security/envelope/FileBlocks.h"
#include "security/envelope/TripleDesStream.h"

namespace vantrel {

namespace {

// The header fields as read, every length checked against the bytes left.
struct CertifiedHeader {
    std::string from;
    std::string subject;
    uint8_t digest[kCertifiedDigestLength] = {};
    uint64_t payloadOffset = 0;
};

bool ReadLengthPrefixed(CArchiveReader& in, std::string& text) {
    uint32_t length = 0;
    if (!in.ReadU32(length) || length > in.Remaining()) return false;
    text.resize(length);
    return in.ReadBytes(text.data(), length);
}

bool ReadHeader(const std::string& path, CertifiedHeader& header, bool wantPayload) {
    platform::UniqueFd fd = OpenForReading(path);
    if (!fd) return false;
    CArchiveReader in(fd.get(), kFileBlockSize);
    const uint64_t total = in.Remaining();
    uint32_t version = 0;
    uint32_t digestLength = 0;
    if (!in.ReadU32(version) || version != kCertifiedFileVersion ||
        !ReadLengthPrefixed(in, header.from) || !ReadLengthPrefixed(in, header.subject) ||
        !in.ReadU32(digestLength) || digestLength != kCertifiedDigestLength ||
        !in.ReadBytes(header.digest, sizeof header.digest)) {
        return false;
    }
    if (!wantPayload) return true;
    uint32_t payloadLength = 0;
    if (!in.ReadU32(payloadLength) || payloadLength != in.Remaining()) return false;
    header.payloadOffset = total - in.Remaining();
    return true;
}

}  // namespace

CBigNumber128 CertifiedKeyDigest(const CBigNumber192& key) {
    uint8_t bytes[24];
    key.WriteBytes(bytes);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(sizeof bytes, bytes, digest);
    CBigNumber128 out;
    out.FromBytes(digest);
    return out;
}

Result WriteCertifiedFileFrom(const std::string& package, const CBigNumber192& key,
                              const std::string& from, const std::string& subject,
                              std::string& out) {
    out.clear();
    std::string payload;
    if (MakeTempFileName(payload) != 0) return E_UNEXPECTED;
    if (EncryptFileWithKey(package, payload, key, 0) != 0) {
        WipeFile(payload);
        return E_UNEXPECTED;
    }
    std::string folder;
    std::string path;
    platform::UniqueFd fd;
    if (CreateTempFile(folder, path, fd) != 0) {
        WipeFile(payload);
        return E_UNEXPECTED;
    }
    bool ok = false;
    {
        platform::UniqueFd in = OpenForReading(payload);
        const off_t payloadLength = in ? FileLength(in.get()) : -1;
        if (payloadLength >= 0 && payloadLength <= static_cast<off_t>(UINT32_MAX) &&
            from.size() <= UINT32_MAX && subject.size() <= UINT32_MAX) {
            CArchiveWriter writer(fd.get(), kFileBlockSize);
            writer.WriteU32(kCertifiedFileVersion);
            writer.WriteU32(static_cast<uint32_t>(from.size()));
            writer.WriteBytes(from.data(), from.size());
            writer.WriteU32(static_cast<uint32_t>(subject.size()));
            writer.WriteBytes(subject.data(), subject.size());
            writer.WriteU32(kCertifiedDigestLength);
            uint8_t digest[kCertifiedDigestLength];
            CertifiedKeyDigest(key).WriteBytes(digest);
            writer.WriteBytes(digest, sizeof digest);
            writer.WriteU32(static_cast<uint32_t>(payloadLength));
            ok = writer.Flush();
            std::vector<uint8_t> block(kFileBlockSize);
            while (ok) {
                const ssize_t got = platform::ReadSome(in.get(), block.data(), block.size());
                if (got <= 0) {
                    ok = got == 0;
                    break;
                }
                ok = WriteExact(fd.get(), block.data(), static_cast<size_t>(got));
            }
        }
    }
    ok = fd.reset() && ok;
    WipeFile(payload);
    if (!ok) {
        WipeFile(path);
        return E_UNEXPECTED;
    }
    out = path;
    return 0;
}

Result ReadCertifiedFileHeader(const std::string& path, std::string* from, std::string* subject,
                               CBigNumber128* digest) {
    CertifiedHeader header;
    const bool ok = ReadHeader(path, header, false);
    if (from) *from = ok ? header.from : std::string();
    if (subject) *subject = ok ? header.subject : std::string();
    if (digest) {
        digest->SetZero();
        if (ok) digest->FromBytes(header.digest);
    }
    return ok ? 0 : E_UNEXPECTED;
}

Result GetCertifiedPayloadOffset(int* offset, const char* path) {
    if (offset == nullptr || path == nullptr) return E_FAIL;
    *offset = 0;
    CertifiedHeader header;
    if (!ReadHeader(path, header, true) || header.payloadOffset > INT32_MAX) {
        return E_FAIL;
    }
    *offset = static_cast<int>(header.payloadOffset);
    return 0;
}

}  // namespace vantrel
