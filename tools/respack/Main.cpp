// Builds the theme's resource packs, QelRes.rcc and VantrelRes.rcc.
//
//   vantrel_respack --table bitmaps.txt --palette palette.txt --rcc RCC --out DIR
//
// Draws every bitmap of the table into DIR/stage/<pack>/bmp/<id>.png, and at
// twice the size into <id>@2x.png, writes one .qrc file per pack, compiles
// each with Qt's rcc into DIR/<pack>.rcc and records its digest in
// DIR/<pack>.rcc.sha256.
// Runs on the offscreen platform, so it needs no display.
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <cstdio>

#include "tools/respack/BitmapPainter.h"
#include "tools/respack/BitmapTable.h"

using namespace vantrel::respack;

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "vantrel_respack: %s\n", qPrintable(message));
    return 1;
}

bool WriteQrc(const QString& path, const QString& pack, const QList<BitmapEntry>& table) {
    QString text =
        QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const BitmapEntry& e : table) {
        if (e.pack == pack) {
            for (const char* suffix : {"", "@2x"}) {
                text += QStringLiteral("  <file alias=\"bmp/%1%3.png\">%2/bmp/%1%3.png</file>\n")
                            .arg(e.id)
                            .arg(pack, QLatin1String(suffix));
            }
        }
    }
    text += QStringLiteral("</qresource>\n</RCC>\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

// Records the SHA-256 digest of the pack at `path` in `path`.sha256 (64 hex
// digits and a newline): the theme loads only a pack whose bytes still give
// that digest.
bool WriteDigest(const QString& path) {
    QFile pack(path);
    if (!pack.open(QIODevice::ReadOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&pack)) {
        return false;
    }
    QSaveFile file(path + QStringLiteral(".sha256"));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(hash.result().toHex() + "\n");
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"table", "The bitmap table.", "file"},
                       {"palette", "The palette.", "file"},
                       {"rcc", "Qt's resource compiler.", "program"},
                       {"out", "The output folder.", "folder"}});
    parser.process(app);
    for (const char* option : {"table", "palette", "rcc", "out"}) {
        if (parser.value(option).isEmpty()) {
            return Fail(QStringLiteral("--%1 is required").arg(option));
        }
    }

    QString error;
    QList<BitmapEntry> table;
    QList<QRgb> palette;
    if (!ReadBitmapTable(parser.value("table"), table, error) ||
        !ReadPalette(parser.value("palette"), palette, error)) {
        return Fail(error);
    }

    const QDir out(parser.value("out"));
    const QString stage = out.filePath(QStringLiteral("stage"));
    for (const QString& pack : {QStringLiteral("QelRes"), QStringLiteral("VantrelRes")}) {
        if (!QDir().mkpath(stage + "/" + pack + "/bmp")) {
            return Fail(QStringLiteral("cannot make ") + stage);
        }
    }
    for (const BitmapEntry& e : table) {
        // Each bitmap at its size and at twice it, for screens of twice the
        // pixel density ("<id>@2x.png").
        for (const int scale : {1, 2}) {
            const QImage image = PaintBitmap(e, palette, error, scale);
            if (image.isNull()) {
                return Fail(error);
            }
            const QString path = QStringLiteral("%1/%2/bmp/%3%4.png")
                                     .arg(stage, e.pack)
                                     .arg(e.id)
                                     .arg(scale == 1 ? QString() : QStringLiteral("@2x"));
            if (!image.save(path, "PNG")) {
                return Fail(QStringLiteral("cannot write ") + path);
            }
        }
    }
    for (const QString& pack : {QStringLiteral("QelRes"), QStringLiteral("VantrelRes")}) {
        const QString qrc = stage + "/" + pack + ".qrc";
        if (!WriteQrc(qrc, pack, table)) {
            return Fail(QStringLiteral("cannot write ") + qrc);
        }
        QProcess rcc;
        rcc.setProcessChannelMode(QProcess::ForwardedChannels);
        rcc.start(parser.value("rcc"), {"--binary", "-o", out.filePath(pack + ".rcc"), qrc});
        if (!rcc.waitForFinished(120000) || rcc.exitStatus() != QProcess::NormalExit ||
            rcc.exitCode() != 0) {
            return Fail(QStringLiteral("rcc failed for ") + qrc);
        }
        if (!WriteDigest(out.filePath(pack + ".rcc"))) {
            return Fail(QStringLiteral("cannot record the digest of ") + pack + ".rcc");
        }
    }
    return 0;
}
