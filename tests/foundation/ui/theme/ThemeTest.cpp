// The theme: colour table and markup colours, where the packs are loaded
// from and in which order, the message for a missing or broken pack, the
// checks on the bitmaps inside a pack, and the tables built from them.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <map>

#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/theme/ThemePaths.h"
#include "foundation/ui/theme/ThemedCaption.h"
#include "tools/respack/BitmapTable.h"

using namespace vantrel;

namespace {

// Holds one call of the theme's error reporter. The reporter set in init() appends these to
// `reports`, so a test can count the messages as well as compare their text.
struct Report {
    QString caption;
    QString text;
};

// Format_RGB32 carries no colour table, which paletteFromAPaletteBitmapOnly relies on when it
// passes such an image as the true-colour case.
QImage Solid(const QColor& colour, int w = 75, int h = 23) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The buffer writes straight into `bytes`, so the array is complete as soon as save() returns. The
// format is a parameter because one fixture needs BMP data under a .png name.
QByteArray Encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC that PNG puts after each chunk, computed bit by bit, lowest bit first, with the register
// inverted at the start and at the end.
uint32_t Crc32(const QByteArray& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper 24 bits of the register as well.
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1u) is a mask: all ones when the lowest bit is set, zero otherwise. The
            // polynomial is therefore mixed in only when a 1 is shifted out, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends the highest byte first, the order PNG uses for its numbers. 100000 is 0x000186A0 and
// becomes 00 01 86 A0.
void AppendBe32(QByteArray& out, uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// A PNG that claims to be 100000 x 100000 pixels.
QByteArray HugePngHeader() {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The chunk starts with its type because the CRC covers type and data together, while the
    // length field counts the data alone.
    QByteArray chunk("IHDR");
    AppendBe32(chunk, 100000);
    AppendBe32(chunk, 100000);
    // Bit depth 8, colour type 2 (true colour), then compression, filter and interlace methods 0.
    // With the two 4-byte sizes this makes the 13 data bytes announced below.
    chunk.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    AppendBe32(png, 13);
    png.append(chunk);
    AppendBe32(png, Crc32(chunk));
    // The file ends after this one chunk, with no pixel data. At 4 bytes a pixel the claimed image
    // would take 40,000,000,000 bytes.
    return png;
}

// Records the digest of the pack at `path` as the build does.
bool RecordDigest(const QString& path) {
    QFile pack(path);
    QFile digest(CResourcePack::DigestPath(path));
    // The pack is opened first, so when it cannot be read no digest file is created or emptied.
    if (!pack.open(QIODevice::ReadOnly) || !digest.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray record = CResourcePack::DigestRecord(pack.readAll());
    // A short write counts as failure, so a caller never goes on with half a digest.
    return digest.write(record) == record.size();
}

// Writes `files` (id -> bytes of bmp/<id>.png) into a pack `folder`/`name`
// with Qt's rcc, and its digest beside it.
bool MakePack(const QString& folder, const QString& name,
              const std::map<uint32_t, QByteArray>& files) {
    // The stage folder carries the pack's name, so two packs made in the same folder do not mix
    // their bitmaps.
    const QString stage = folder + "/stage-" + name;
    QDir().mkpath(stage + "/bmp");
    QString qrc = "<RCC><qresource prefix=\"/\">";
    // The map yields each id once and in ascending order, so no file name is written twice.
    for (const auto& [id, bytes] : files) {
        QFile file(QStringLiteral("%1/bmp/%2.png").arg(stage).arg(id));
        // `file` is closed at the end of each round of the loop, so its bytes are on disk before
        // rcc reads them.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return false;
        }
        // The path is relative to pack.qrc in the stage folder. With the prefix "/" it is also the
        // name inside the pack, such as /bmp/256.png.
        qrc += QStringLiteral("<file>bmp/%1.png</file>").arg(id);
    }
    qrc += "</qresource></RCC>";
    QFile qrcFile(stage + "/pack.qrc");
    if (!qrcFile.open(QIODevice::WriteOnly)) {
        return false;
    }
    qrcFile.write(qrc.toUtf8());
    // Closed by hand because rcc runs while `qrcFile` is still in scope; buffered text would
    // otherwise be missing from what it reads.
    qrcFile.close();
    // rcc stores data uncompressed with --no-compress, so a fixture's bytes
    // stay exactly as written.
    const QString pack = folder + "/" + name;
    // execute() waits for rcc to end. It gives a negative number when the program cannot be
    // started or crashes, so comparing with 0 covers these cases as well as an error exit.
    if (QProcess::execute(QStringLiteral(VANTREL_RCC),
                          {"--binary", "--no-compress", "-o", pack, stage + "/pack.qrc"}) != 0) {
        return false;
    }
    // The digest is taken last, from the finished pack. Tests that want a pack without a matching
    // digest write their files with WriteBytes instead.
    return RecordDigest(pack);
}

// Writes the bytes and nothing beside them: no digest is recorded, unlike in MakePack.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A bitmap as the pack holds it at its own size, read past the theme.
QImage LoadThemeImageAt1x(uint32_t id) {
    int pack = kThemePackNone;
    const QString path = FindThemeBitmap(id, &pack);
    // An id found in neither pack gives a null image. Otherwise the file is read by QImage
    // directly, so the result has the stored pixel size whatever the screen's density.
    return path.isEmpty() ? QImage() : QImage(path, "png");
}

}  // namespace

// The loaded packs, the program folder and the error reporter are state of the whole process, not
// of this object. Qt Test calls init() before and cleanup() after each test function, and again
// for each row of a data-driven one, so no row sees the theme of the row before. Tests that set no
// program folder use the packs beside the test program.
class ThemeTest : public QObject {
    Q_OBJECT

    std::vector<Report> reports;

private slots:
    void init() {
        reports.clear();
        // The lambda holds `this`, so the reporter may only be called while the test object lives.
        SetThemeErrorReporter([this](const QString& caption, const QString& text) {
            reports.push_back({caption, text});
        });
    }

    // Runs even when a QVERIFY has left the test early, so a failed test does not hand its loaded
    // packs to the next one. The test's own temporary folder is already gone by then. The result
    // of ReleaseTheme() is ignored because it is false when no theme was fully loaded.
    void cleanup() {
        ReleaseTheme();
        SetThemeProgramFolderForTesting(QString());
    }

    // Values are 0x02BBGGRR, with red in the lowest byte. Orange, 0x020099CC, is thus red CC,
    // green 99, blue 00. The top byte 02 marks a colour that is matched against the palette.
    void colourTable_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("value");
        // An unassigned index gives plain 0, without the 02 on top, and so differs from the black
        // of index 2, which is 0x02000000.
        QTest::newRow("0 unassigned") << 0 << 0u;
        QTest::newRow("1 unassigned") << 1 << 0u;
        QTest::newRow("10 unassigned") << 10 << 0u;
        QTest::newRow("2 wizard black") << 2 << 0x02000000u;
        QTest::newRow("3 wizard blue") << 3 << 0x02CC6666u;
        QTest::newRow("9 pale yellow") << 9 << 0x02CCFFFFu;
        QTest::newRow("11 active caption") << 11 << 0x02CC6666u;
        QTest::newRow("16 error title") << 16 << 0x020000CCu;
        QTest::newRow("26 inactive caption") << 26 << 0x02999999u;
        QTest::newRow("29 selected row") << 29 << 0x02CC6666u;
        QTest::newRow("32 orange") << 32 << 0x020099CCu;
        QTest::newRow("33 last") << 33 << 0x02FFFFFFu;
        // Index 33 is the last valid one, so 34 and -1 test both ends of the range check; they
        // give the same 0 as an unassigned index.
        QTest::newRow("34 past the end") << 34 << 0u;
        QTest::newRow("-1") << -1 << 0u;
    }
    void colourTable() {
        QFETCH(int, index);
        QFETCH(uint, value);
        QCOMPARE(ThemeColourRef(index), ColorRef(value));
    }

    void markupColourNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("drawn");
        QTest::newRow("error title") << "QC_ERROR_TITLE" << 0x020000CCu << QColor(0xCC, 0, 0);
        QTest::newRow("orange") << "QC_ORANGE" << 0x020099CCu << QColor(0xCC, 0x99, 0);
        QTest::newRow("normal text") << "QC_NORMAL_TEXT" << 0x02000000u << QColor(0, 0, 0);
        // Names that are not in the table fall back to black rather than to 0. The last row shows
        // that the whole name must match: QC_ERROR is only the beginning of QC_ERROR_TITLE.
        QTest::newRow("unknown") << "QC_PURPLE" << 0x02000000u << QColor(0, 0, 0);
        QTest::newRow("empty") << "" << 0x02000000u << QColor(0, 0, 0);
        QTest::newRow("prefix only") << "QC_ERROR" << 0x02000000u << QColor(0, 0, 0);
    }
    void markupColourNames() {
        QFETCH(QString, name);
        QFETCH(uint, value);
        QFETCH(QColor, drawn);
        const std::string utf8 = name.toStdString();
        QCOMPARE(MarkupColourByName(utf8), ColorRef(value));
        // No theme is loaded at this point, so the drawn colour comes from the colour value
        // without a palette.
        QCOMPARE(ThemeColourOf(MarkupColourByName(utf8)), drawn);
        QVERIFY(LoadTheme());  // with the palette the colours stay exact
        QCOMPARE(ThemeColourOf(MarkupColourByName(utf8)), drawn);
    }

    void packsComeFromTheProgramFolderNotTheCurrentOne() {
        QTemporaryDir planted;
        // The planted packs are well formed and have valid digests, so nothing but their location
        // can keep them from being used. Their magenta bitmap 256 would show if they were.
        QVERIFY(MakePack(planted.path(), "QelRes.rcc", {{256, Encode(Solid(Qt::magenta), "PNG")}}));
        QVERIFY(
            MakePack(planted.path(), "VantrelRes.rcc", {{256, Encode(Solid(Qt::magenta), "PNG")}}));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(planted.path()));
        const bool loaded = LoadTheme();
        // The old folder is restored before the first check, because a failing QVERIFY returns at
        // once and would leave the process in a folder that is about to be deleted.
        QDir::setCurrent(before);

        QVERIFY(loaded);
        QVERIFY(reports.empty());
        QCOMPARE(ThemePackFile(kThemePackQelRes),
                 QCoreApplication::applicationDirPath() + "/QelRes.rcc");
        QCOMPARE(ThemePackFile(kThemePackVantrelRes),
                 QCoreApplication::applicationDirPath() + "/VantrelRes.rcc");
        const QImage ok = LoadThemeImage(256);
        QVERIFY(!ok.isNull());
        // A solid magenta bitmap would be magenta at this point too, so one pixel is enough to
        // tell the packs apart.
        QVERIFY(ok.pixelColor(ok.width() / 2, 1) != QColor(Qt::magenta));
    }

    void qelResIsSearchedFirst() {
        QTemporaryDir dir;
        // Bitmap 256 is in both packs, red here and blue in the other, so its colour tells which
        // pack was used. 9999 is in the second pack only and 12345 in neither.
        QVERIFY(MakePack(dir.path(), "QelRes.rcc", {{256, Encode(Solid(Qt::red), "PNG")}}));
        QVERIFY(MakePack(dir.path(), "VantrelRes.rcc",
                         {{256, Encode(Solid(Qt::blue), "PNG")},
                          {9999, Encode(Solid(Qt::green, 8, 8), "PNG")}}));
        SetThemeProgramFolderForTesting(dir.path());
        QVERIFY(LoadTheme());

        int pack = -1;
        QVERIFY(!FindThemeBitmap(256, &pack).isEmpty());
        QCOMPARE(pack, kThemePackQelRes);
        QCOMPARE(CreateThemeBitmap(256).toImage().pixelColor(3, 3), QColor(Qt::red));
        QVERIFY(!FindThemeBitmap(9999, &pack).isEmpty());
        QCOMPARE(pack, kThemePackVantrelRes);
        QCOMPARE(LoadThemeBitmap(9999).size(), QSize(8, 8));
        QVERIFY(FindThemeBitmap(12345, &pack).isEmpty());
        // The pack number is written on failure too: it replaces the kThemePackVantrelRes left by
        // the look-up before.
        QCOMPARE(pack, kThemePackNone);
        // The pixmap starts out non-null to show that a failed attach clears it instead of leaving
        // the old picture.
        QPixmap missing(4, 4);
        QVERIFY(!AttachThemeBitmap(12345, missing));
        QVERIFY(missing.isNull());
        // Without their pattern bitmaps the brushes are absent.
        QVERIFY(!HasThemeBrush(0));
        QCOMPARE(ThemeBrush(0).style(), Qt::NoBrush);
    }

    void aPackThatCannotBeLoadedIsReported_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QByteArray>("content");  // empty: the file is missing
        QTest::addColumn<QString>("reason");
        const QString missing = "No such file or directory";
        const QString invalid = "The file is not a valid resource pack.";
        QTest::newRow("QelRes missing") << "QelRes.rcc" << QByteArray() << missing;
        QTest::newRow("VantrelRes missing") << "VantrelRes.rcc" << QByteArray() << missing;
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end after three bytes.
        QTest::newRow("VantrelRes not a pack")
            << "VantrelRes.rcc" << QByteArray("MZ\x90\0 this is no pack", 20) << invalid;
        // The file stops right after the magic word and the version number 3, before the offsets
        // that a pack header needs.
        QTest::newRow("QelRes truncated header")
            << "QelRes.rcc" << QByteArray("qres\0\0\0\3", 8) << invalid;
        QByteArray offsets("qres\0\0\0\3", 8);
        // Four values of 0x7FFFFFFF follow the 8 bytes above. Each is 2147483647, while the whole
        // file is only 24 bytes long.
        for (int i = 0; i < 4; ++i) {
            offsets.append("\x7f\xff\xff\xff", 4);
        }
        QTest::newRow("QelRes offsets past the end") << "QelRes.rcc" << offsets << invalid;
    }
    void aPackThatCannotBeLoadedIsReported() {
        QFETCH(QString, broken);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        for (const QString& name :
             {QStringLiteral("QelRes.rcc"), QStringLiteral("VantrelRes.rcc")}) {
            if (name != broken) {
                // The other pack is sound, so exactly one pack can be the cause of the message.
                QVERIFY(MakePack(dir.path(), name, {{256, Encode(Solid(Qt::red), "PNG")}}));
            } else if (!content.isEmpty()) {
                // With empty content this branch is skipped and the file does not exist. Otherwise
                // it is written without a digest, and the expected reason is still the invalid
                // format.
                QVERIFY(WriteBytes(dir.path() + "/" + name, content));
            }
        }
        SetThemeProgramFolderForTesting(dir.path());

        QVERIFY(!LoadTheme());
        // One message box for a failed start, whichever pack is at fault.
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports[0].caption, QStringLiteral("Error Loading Resources"));
        QCOMPARE(reports[0].text, QStringLiteral("Error loading %1.\n%2").arg(broken, reason));
        QVERIFY(!IsThemeLoaded());
        // The program goes on without a theme: look-ups give nothing.
        QCOMPARE(ThemeFont(5), QFont());
        QVERIFY(!HasThemeBrush(3));
        QCOMPARE(LabelColumnWidth(), 0);
        // A pack that did load is freed at exit all the same.
        QCOMPARE(ThemePackFile(kThemePackQelRes).isEmpty(), broken == "QelRes.rcc");
        // The result is false because the theme as a whole never loaded, yet the call still frees
        // the pack that did, as the next check shows.
        QVERIFY(!ReleaseTheme());
        QVERIFY(ThemePackFile(kThemePackQelRes).isEmpty());
    }

    // The built packs with a few bytes changed (80 random damages, each
    // with the digest of the sound pack beside it), a pack without its
    // digest, and a digest that is not the pack's: each is refused with the
    // one message box, start-up goes on, and no bitmap look-up reaches the
    // damaged data.
    void aDamagedPackCountsAsMissing() {
        const QString built = QCoreApplication::applicationDirPath();
        QFile source(built + "/QelRes.rcc");
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray sound = source.readAll();
        // Keeps the test from passing on an empty or stub pack, where the damage would prove
        // little.
        QVERIFY(sound.size() > 1000);
        QList<respack::BitmapEntry> table;
        QString error;
        // The table supplies the ids to look up in each damaged round.
        QVERIFY(respack::ReadBitmapTable(
            QStringLiteral(VANTREL_SOURCE_ROOT "/resources/bitmaps.txt"), table, error));
        const QString damaged = QStringLiteral(
            "Error loading QelRes.rcc.\nThe file is damaged: it is not the pack this program "
            "was built with.");

        // A fixed seed makes the damage the same in each run, so the round number in a failure
        // message is enough to repeat it.
        uint32_t seed = 2026;
        // A linear congruential generator modulo 2^32. Its low bits repeat after short periods, so
        // the lowest 8 are dropped. The first call turns 2026 into 91264577 and returns 356502.
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        // Rounds 0 to 79 damage the pack, 80 leaves it sound as a control, 81 has no digest and 82
        // has a wrong one.
        for (int round = 0; round < 83; ++round) {
            QTemporaryDir dir;
            // VantrelRes is copied sound and with its digest in each round, so a refusal can only
            // be due to QelRes.
            QVERIFY(QFile::copy(built + "/VantrelRes.rcc", dir.path() + "/VantrelRes.rcc"));
            QVERIFY(QFile::copy(built + "/VantrelRes.rcc.sha256",
                                dir.path() + "/VantrelRes.rcc.sha256"));
            QByteArray pack = sound;
            QByteArray digest = CResourcePack::DigestRecord(sound);
            if (round < 80) {
                // Between 1 and 4 changes. In round 0 the first number is 356502, whose remainder
                // by 4 is 2, so three changes are made.
                const int changes = 1 + static_cast<int>(next() % 4);
                for (int i = 0; i < changes; ++i) {
                    const auto at =
                        static_cast<qsizetype>(next() % static_cast<uint32_t>(pack.size()));
                    // The XOR value lies between 1 and 255 and is never 0, so each step alters the
                    // byte it picks. `sound` stays as it was because `pack` is a copy.
                    pack[at] = static_cast<char>(pack[at] ^ (1 + next() % 255));
                }
            } else if (round == 81) {
                digest.clear();  // no digest beside the pack
            } else if (round == 82) {
                // A well-formed record, but of other bytes: the pack with one more character at
                // its end.
                digest = CResourcePack::DigestRecord(pack + "x");
            }
            QVERIFY(WriteBytes(dir.path() + "/QelRes.rcc", pack));
            if (!digest.isEmpty()) {
                QVERIFY(WriteBytes(dir.path() + "/QelRes.rcc.sha256", digest));
            }
            SetThemeProgramFolderForTesting(dir.path());
            // init() ran once for all 83 rounds, so the messages of the round before must be
            // dropped here for the count of one to hold.
            reports.clear();
            const bool loaded = LoadTheme();
            if (round == 80) {
                // The sound pack, copied with its digest, loads.
                QVERIFY(loaded);
                QVERIFY(reports.empty());
                QVERIFY(!LoadThemeBitmap(256).isNull());
                // The theme must be released before the next round, since LoadTheme() loads
                // nothing while a theme is loaded.
                QVERIFY(ReleaseTheme());
                continue;
            }
            const QString what = QStringLiteral("round %1").arg(round);
            QVERIFY2(!loaded, qPrintable(what));
            QCOMPARE(reports.size(), size_t(1));
            QCOMPARE(reports[0].text, damaged);
            for (const auto& e : table) {
                // Only ids that the table places in QelRes are looked up, as VantrelRes is sound
                // in this test.
                if (e.pack == QLatin1String("QelRes")) {
                    QVERIFY2(FindThemeBitmap(e.id).isEmpty(), qPrintable(what));
                    QVERIFY(LoadThemeBitmap(e.id).isNull());
                }
            }
            ReleaseTheme();
        }
    }

    void aSecondLoadThemeLoadsNothing() {
        QTemporaryDir dir;
        QVERIFY(MakePack(dir.path(), "QelRes.rcc", {{256, Encode(Solid(Qt::red), "PNG")}}));
        QVERIFY(MakePack(dir.path(), "VantrelRes.rcc", {{257, Encode(Solid(Qt::blue), "PNG")}}));
        SetThemeProgramFolderForTesting(dir.path());
        QVERIFY(LoadTheme());
        const QString first = ThemePackFile(kThemePackQelRes);

        // Were the packs looked for again, their absence would be reported.
        QVERIFY(QFile::remove(dir.path() + "/QelRes.rcc"));
        QVERIFY(QFile::remove(dir.path() + "/VantrelRes.rcc"));
        // False here means that nothing was loaded by this call, not that the theme is unusable:
        // no message appears and the first theme stays in place.
        QVERIFY(!LoadTheme());
        QVERIFY(reports.empty());
        QCOMPARE(ThemePackFile(kThemePackQelRes), first);
        // The pack's file is deleted by now, yet its bitmaps can still be read until the theme is
        // released.
        QVERIFY(!CreateThemeBitmap(256).isNull());

        QVERIFY(ReleaseTheme());
        // One release undoes the load, however often LoadTheme() was called; the second finds
        // nothing to free.
        QVERIFY(!ReleaseTheme());
        QVERIFY(FindThemeBitmap(256).isEmpty());
    }

    void bitmapsThatDoNotDecodeCountAsMissing() {
        const QByteArray png = Encode(Solid(Qt::red, 16, 16), "PNG");
        QTemporaryDir dir;
        // 500 is the sound control. The others fail in different ways: text, a valid image of
        // another format, a header with an enormous size, and a PNG cut off halfway.
        QVERIFY(MakePack(dir.path(), "QelRes.rcc",
                         {{500, png},
                          {501, QByteArray("<B>not an image</B>")},
                          {502, Encode(Solid(Qt::red, 16, 16), "BMP")},  // not a PNG
                          {503, HugePngHeader()},
                          {504, png.left(png.size() / 2)}}));
        // An empty map makes a pack without bitmaps, enough to let LoadTheme() succeed.
        QVERIFY(MakePack(dir.path(), "VantrelRes.rcc", {}));
        SetThemeProgramFolderForTesting(dir.path());
        QVERIFY(LoadTheme());
        QCOMPARE(CreateThemeBitmap(500).size(), QSize(16, 16));
        for (const uint32_t id : {501u, 502u, 503u, 504u}) {
            // The look-up only finds the entry and does not decode it, so it succeeds for broken
            // bitmaps. The failure shows when the bitmap is created.
            QVERIFY2(!FindThemeBitmap(id).isEmpty(), qPrintable(QString::number(id)));
            QVERIFY2(CreateThemeBitmap(id).isNull(), qPrintable(QString::number(id)));
        }
    }

    void everyBitmapOfTheTableIsInItsPack() {
        QList<respack::BitmapEntry> table;
        QString error;
        QVERIFY2(respack::ReadBitmapTable(
                     QStringLiteral(VANTREL_SOURCE_ROOT "/resources/bitmaps.txt"), table, error),
                 qPrintable(error));
        // Guards against a table that was read without error but is nearly empty, which would make
        // the loop below prove nothing.
        QVERIFY(table.size() >= 40);
        QVERIFY(LoadTheme());
        for (const auto& e : table) {
            const QString what = QStringLiteral("bitmap %1").arg(e.id);
            int pack = 0;
            QVERIFY2(!FindThemeBitmap(e.id, &pack).isEmpty(), qPrintable(what));
            QCOMPARE(pack, e.pack == "QelRes" ? kThemePackQelRes : kThemePackVantrelRes);
            const QImage image = LoadThemeImage(e.id);
            QCOMPARE(image.size(), QSize(e.width, e.height));
            if (e.kind.startsWith("button-")) {
                // The caption is drawn: dark or grey text pixels in the middle band.
                int ink = 0;
                // The middle half of the height and a margin of 8 pixels on each side leave out
                // the button's frame. For 75 x 23 that is rows 5 to 16 and columns 8 to 66.
                for (int y = e.height / 4; y < e.height * 3 / 4; ++y) {
                    for (int x = 8; x < e.width - 8; ++x) {
                        // The comparison adds 1 for each pixel with a grey value below 170 and 0
                        // for the rest.
                        ink += qGray(image.pixel(x, y)) < 170;
                    }
                }
                QVERIFY2(ink > 15, qPrintable(what));
            }
        }
    }

    // Run once as it comes and once more on a screen of twice the density
    // (the theme_test_2x entry sets QT_SCALE_FACTOR=2): the look-ups give
    // the copy drawn for the screen, the same size in device-independent
    // pixels, its caption drawn at that density rather than enlarged.
    void bitmapsFitTheScreensPixelRatio() {
        QVERIFY(LoadTheme());
        const bool dense = QGuiApplication::primaryScreen()->devicePixelRatio() >= 1.5;
        // The expectation comes from the environment, so a run meant for a dense screen fails if
        // the scale factor did not take effect, rather than passing as a plain run. An unset
        // variable reads as 0.
        QCOMPARE(dense, qEnvironmentVariableIntValue("VANTREL_EXPECT_DENSE_SCREEN") == 1);
        QCOMPARE(ThemeBitmapScale(), dense ? 2 : 1);
        for (const uint32_t id : {256u, 7000u, 7113u, 10060u, 6037u}) {
            const QString what = QStringLiteral("bitmap %1").arg(id);
            const QImage image = LoadThemeImage(id);
            const QImage plain = LoadThemeImageAt1x(id);
            QVERIFY2(!image.isNull() && !plain.isNull(), qPrintable(what));
            QCOMPARE(image.devicePixelRatio(), dense ? 2.0 : 1.0);
            // Pixel size divided by the ratio: a 75 x 23 bitmap has a dense copy of 150 x 46 at
            // ratio 2, which again measures 75 x 23.
            QCOMPARE(image.deviceIndependentSize(), QSizeF(plain.size()));
            QCOMPARE(LoadThemeBitmap(id).deviceIndependentSize(), QSizeF(plain.size()));
            if (dense) {
                // Not the plain copy enlarged: many pixels differ from it.
                const QImage enlarged =
                    plain.scaled(plain.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(image.format());
                int differ = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        differ += image.pixel(x, y) != enlarged.pixel(x, y) ? 1 : 0;
                    }
                }
                // More differing pixels than one full row are required, so a few stray ones do not
                // pass as a redrawn caption.
                QVERIFY2(differ > image.width(), qPrintable(what));
            }
        }
        // The background brushes tile the plain patterns at any density.
        QCOMPARE(ThemeBrush(0).texture().deviceIndependentSize(),
                 QSizeF(LoadThemeImageAt1x(6018).size()));
    }

    void tablesBuiltFromThePacks() {
        QVERIFY(LoadTheme());
        QCOMPARE(ThemePalette().size(), qsizetype(256));
        for (int i = 0; i < kThemeColourCount; ++i) {
            const QColor rgb = RgbOfColorRef(ThemeColourRef(i));
            // The exact colour must be in the palette, so that matching to the nearest entry gives
            // it back unchanged. Unassigned indexes count as black here.
            QVERIFY(ThemePalette().contains(rgb.rgb()));
            QCOMPARE(ThemeColour(i), rgb);
        }
        for (int i = 0; i < kThemeBrushCount; ++i) {
            QVERIFY(HasThemeBrush(i));
            QVERIFY(!ThemeBrush(i).texture().isNull());
        }
        QCOMPARE(ThemeBrush(3).texture().toImage(), CreateThemeBitmap(6207).toImage());
        // The same colour as 0x02CC6666 in the colour table, with the bytes in the order red,
        // green, blue.
        QCOMPARE(ThemePen(0).color(), QColor(0x66, 0x66, 0xCC));
        QCOMPARE(ThemePen(2).color(), QColor(0xCC, 0x99, 0x00));
        QCOMPARE(ThemePen(2).width(), 1);
        QCOMPARE(ThemeFont(5).weight(), 800);
        QCOMPARE(ThemeFont(5).pointSizeF(), 8.3);
        QVERIFY(ThemeFont(2).italic());
        // Font 6 is sized in pixels while font 5 is sized in points. Qt gives -1 for the pixel
        // size of a font set in points, so this also checks the unit.
        QCOMPARE(ThemeFont(6).pixelSize(), 240);
        QCOMPARE(ThemeFont(8).weight(), 700);
        for (const uint32_t id : {6000u, 6001u, 6002u, 6018u, 6030u, 6031u, 6037u}) {
            QVERIFY(!ThemeSharedBitmap(id).isNull());
        }
        QCOMPARE(LabelBitmapWidth(), CreateThemeBitmap(6037).width());
        const QFontMetrics metrics(ThemeFont(0));
        // The expected width is measured with font 0 at run time, because text widths depend on
        // the fonts installed.
        QCOMPARE(LabelColumnWidth(), metrics.horizontalAdvance("attached:") + 10);
    }

    void paletteFromAPaletteBitmapOnly() {
        QList<QRgb> palette = {qRgb(1, 2, 3)};
        // On failure the caller's palette must stay untouched, so it starts with one recognisable
        // entry.
        QVERIFY(!BuildThemePalette(Solid(Qt::red), palette));  // true colour: unchanged
        QCOMPARE(palette, QList<QRgb>({qRgb(1, 2, 3)}));
        QImage indexed(16, 16, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (int i = 0; i < 256; ++i) {
            colours.push_back(qRgb(i, 255 - i, i / 2));
        }
        indexed.setColorTable(colours);
        QVERIFY(BuildThemePalette(indexed, palette));
        QCOMPARE(palette.size(), qsizetype(256));
        // Entry 7 was set to red 7, green 255 - 7 = 248 and blue 7 / 2 = 3 in whole numbers.
        QCOMPARE(palette[7], qRgb(7, 248, 3));
        // Palette-relative colours take the nearest entry; plain RGB values do not.
        const QList<QRgb> two = {qRgb(0, 0, 0), qRgb(200, 0, 0)};
        // Red 240 is 40 away from the entry with red 200 and 240 away from black, so it becomes
        // 200. The next line has 0 in the top byte and keeps its 240.
        QCOMPARE(ResolveColorRef(0x020000F0u, two), QColor(200, 0, 0));
        QCOMPARE(ResolveColorRef(0x000000F0u, two), QColor(240, 0, 0));
    }

    void pathHelpers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("removed");
        QTest::newRow("program") << "/usr/lib/vantrel/vantrel"
                                 << "/usr/lib/vantrel";
        // The slash of the root is kept, so the result is still an absolute path and not an empty
        // string.
        QTest::newRow("at the root") << "/vantrel"
                                     << "/";
        QTest::newRow("root") << "/"
                              << "/";
        // Without a slash there is nothing to cut and the name stays whole. With a slash at the
        // end only that slash goes.
        QTest::newRow("no folder") << "vantrel"
                                   << "vantrel";
        QTest::newRow("trailing slash") << "a/b/"
                                        << "a/b";
        // The path is handled as UTF-8 bytes. The cut must fall at the slash and leave the
        // two-byte letter before it whole.
        QTest::newRow("multi-byte") << "/home/jos\u00e9/\u00fcber.rcc"
                                    << "/home/jos\u00e9";
    }
    void pathHelpers() {
        QFETCH(QString, path);
        QFETCH(QString, removed);
        std::string p = path.toStdString();
        RemoveFileSpec(p);
        QCOMPARE(QString::fromStdString(p), removed);
    }

    void appendToPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("plain") << "/opt/vantrel"
                               << "QelRes.rcc"
                               << "/opt/vantrel/QelRes.rcc";
        QTest::newRow("ends in slash") << "/opt/"
                                       << "x"
                                       << "/opt/x";
        // With an empty path no slash is put in front, so the name stays relative. Its leading
        // blanks are dropped here as well.
        QTest::newRow("empty path") << ""
                                    << "  name"
                                    << "name";
        // Spaces and tabs are dropped at the start of the name only; the blank between b and c
        // stays.
        QTest::newRow("leading blanks") << "/a"
                                        << " \t b c"
                                        << "/a/b c";
        // An empty name still adds the slash.
        QTest::newRow("empty name") << "/a"
                                    << ""
                                    << "/a/";
    }
    void appendToPath() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        std::string p = path.toStdString();
        AppendToPath(p, name.toStdString());
        QCOMPARE(QString::fromStdString(p), joined);
    }

    void captionBandFollowsActivation() {
        QVERIFY(LoadTheme());
        // The window is never shown, so whether it is active comes only from the argument.
        QWidget window;
        window.resize(120, 40);
        QWidget child(&window);
        child.setGeometry(10, 10, 50, 20);
        for (const bool active : {true, false}) {
            QImage image(120, 40, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            PaintThemedCaption(painter, &window, active);
            // Painted over the finished band with the same painter, so anything these two calls
            // drew could show in the pixels checked below.
            PaintThemedCaption(painter, &child, active);  // not top-level: nothing
            PaintThemedCaption(painter, nullptr, active);
            painter.end();
            // Row 3 lies inside the band, which has colour 11 when active and 26 when not. Its
            // last row is a line of colour 14 in both states, and below it the white must be
            // untouched.
            QCOMPARE(image.pixelColor(60, 3), ThemeColour(active ? 11 : 26));
            QCOMPARE(image.pixelColor(60, kThemedBandHeight - 1), ThemeColour(14));
            QCOMPARE(image.pixelColor(60, kThemedBandHeight + 2), QColor(Qt::white));
        }
    }
};

// The application object that this makes must exist before any pixmap, font metrics or widget is
// used in the tests.
QTEST_MAIN(ThemeTest)
#include "ThemeTest.moc"
