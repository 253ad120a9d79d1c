// The help pages beside the program: every help setting names one on a
// fresh install, the pages' own links lead to pages that are there, a
// setting the user chose is kept, and F1 in the views opens its page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <vector>

#include "addressbook/view/QelAddressBookView.h"
#include "app/main/HelpPages.h"
#include "app/model/AddressBookStore.h"
#include "app/read/QelReadView.h"
#include "app/shell/QelMainView.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;

namespace {

const QString kHelpDir = QStringLiteral(VANTREL_HELP_DIR);

// A failed read gives an empty string, so a missing setting shows up as a mismatch in the
// comparison that uses it.
QString Setting(int item) {
    std::string value;
    return ReadConfigString(item, value) == 0 ? QString::fromStdString(value) : QString();
}

}  // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void init() { test::EnterFreshEnvironment(); }
    // Runs after a failed test too, since a failed check just returns from the test function. The
    // launcher is reset here so that one set by a test does not stay in place for the next.
    void cleanup() {
        SetOpenerLauncher({});
        test::LeaveEnvironment();
    }

    // A fresh install: every help item names its page, and each page is a
    // titled HTML page whose links all lead to pages that exist.
    void aFreshInstallNamesEveryPage() {
        // The return value counts the settings written: one for each entry of the table on a fresh
        // install, and 0 on the repeat at the end, when they all hold a page already.
        QCOMPARE(InstallHelpSettings(kHelpDir), int(std::size(kHelpPages)));
        for (const HelpPage& page : kHelpPages) {
            const QString path = Setting(page.item);
            QCOMPARE(path, QDir(kHelpDir).filePath(QString::fromLatin1(page.file)));
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains(QRegularExpression(QStringLiteral("<title>[^<]+</title>"))),
                     qPrintable(path));
            // Takes just links to plain file names. "read.html" is checked, while "#top",
            // "read.html#top" and web addresses are passed over, because the captured run may hold
            // neither # nor a colon. Targets are resolved against the help folder itself.
            const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
            for (auto it = link.globalMatch(html); it.hasNext();) {
                const QString target = QDir(kHelpDir).filePath(it.next().captured(1));
                QVERIFY2(QFile::exists(target),
                         qPrintable(page.file + QStringLiteral(" -> ") + target));
            }
        }
        // A second start changes nothing.
        QCOMPARE(InstallHelpSettings(kHelpDir), 0);
    }

    // A web address is kept without a file to look for, whereas a local path counts only while its
    // file exists. Blank text counts as no choice.
    void aChosenPageIsKept_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("web page") << "https://help.example.org/vantrel/index.html" << true;
        QTest::newRow("existing file") << "<existing>" << true;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("file gone") << "/nowhere/old-install/help/index.html" << false;
    }
    void aChosenPageIsKept() {
        QFETCH(QString, value);
        QFETCH(bool, kept);
        // The row carries a placeholder because the data function runs before init() has made the
        // folder for this row. The real file can be created only here.
        if (value == QLatin1String("<existing>")) {
            value = QString::fromStdString((test::TestRoot() / "mine.html").string());
            QFile mine(value);
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("<html><title>Mine</title></html>");
        }
        // The setting must be stored before the install call, since the test is about what that
        // call does with a value it finds.
        QCOMPARE(WriteConfigString(kConfigHelpIndex, value.toStdString()), 0);
        InstallHelpSettings(kHelpDir);
        QCOMPARE(Setting(kConfigHelpIndex),
                 kept ? value : QDir(kHelpDir).filePath(QStringLiteral("index.html")));
    }

    // F1 in a view opens that view's page; Help Index the contents.
    void f1OpensTheViewsPage_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("page");
        QTest::newRow("Read") << kViewRead << "read.html";
        QTest::newRow("Address Book") << kViewAddressBook << "addressbook.html";
    }
    void f1OpensTheViewsPage() {
        QFETCH(int, view);
        QFETCH(QString, page);
        InstallHelpSettings(kHelpDir);
        // The store is in place before a view is built and is taken away after the block below has
        // destroyed the view, so the view does not outlive it.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(test::TestRoot() / "user.wab"));
        std::vector<QUrl> opened;
        test::RecordOpenedUrls(opened);
        {
            std::unique_ptr<VantrelFormView> shown;
            if (view == kViewRead) {
                shown = std::make_unique<QelReadView>();
            } else {
                shown = std::make_unique<QelAddressBookView>();
            }
            shown->resize(700, 500);
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
            QTest::keyClick(shown.get(), Qt::Key_F1);
            // Exactly one page may open: a key press handled twice, by the view and again by a
            // parent, would fail here.
            QCOMPARE(opened.size(), size_t(1));
            QCOMPARE(QFileInfo(opened.back().toLocalFile()).fileName(), page);
            QVERIFY(QFile::exists(opened.back().toLocalFile()));
            // The result alone would not show which page was opened. If the call added nothing,
            // the last entry would still be the view's own page from F1, and the comparison that
            // follows would fail.
            QVERIFY(shown->OnHelpIndex() > 32);
            QCOMPARE(QFileInfo(opened.back().toLocalFile()).fileName(),
                     QStringLiteral("index.html"));
        }
        SetAddressBookStore(nullptr);
    }
};

QTEST_MAIN(HelpPagesTest)
#include "HelpPagesTest.moc"
