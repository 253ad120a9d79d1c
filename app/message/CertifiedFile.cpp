/*
 * Writes and reads certified files: a little-endian header with version, sender, subject and key
 * digest, then the length and bytes of the encrypted payload. Writing encrypts the package to a
 * temporary file first, because the header needs its length, then joins both in a second temporary
 * file. Both readers go through ReadHeader and its bounds-checked FieldReader, and neither needs
 * the key.
 */
#include "app/message/CertifiedFile.h"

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

// Reads little-endian fields of a file, never past its end.
class FieldReader {
public:
    explicit FieldReader(int fd) : m_fd(fd) {
        // A failed length query counts as an empty file, so the first field read fails.
        const off_t length = FileLength(fd);
        m_left = length > 0 ? static_cast<uint64_t>(length) : 0;
        m_total = m_left;
    }
    bool Bytes(void* out, uint64_t size) {
        if (size > m_left || !ReadExact(m_fd, out, static_cast<size_t>(size)))
            return false;
        m_left -= size;
        return true;
    }
    bool U32(uint32_t& value) {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        // Low byte first: 01 02 00 00 gives 513. Widening before the shift keeps a high top byte
        // from overflowing a signed int.
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    bool Text(std::string& text) {
        uint32_t length = 0;
        // Checked before the resize, so a damaged length such as 0xFFFFFFFF cannot cause a huge
        // allocation.
        if (!U32(length) || length > m_left)
            return false;
        text.resize(length);
        return Bytes(text.data(), length);
    }
    uint64_t Left() const { return m_left; }
    uint64_t Done() const { return m_total - m_left; }

private:
    int m_fd;
    uint64_t m_left = 0;
    uint64_t m_total = 0;
};

// Fields are read strictly in file order. On failure `header` may be partly filled, so callers use
// it only after true.
bool ReadHeader(const std::string& path, CertifiedHeader& header, bool wantPayload) {
    platform::UniqueFd fd = OpenForReading(path);
    if (!fd)
        return false;
    FieldReader in(fd.get());
    uint32_t version = 0;
    uint32_t digestLength = 0;
    if (!in.U32(version) || version != kCertifiedFileVersion || !in.Text(header.from) ||
        !in.Text(header.subject) || !in.U32(digestLength) ||
        digestLength != kCertifiedDigestLength || !in.Bytes(header.digest, sizeof header.digest)) {
        return false;
    }
    // Stopping here means a header read does not notice a damaged payload.
    if (!wantPayload)
        return true;
    uint32_t payloadLength = 0;
    // The length must match the remaining bytes exactly; a cut-off file and one with trailing
    // bytes are both refused.
    if (!in.U32(payloadLength) || payloadLength != in.Left())
        return false;
    // With a 5-byte sender and a 3-byte subject this is 28 plus the digest length: five 4-byte
    // numbers and 8 bytes of text.
    header.payloadOffset = in.Done();
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

// MD5 over the key's 24 bytes; the header carries this value in place of the key.
CBigNumber128 CertifiedKeyDigest(const CBigNumber192& key) {
    uint8_t bytes[24];
    key.WriteBytes(bytes);
    uint8_t digest[kMd5DigestSize];
    DigestBuffer(bytes, sizeof bytes, digest);
    CBigNumber128 out;
    out.FromBytes(digest);
    return out;
}

Result WriteCertifiedFileFrom(const std::string& package, const CBigNumber192& key,
                              const std::string& from, const std::string& subject,
                              std::string& out) {
    out.clear();
    std::string payload;
    if (MakeTempFileName(payload) != 0)
        return E_UNEXPECTED;
    // From here on the payload file exists, and every way out wipes it.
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
        // The length fields hold 32 bits, so anything larger is refused instead of truncated. A
        // payload that could not be opened arrives as -1 and fails here too.
        if (payloadLength >= 0 && payloadLength <= static_cast<off_t>(UINT32_MAX) &&
            from.size() <= UINT32_MAX && subject.size() <= UINT32_MAX) {
            std::vector<uint8_t> head;
            PutU32(head, kCertifiedFileVersion);
            PutU32(head, static_cast<uint32_t>(from.size()));
            PutBytes(head, from.data(), from.size());
            PutU32(head, static_cast<uint32_t>(subject.size()));
            PutBytes(head, subject.data(), subject.size());
            PutU32(head, kCertifiedDigestLength);
            uint8_t digest[kCertifiedDigestLength];
            CertifiedKeyDigest(key).WriteBytes(digest);
            PutBytes(head, digest, sizeof digest);
            PutU32(head, static_cast<uint32_t>(payloadLength));
            ok = WriteExact(fd.get(), head.data(), head.size()) &&
                 AppendFileBlocks(fd.get(), payload);
        }
    }
    // reset() stands first so that the file is closed even when `ok` is already false; a failed
    // close makes the whole write fail.
    ok = fd.reset() && ok;
    WipeFile(payload);
    if (!ok) {
        WipeFile(path);
        return E_UNEXPECTED;
    }
    // `out` is set just on success, and the file it names is then the caller's to remove.
    out = path;
    return 0;
}

Result ReadCertifiedFileHeader(const std::string& path, std::string* from, std::string* subject,
                               CBigNumber128* digest) {
    CertifiedHeader header;
    // Each output may be null. On failure those given are emptied or zeroed, so no half-read field
    // gets out.
    const bool ok = ReadHeader(path, header, false);
    if (from)
        *from = ok ? header.from : std::string();
    if (subject)
        *subject = ok ? header.subject : std::string();
    if (digest) {
        digest->SetZero();
        if (ok)
            digest->FromBytes(header.digest);
    }
    return ok ? 0 : E_UNEXPECTED;
}

Result GetCertifiedPayloadOffset(int* offset, const char* path) {
    if (offset == nullptr || path == nullptr)
        return E_FAIL;
    *offset = 0;
    CertifiedHeader header;
    // The offset is returned as an int, so one above INT32_MAX is refused; `offset` then stays 0.
    if (!ReadHeader(path, header, true) || header.payloadOffset > INT32_MAX) {
        return E_FAIL;
    }
    *offset = static_cast<int>(header.payloadOffset);
    return 0;
}

}  // namespace vantrel
