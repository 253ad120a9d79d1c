/*
 * Reads the two text files that describe the theme's bitmaps and checks each line before its
 * values are used. Both readers load the whole file, skip blank and "#" lines, and stop at the
 * first bad line with a message giving its number. They append to the caller's list, so entries
 * read before a failure stay in it.
 */
#include "tools/respack/BitmapTable.h"

#include <QFile>
#include <QSet>
#include <QStringList>

namespace vantrel::respack {
namespace {

// Text mode turns Windows line ends into plain newlines, so no carriage return is left on the last
// field. A final newline yields one empty last line, which IsComment skips.
bool ReadLines(const QString& path, QStringList& lines, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = path + ": " + file.errorString();
        return false;
    }
    lines = QString::fromUtf8(file.readAll()).split('\n');
    return true;
}

bool IsComment(const QString& line) {
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith('#');
}

}  // namespace

bool ReadBitmapTable(const QString& path, QList<BitmapEntry>& out, QString& error) {
    QStringList lines;
    if (!ReadLines(path, lines, error)) {
        return false;
    }
    QSet<uint32_t> seen;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (IsComment(line)) {
            continue;
        }
        // Returns false so that a check can report and leave in one statement. Lines count from 1,
        // skipped ones included.
        auto fail = [&](const QString& what) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(what);
            return false;
        };
        // Empty fields are kept, so a row without a description still needs its sixth tab.
        const QStringList f = line.split('\t');
        if (f.size() != 7) {
            return fail(QStringLiteral("expected 7 tab-separated fields"));
        }
        BitmapEntry e;
        bool ok = false;
        e.id = f[0].toUInt(&ok);
        if (!ok || e.id == 0) {
            return fail(QStringLiteral("bad id"));
        }
        e.pack = f[1];
        if (e.pack != QLatin1String("QelRes") && e.pack != QLatin1String("VantrelRes")) {
            return fail(QStringLiteral("unknown pack ") + e.pack);
        }
        e.kind = f[2];
        bool okW = false;
        bool okH = false;
        e.width = f[3].toInt(&okW);
        e.height = f[4].toInt(&okH);
        if (!okW || !okH || e.width < 1 || e.height < 1 || e.width > 512 || e.height > 512) {
            return fail(QStringLiteral("bad size"));
        }
        const QString caption = f[5];
        // The length check stops a single quote mark from counting as both the opening and the
        // closing one. A pair with nothing between is an empty caption.
        if (caption.size() < 2 || !caption.startsWith('"') || !caption.endsWith('"')) {
            return fail(QStringLiteral("the caption is not in double quotes"));
        }
        e.caption = caption.mid(1, caption.size() - 2);
        e.description = f[6].trimmed();
        // One set serves both packs, so an id can't be used once in each.
        if (seen.contains(e.id)) {
            return fail(QStringLiteral("id %1 is listed twice").arg(e.id));
        }
        seen.insert(e.id);
        out.push_back(e);
    }
    return true;
}

bool ReadPalette(const QString& path, QList<QRgb>& out, QString& error) {
    QStringList lines;
    if (!ReadLines(path, lines, error)) {
        return false;
    }
    for (int n = 0; n < lines.size(); ++n) {
        if (IsComment(lines[n])) {
            continue;
        }
        const QString t = lines[n].trimmed();
        bool ok = false;
        const uint value = t.toUInt(&ok, 16);
        // The length check refuses short forms such as "FFF", which would otherwise parse as a
        // valid number.
        if (!ok || t.size() != 6) {
            error = QStringLiteral("%1:%2: expected RRGGBB").arg(path).arg(n + 1);
            return false;
        }
        out.push_back(qRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF));
    }
    // The upper limit is what an 8-bit indexed image can address. Repeated colours are kept and
    // counted.
    if (out.isEmpty() || out.size() > 256) {
        error = path + QStringLiteral(": a palette has 1 to 256 colours");
        return false;
    }
    return true;
}

}  // namespace vantrel::respack
