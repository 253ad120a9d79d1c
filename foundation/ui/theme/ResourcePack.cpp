/*
 * Loads a pack into memory, registers it with Qt and then finds and decodes its bitmaps by id. Qt
 * reads registered data in place, so m_data must not change or move between registration and
 * Unload. Load begins by unloading, so a failed load leaves no pack at all, not the earlier one.
 */
#include "foundation/ui/theme/ResourcePack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QResource>

namespace vantrel {
namespace {

// Reads the highest byte first: 00 00 01 2C gives 300. The caller must make sure that four bytes
// exist at the offset.
uint32_t ReadBe32(const QByteArray& data, int offset) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.constData()) + offset;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

QString NotAPack() {
    return QStringLiteral("The file is not a valid resource pack.");
}

QString Damaged() {
    return QStringLiteral("The file is damaged: it is not the pack this program was built with.");
}

// The digest recorded beside the pack; empty when it cannot be read.
QByteArray RecordedDigest(const QString& packPath) {
    QFile file(CResourcePack::DigestPath(packPath));
    constexpr qint64 kLongestRecord = 128;
    // A proper record is 65 bytes, 64 digits and a newline, so a longer file than the limit is
    // refused unread. Trimming makes the line ending irrelevant.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLongestRecord) {
        return {};
    }
    return file.read(kLongestRecord).trimmed();
}

}  // namespace

CResourcePack::~CResourcePack() {
    Unload();
}

bool CResourcePack::HasValidHeader(const QByteArray& data) {
    // magic, version, tree offset, data offset, names offset (and from
    // version 3 on, flags)
    constexpr int kHeader = 20;
    // The size test comes first because the reads below reach up to byte 19.
    if (data.size() < kHeader || !data.startsWith("qres")) {
        return false;
    }
    const uint32_t version = ReadBe32(data, 4);
    if (version < 1 || version > 3 || (version == 3 && data.size() < kHeader + 4)) {
        return false;
    }
    const auto size = static_cast<uint32_t>(data.size());
    for (int offset : {8, 12, 16}) {
        // An offset equal to the size already points past the end: in 100 bytes the highest
        // accepted is 99.
        if (ReadBe32(data, offset) >= size) {
            return false;
        }
    }
    return true;
}

QString CResourcePack::DigestPath(const QString& path) {
    return path + QStringLiteral(".sha256");
}

QByteArray CResourcePack::DigestRecord(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + "\n";
}

bool CResourcePack::Load(const QString& path, const QString& root, QString& error) {
    Unload();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QFileInfo info(path);
    // The size is checked before readAll, which keeps an oversized file out of memory.
    if (!info.isFile() || file.size() > kMaxFileSize) {
        error = NotAPack();
        return false;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    if (!HasValidHeader(data)) {
        error = NotAPack();
        return false;
    }
    const QByteArray recorded = RecordedDigest(path);
    if (recorded.isEmpty() || recorded != DigestRecord(data).trimmed()) {
        error = Damaged();
        return false;
    }
    // The bytes go to their lasting place before registration, because Qt keeps the pointer it is
    // given.
    m_data = std::move(data);
    if (!QResource::registerResource(reinterpret_cast<const uchar*>(m_data.constData()), root)) {
        m_data.clear();
        error = NotAPack();
        return false;
    }
    m_root = root;
    m_path = info.absoluteFilePath();
    m_registered = true;
    return true;
}

void CResourcePack::Unload() {
    if (m_registered) {
        // Qt finds the registration by the same pointer and root, so this must come before both
        // are cleared.
        QResource::unregisterResource(reinterpret_cast<const uchar*>(m_data.constData()), m_root);
    }
    m_registered = false;
    m_data.clear();
    m_root.clear();
    m_path.clear();
}

QString CResourcePack::FindBitmap(uint32_t id) const {
    if (!m_registered) {
        return {};
    }
    const QString path = QStringLiteral(":%1/bmp/%2.png").arg(m_root).arg(id);
    return QResource(path).isValid() ? path : QString();
}

namespace {

QImage ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // The size comes from the image header, so an oversized bitmap is refused before its pixels
    // are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > CResourcePack::kMaxBitmapSide ||
        size.height() > CResourcePack::kMaxBitmapSide) {
        return {};
    }
    QImage image;
    if (!reader.read(&image)) {
        return {};
    }
    return image;
}

}  // namespace

QImage CResourcePack::ReadBitmap(uint32_t id, int scale) const {
    const QString path = FindBitmap(id);
    if (path.isEmpty()) {
        return {};
    }
    QImage image = ReadPng(path);
    if (scale == 2 && !image.isNull()) {
        const QString dense = QStringLiteral(":%1/bmp/%2@2x.png").arg(m_root).arg(id);
        if (QResource(dense).isValid()) {
            QImage twice = ReadPng(dense);
            // A plain bitmap of 16 by 16 needs a dense copy of exactly 32 by 32. A copy that
            // failed to decode has no size, so it fails this test too and the plain one is
            // returned.
            if (twice.size() == image.size() * 2) {
                twice.setDevicePixelRatio(2);
                return twice;
            }
        }
    }
    return image;
}

}  // namespace vantrel
