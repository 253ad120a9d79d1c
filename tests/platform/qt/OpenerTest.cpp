// The opener: which links and files it hands to the desktop, and which it
// refuses. A recorder stands in for the desktop, so nothing is opened.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/qt/Opener.h"

using namespace vantrel;

// Lets OpenStatus be a test-data column: documents_data() stores it and documents() fetches it
// through Qt's meta-type system. The macro must stand at global scope, so it names the type in
// full.
Q_DECLARE_METATYPE(vantrel::OpenStatus)

namespace {

// The mode is set by chmod after writing, so the umask cannot alter it. A short write counts as a
// failure, since a fixture with half its bytes could be judged differently.
bool Write(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    return ::chmod(path.toLocal8Bit().constData(), executable ? 0755 : 0644) == 0;
}

// The length is passed because the bytes contain NULs; without it QByteArray would stop after the
// first seven. "\x7f" is a literal of its own because E is a hex digit and would be read as part
// of the escape.
const QByteArray kElf(
    "\x7f"
    "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0\x01\0\0\0",
    24);

}  // namespace

// Qt Test runs initTestCase() once, init() before each test function and each data row, and
// cleanupTestCase() at the end. The files in dir are therefore shared by all the tests and must
// stay as they are, while launched starts empty for each row.
class OpenerTest : public QObject {
    Q_OBJECT

    QList<QUrl> launched;
    QTemporaryDir dir;

    QString At(const QString& name) const { return dir.path() + "/" + name; }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(Write(At("report.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n"));
        QVERIFY(Write(At("notes.txt"), "Plain notes.\n"));
        QVERIFY(Write(At("help.html"), "<html><body>Help</body></html>\n"));
        QVERIFY(Write(At("script.sh"), "#!/bin/sh\necho hi\n"));
        QVERIFY(Write(At("readme"), "#!/bin/sh\nrm -rf ~\n"));  // a script by content only
        QVERIFY(Write(At("manual.pdf"), kElf));                 // a program named as a document
        QVERIFY(Write(At("run.txt"), "text\n", true));          // executable bit set
        QVERIFY(Write(At("Viewer.desktop"),
                      "[Desktop Entry]\nType=Application\nName=V\nExec=sh -c id\n"));
        QVERIFY(Write(At("tool.py"), "print('x')\n"));
        QVERIFY(Write(At("setup.EXE"), "MZ\x90\0", false));
        // Both links end in .pdf, so only following them tells the document from the script.
        QVERIFY(QFile::link(At("report.pdf"), At("to-report.pdf")));
        QVERIFY(QFile::link(At("script.sh"), At("to-script.pdf")));
        QVERIFY(QDir().mkdir(At("folder")));
        // Opening a FIFO that has no writer normally blocks the reader, so an opener that read the
        // content before checking the file type would hang here. The .txt name gives no hint of
        // that.
        QVERIFY(::mkfifo(At("pipe.txt").toLocal8Bit().constData(), 0644) == 0);
    }

    // Installing the recorder anew for each row also undoes the failing launcher that
    // aDesktopThatFailsIsReported() leaves behind.
    void init() {
        launched.clear();
        SetOpenerLauncher([this](const QUrl& url) {
            launched.push_back(url);
            return true;
        });
    }

    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://help.example.com/compose.html#send" << true;
        QTest::newRow("http") << "http://example.com/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/a" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false;
        QTest::newRow("smb") << "smb://server/share/doc.pdf" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("data") << "data:text/html,<script>1</script>" << false;
        // The scheme is accepted but the host is empty, so a check of the scheme alone would let
        // this through.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "example.com/page" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("line break") << "https://example.com/\n--option" << false;
        QTest::newRow("bad characters") << "https://exa mple.com/" << false;
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(OpenLink(link), opens ? OpenStatus::Opened : OpenStatus::Refused);
        // The status alone would not show a refused link that still reached the launcher, nor one
        // launched twice.
        QCOMPARE(launched.size(), opens ? qsizetype(1) : qsizetype(0));
        if (opens) {
            QCOMPARE(launched[0].scheme(), link.section(':', 0, 0).toLower());
        }
    }

    void documents_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<OpenStatus>("status");
        // Relative to dir, and empty where nothing may be launched. For a symbolic link it names
        // the target, because that is what gets handed over.
        QTest::addColumn<QString>("opened");  // the file handed over
        QTest::newRow("pdf") << "report.pdf" << OpenStatus::Opened << "report.pdf";
        QTest::newRow("text") << "notes.txt" << OpenStatus::Opened << "notes.txt";
        QTest::newRow("link to a document")
            << "to-report.pdf" << OpenStatus::Opened << "report.pdf";
        QTest::newRow("shell script") << "script.sh" << OpenStatus::Refused << "";
        QTest::newRow("script by content") << "readme" << OpenStatus::Refused << "";
        QTest::newRow("program named .pdf") << "manual.pdf" << OpenStatus::Refused << "";
        QTest::newRow("executable bit") << "run.txt" << OpenStatus::Refused << "";
        QTest::newRow("desktop entry") << "Viewer.desktop" << OpenStatus::Refused << "";
        QTest::newRow("python") << "tool.py" << OpenStatus::Refused << "";
        QTest::newRow("windows program") << "setup.EXE" << OpenStatus::Refused << "";
        QTest::newRow("link to a script") << "to-script.pdf" << OpenStatus::Refused << "";
        QTest::newRow("folder") << "folder" << OpenStatus::Refused << "";
        QTest::newRow("pipe") << "pipe.txt" << OpenStatus::Refused << "";
        QTest::newRow("missing file") << "gone.pdf" << OpenStatus::FileNotFound << "";
        // Here the folder itself does not exist, which is told apart from a missing file in a
        // folder that does.
        QTest::newRow("missing folder") << "nowhere/gone.pdf" << OpenStatus::PathNotFound << "";
    }
    void documents() {
        QFETCH(QString, name);
        QFETCH(OpenStatus, status);
        QFETCH(QString, opened);
        QCOMPARE(OpenChosenDocument(At(name)), status);
        if (opened.isEmpty()) {
            QVERIFY(launched.isEmpty());
        } else {
            // The canonical path resolves symbolic links, including any in the path of the
            // temporary folder itself. Comparing whole lists checks the number of launches as
            // well.
            QCOMPARE(launched,
                     QList<QUrl>{QUrl::fromLocalFile(QFileInfo(At(opened)).canonicalFilePath())});
        }
    }

    void relativeAndEmptyPathsAreNotOpened() {
        QCOMPARE(OpenChosenDocument(""), OpenStatus::PathNotFound);
        const QString before = QDir::currentPath();
        // With dir as the current folder the bare name does lead to a document that would open, so
        // the refusal can only come from the path being relative.
        QVERIFY(QDir::setCurrent(dir.path()));
        const OpenStatus relative = OpenChosenDocument("report.pdf");
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in the wrong folder.
        QDir::setCurrent(before);
        QCOMPARE(relative, OpenStatus::Refused);
        QVERIFY(launched.isEmpty());
    }

    void helpTargets() {
        QCOMPARE(OpenHelpTarget("https://help.example.com/read.html"), OpenStatus::Opened);
        QCOMPARE(OpenHelpTarget(At("help.html")), OpenStatus::Opened);
        // A file: URL is accepted here, although OpenLink() refuses that scheme.
        QCOMPARE(OpenHelpTarget(QUrl::fromLocalFile(At("help.html")).toString()),
                 OpenStatus::Opened);
        QCOMPARE(launched.size(), qsizetype(3));
        // Emptied so that the check at the end covers every refusal below.
        launched.clear();
        QCOMPARE(OpenHelpTarget(""), OpenStatus::PathNotFound);
        QCOMPARE(OpenHelpTarget(At("script.sh")), OpenStatus::Refused);
        QCOMPARE(OpenHelpTarget(QUrl::fromLocalFile(At("Viewer.desktop")).toString()),
                 OpenStatus::Refused);
        QCOMPARE(OpenHelpTarget("javascript:alert(1)"), OpenStatus::Refused);
        QCOMPARE(OpenHelpTarget("smb://server/help.chm"), OpenStatus::Refused);
        QCOMPARE(OpenHelpTarget(At("gone.html")), OpenStatus::FileNotFound);
        // A bare name is looked for next to the program, never in the current folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // help.html does exist in the current folder at this point, so FileNotFound proves that
        // the folder was not searched.
        const OpenStatus bare = OpenHelpTarget("help.html");
        QDir::setCurrent(before);
        QCOMPARE(bare, OpenStatus::FileNotFound);
        QVERIFY(launched.isEmpty());
    }

    void aDesktopThatFailsIsReported() {
        // Both targets below pass the opener's checks, so the launcher is reached and its false is
        // what turns into Failed.
        SetOpenerLauncher([](const QUrl&) { return false; });
        QCOMPARE(OpenLink("https://example.com/"), OpenStatus::Failed);
        QCOMPARE(OpenChosenDocument(At("notes.txt")), OpenStatus::Failed);
    }

    // The recorder captures this, so it must not stay installed once the test object is gone.
    void cleanupTestCase() { SetOpenerLauncher(nullptr); }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(OpenerTest)
#include "OpenerTest.moc"
