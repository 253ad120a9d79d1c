// One resource pack: a Qt binary resource file (made by rcc --binary) that
// holds theme bitmaps as "bmp/<id>.png".
//
// The file is read into memory, its header checked, its SHA-256 digest
// compared with the one the build recorded beside it ("<file>.sha256"), and
// only then the data registered with Qt under a root of its own, so two packs
// never shadow each other. Qt trusts a registered pack's tree and offsets, so
// a damaged pack (or one without its digest) is never registered: it counts
// as missing.
// Bitmaps are decoded by Qt's PNG reader only, with a bound on their size; a
// file that is not a pack, or an image that does not decode, counts as
// missing.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

namespace vantrel {

class CResourcePack {
public:
    // Largest pack file and largest bitmap side accepted.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    static constexpr int kMaxBitmapSide = 4096;

    CResourcePack() = default;
    ~CResourcePack();
    CResourcePack(const CResourcePack&) = delete;
    CResourcePack& operator=(const CResourcePack&) = delete;

    // Loads the pack at `path` and registers it under ":`root`" (for example
    // "/qelres"). False with a message for the user in `error` (the system's
    // text for a file that cannot be read).
    bool Load(const QString& path, const QString& root, QString& error);
    void Unload();
    bool IsLoaded() const { return m_registered; }
    const QString& FilePath() const { return m_path; }

    // The resource path of bitmap `id`, or empty when the pack has none.
    QString FindBitmap(uint32_t id) const;
    // The decoded bitmap, or a null image when it is missing or not a
    // readable PNG within the size bound. With `scale` 2, the copy drawn at
    // twice the size ("bmp/<id>@2x.png"), its device pixel ratio 2, when the
    // pack has one of exactly that size; else the plain one.
    QImage ReadBitmap(uint32_t id, int scale = 1) const;

    // True when `data` starts with a binary resource header whose offsets lie
    // inside it.
    static bool HasValidHeader(const QByteArray& data);
    // Where the digest of the pack at `path` is recorded, and the record
    // itself for `data` (64 lower-case hex digits and a newline).
    static QString DigestPath(const QString& path);
    static QByteArray DigestRecord(const QByteArray& data);

private:
    QByteArray m_data;
    QString m_root;
    QString m_path;
    bool m_registered = false;
};

}  // namespace vantrel
