/*
 * Turns a message's texts into the package header and back, as a run of archive strings. No string
 * carries a name or tag, so the writer and the reader must keep the same order. Reading from a
 * descriptor loads the rest of the file into a buffer and hands it to the in-memory reader, which
 * does all the parsing.
 */
#include "app/message/PackageHeader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "app/message/MessageData.h"
#include "foundation/archive/Archive.h"
#include "platform/FileIo.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

bool WritePackageHeaderFile(int fd, const CMessageData& data) {
    CArchiveWriter out;
    out.WriteString(LoadStringText(kPackageMarkerString));
    out.WriteString(data.m_publicSubject);
    out.WriteString(data.m_privateSubject);
    out.WriteString(data.m_bodyText);
    out.WriteString(data.m_from);
    out.WriteString(data.m_to);
    out.WriteU32(2);
    out.WriteString(data.m_bodyRichText);
    out.WriteString(data.m_cc);
    return platform::WriteExact(fd, out.Bytes().data(), out.Bytes().size());
}

Result ReadPackageHeaderFile(int fd, CMessageData& data) {
    // The texts end up in memory anyway, so the header is read whole: from
    // the file's position to its end, as long as it is when we look.
    struct stat st {};
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &st) != 0 || position < 0 || st.st_size < position ||
        static_cast<uint64_t>(st.st_size - position) > kMaxPackageHeaderBytes) {
        // Parsing an empty span empties the seven text fields and then stops at the marker, so a
        // refused file leaves no texts of an earlier message in data. The result is dropped
        // because E_FAIL is returned anyway.
        ReadPackageHeaderBytes({}, data);
        return E_FAIL;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size - position));
    if (!platform::ReadExact(fd, bytes.data(), bytes.size())) {
        ReadPackageHeaderBytes({}, data);
        return E_FAIL;
    }
    const Result result = ReadPackageHeaderBytes(bytes, data);
    std::fill(bytes.begin(), bytes.end(), 0);
    return result;
}

Result ReadPackageHeaderBytes(std::span<const uint8_t> bytes, CMessageData& data) {
    data.m_publicSubject.clear();
    data.m_privateSubject.clear();
    data.m_bodyText.clear();
    data.m_from.clear();
    data.m_to.clear();
    data.m_bodyRichText.clear();
    data.m_cc.clear();
    if (bytes.size() > kMaxPackageHeaderBytes) {
        return E_FAIL;
    }
    CArchiveReader in(bytes);
    std::string marker;
    // The marker is read and not compared: the package's signature vouches
    // for what follows it.
    if (!in.ReadString(marker) || !in.ReadString(data.m_publicSubject) ||
        !in.ReadString(data.m_privateSubject) || !in.ReadString(data.m_bodyText) ||
        !in.ReadString(data.m_from) || !in.ReadString(data.m_to)) {
        return E_FAIL;
    }
    if (in.Remaining() == 0) {
        return 0;
    }
    uint32_t count = 0;
    if (!in.ReadU32(count) || count > kMaxHeaderOptionalCount) {
        return E_FAIL;
    }
    if (count >= 1 && !in.ReadString(data.m_bodyRichText)) {
        return E_FAIL;
    }
    // A larger count still reads two strings: with 3, rich text and Cc are taken, the third stays
    // unread and the result is 0.
    if (count >= 2 && !in.ReadString(data.m_cc)) {
        return E_FAIL;
    }
    return 0;
}

}  // namespace vantrel
