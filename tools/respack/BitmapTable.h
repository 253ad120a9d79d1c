// The table of theme bitmaps (resources/bitmaps.txt) and the palette
// (resources/palette.txt), as the resource-pack generator reads them.
#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <cstdint>

namespace vantrel::respack {

struct BitmapEntry {
    uint32_t id = 0;
    QString pack;  // "QelRes" or "VantrelRes"
    QString kind;
    int width = 0;
    int height = 0;
    QString caption;
    QString description;
};

// Reads the bitmap table. False with a message naming the line on a
// malformed line, an unknown pack, a size out of 1..512 or a repeated id.
bool ReadBitmapTable(const QString& path, QList<BitmapEntry>& out, QString& error);

// Reads the palette: 1 to 256 colours. False with a message otherwise.
bool ReadPalette(const QString& path, QList<QRgb>& out, QString& error);

}  // namespace vantrel::respack
