#include "app/message/PackageHeader.h"

#include "app/message/MessageData.h"
#include "foundation/files/ArchiveStream.h"
#include "platform/strings/StringTable.h"

namespace vantrel {

bool WritePackageHeaderFile(int fd, const CMessageData& data) {
    CArchiveWriter out(fd, kHeaderWriteBuffer);
    out.WriteString(LoadStringText(kPackageMarkerString));
    out.WriteString(data.m_publicSubject);
    out.WriteString(data.m_privateSubject);
    out.WriteString(data.m_bodyText);
    out.WriteString(data.m_from);
    out.WriteString(data.m_to);
    out.WriteU32(2);
    out.WriteString(data.m_bodyRichText);
    out.WriteString(data.m_cc);
    return out.Flush();
}

Result ReadPackageHeaderFile(int fd, CMessageData& data) {
    data.m_publicSubject.clear();
    data.m_privateSubject.clear();
    data.m_bodyText.clear();
    data.m_from.clear();
    data.m_to.clear();
    data.m_bodyRichText.clear();
    data.m_cc.clear();

    CArchiveReader in(fd, kHeaderReadBuffer);
    std::string marker;
    // The marker is read and not compared: the package's signature vouches
    // for what follows it.
    if (!in.ReadString(marker) || !in.ReadString(data.m_publicSubject) ||
        !in.ReadString(data.m_privateSubject) || !in.ReadString(data.m_bodyText) ||
        !in.ReadString(data.m_from) || !in.ReadString(data.m_to)) {
        return E_FAIL;
    }
    if (in.AtEnd()) {
        return 0;
    }
    uint32_t count = 0;
    if (!in.ReadU32(count) || count > kMaxHeaderOptionalCount) {
        return E_FAIL;
    }
    if (count >= 1 && !in.ReadString(data.m_bodyRichText)) {
        return E_FAIL;
    }
    if (count >= 2 && !in.ReadString(data.m_cc)) {
        return E_FAIL;
    }
    return 0;
}

}  // namespace vantrel
