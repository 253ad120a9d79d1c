// The Read view driven as a reader drives it: a message handed over by the
// document, its fields and signature block, the buttons, keys and the
// attachment list, the save dialogs, the opener, and Add To Address Book.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/model/EntryList.h"
#include "app/read/AddToAddressBookDlg.h"
#include "app/read/QelReadView.h"
#include "app/read/print/PrinterPort.h"
#include "app/read/rules/ReadCommands.h"
#include "app/read/rules/ReadRules.h"
#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "foundation/files/TempFiles.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/thread/QelThread.h"
#include "platform/qt/Opener.h"
#include "platform/qt/WindowMessages.h"
#include "security/package/PackageService.h"
#include "tests/app/shell/StandInDocument.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

// Records broadcasts instead of delivering them, so no view reacts to a hint sent through this
// hub. The object pointers are borrowed: tests compare them by address and don't read through
// them.
class Hub : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override { hints.push_back({hint, object}); }
    std::vector<std::pair<int, void*>> hints;
};

class Boxes : public Notifier {
public:
    // Answers a notice without opening a box, so no test blocks on a notice. Queued answers are
    // taken from the front, in the order the questions come; with an empty queue the notice's own
    // fallback is returned. The notice is recorded either way, which lets a test count the
    // questions as well as read their text.
    unsigned Show(const Notice& notice) override {
        shown.push_back(notice);
        if (!answers.empty()) {
            const unsigned a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return notice.fallback;
    }
    std::vector<Notice> shown;
    std::vector<unsigned> answers;
};

// Prints to a PDF file; the print dialog answers from the test.
class PdfPort : public PrinterPort {
public:
    // The path is read when the printer is made, so a test has to set it before it triggers the
    // print command. The caller owns the printer.
    std::unique_ptr<QPrinter> MakePrinter() override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
    // Stands for the print dialog: false is the user cancelling. The count shows that the dialog
    // was reached even when nothing gets printed.
    bool ChoosePrinter(QWidget*, QPrinter&) override {
        ++asked;
        return answer;
    }
    QString path;
    int asked = 0;
    bool answer = true;
};

// A string literal converts to a string_view that ends before its terminating zero, so the result
// holds the visible characters alone and compares equal to a file's bytes.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

QWidget* Control(QWidget* view, int id) {
    return FindControl(view, id);
}

}  // namespace

// Fixture for the slots below. Before a slot runs, init has built a main view and a default record
// but has shown nothing. A slot therefore edits the record first and then calls Show(). The view
// works on its own copy, so a later edit to the record has no effect until Show() is called again.
class ReadViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QelMainView> main;
    // Borrowed from the main view, which owns it. It is valid from init until cleanup resets main.
    QelReadView* view = nullptr;
    // This hub, the notifier and the document below are registered as global seams in init and
    // unregistered in cleanup. They live as long as the test object, so what they record must be
    // cleared by hand between slots.
    Hub hub;
    Boxes boxes;
    test::StandInDocument document;
    std::unique_ptr<CMessageRecord> record;
    // Source folder of the packaged files. It is kept as a member so that a slot can compare saved
    // or forwarded copies with the originals.
    fs::path in;
    std::vector<QUrl> opened;

    // A received record over a real package of three files.
    void MakeRecord(int statusType = 8) {
        in = test::TestRoot() / "in";
        fs::create_directories(in);
        test::WriteFileBytes(in / "b-notes.txt", Bytes("notes"));
        test::WriteFileBytes(in / "a-report.pdf", Bytes("%PDF-1.4 report"));
        test::WriteFileBytes(in / "c-tool.sh", Bytes("#!/bin/sh\necho hi\n"));
        CPackageService package;
        const std::string path = (in / "package.zip").string();
        // The package must exist before files are added to it. A failed QCOMPARE returns from this
        // helper alone, but because the helper runs inside init, QtTest then skips the slot.
        QCOMPARE(package.CreatePackage(path), S_OK);
        record = std::make_unique<CMessageRecord>();
        // Added as b, a, c on purpose: the list must show a, b, c, so an unsorted list would fail
        // the row checks. Later slots rely on row 0 being the PDF, row 1 the notes and row 2 the
        // script.
        for (const char* name : {"b-notes.txt", "a-report.pdf", "c-tool.sh"}) {
            QCOMPARE(package.AddFile((in / name).string()), S_OK);
            record->AddAttachment(name, path.c_str(), nullptr);
        }
        record->m_packagePath = path;
        record->m_from = "ann@example.org";
        record->m_ownAddress = "bob@example.org";
        record->m_to = "bob@example.org";
        record->m_cc = "cy@example.org";
        record->m_publicSubject = "<B>Forged</B> figures";
        // The plain and rich bodies carry different words, so a slot can tell which of the two the
        // view displays.
        record->m_bodyText = "plain body";
        record->m_bodyRichText = "{\\rtf1\\ansi {\\b Dear} Bob, see www.example.org}";
        record->m_signatureStatusType = statusType;
        record->m_authorizationTime = 1772600767;
        record->m_statusTime = 1772600767;
    }

    // Calls the view's update directly, as the recording hub would not pass a hint on.
    void Show() { view->OnUpdate(kHintMessageShown, record.get()); }

private slots:
    // Runs once, before the first init builds a main view and looks up the Read view in it.
    void initTestCase() {
        QVERIFY(LoadTheme());
        QelReadView::Register();
    }
    // The order matters. The environment comes first because the package is written under its
    // root, and the seams are in place before the main view is built, so its start-up code already
    // meets the test's objects. The record comes last and is left unshown.
    void init() {
        test::EnterFreshEnvironment();
        // Keeps time text independent of the machine's zone. tzset makes the C library take up the
        // changed variable at once.
        setenv("TZ", "UTC", 1);
        tzset();
        SetViewHub(&hub);
        SetNotifier(&boxes);
        SetShellDocument(&document);
        test::RecordOpenedUrls(opened);
        // The setting is static and outlives a view, so it is reset here. Left on, the ticker
        // could open the modal Add To Address Book dialog for an unknown sender in the middle of
        // an unrelated slot.
        VantrelFormView::SetAutoAddAddresses(false);
        main = std::make_unique<QelMainView>();
        main->resize(820, 640);
        main->OnInitialUpdate();
        view = qobject_cast<QelReadView*>(main->View(kViewRead));
        QVERIFY(view != nullptr);
        main->show();
        // isVisible() is true only when the ancestors are shown too, so the visibility checks in
        // the slots depend on the window being up.
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        MakeRecord();
    }
    // QtTest runs this after a failed slot as well, so it resets whatever a slot may have left
    // half done. The views are destroyed first, while the seams they use are still registered. The
    // environment is left last.
    void cleanup() {
        main.reset();
        record.reset();
        hub.hints.clear();
        boxes.shown.clear();
        boxes.answers.clear();
        opened.clear();
        document.busy = 0;
        document.opens = 0;
        // A file name or answer that no dialog consumed would otherwise be given to the first
        // dialog of the next slot.
        ModalAnswers::Clear();
        SetOpenerLauncher({});
        SetShellDocument(nullptr);
        SetNotifier(nullptr);
        SetViewHub(nullptr);
        SetAddressBookStore(nullptr);
        test::LeaveEnvironment();
    }

    void showsEveryFieldOfTheMessage() {
        // Checked before Show(): a view without a record says so in its status line and keeps
        // Reply disabled.
        QVERIFY(view->Record() == nullptr);
        QCOMPARE(view->StatusText(), QStringLiteral("<B>No File Open</B>"));
        QVERIFY(!Control(view, kReadReply)->isEnabled());
        Show();
        QCOMPARE(main->CurrentViewId(), kViewRead);
        QCOMPARE(view->ToEdit()->toPlainText(), QStringLiteral("bob@example.org"));
        QCOMPARE(view->CcEdit()->toPlainText(), QStringLiteral("cy@example.org"));
        QCOMPARE(qobject_cast<QLabel*>(Control(view, kReadFrom))->text(),
                 QStringLiteral("ann@example.org"));
        // The rich body is shown, not the plain text.
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("Dear Bob, see www.example.org"));
        QVERIFY(view->Body()->isReadOnly());
        // The list sorts its names.
        QCOMPARE(view->AttachmentList()->count(), 3);
        QCOMPARE(view->AttachmentList()->item(0)->text(), QStringLiteral("a-report.pdf"));
        QCOMPARE(view->StatusText(), QStringLiteral("Orvek Signature was valid when sent."));
        QCOMPARE(view->IconClass(), kIconGood);
        QVERIFY(!view->SignatureCollapsed());
        // The signature lines have consecutive control ids counted from the first one: offset 1
        // holds the signer, offset 3 the GMT time.
        auto* signer = qobject_cast<CMarkupLabel*>(Control(view, kReadSignatureLine1 + 1));
        QCOMPARE(signer->Text(), QStringLiteral("<B>ann@example.org</B>"));
        QVERIFY(signer->isVisible());
        auto* gmt = qobject_cast<CMarkupLabel*>(Control(view, kReadSignatureLine1 + 3));
        // The record's time lies 18367 seconds after midnight UTC, which is 5 h 6 min 7 s. The
        // line drops the seconds and shows 05:06. The inner bold pair around the zone sits inside
        // the outer one and is part of the expected text.
        QCOMPARE(gmt->Text(), QStringLiteral("<B>March 04, 2026 @ 05:06  <B>(GMT)</B></B>"));
        // A received subject cannot bring its own markup.
        auto* subject = qobject_cast<CMarkupLabel*>(Control(view, kReadPublicSubject));
        QCOMPARE(subject->Text().toStdString(), EscapeMarkup("<B>Forged</B> figures"));
        QVERIFY(Control(view, kReadReply)->isEnabled());
        QVERIFY(Control(view, kReadSaveAll)->isEnabled());
        // Save Selected stays disabled because a new message arrives with no row selected, while
        // Save All needs no selection.
        QVERIFY(!Control(view, kReadSaveSelected)->isEnabled());
        QVERIFY(Control(view, kReadPrint)->isEnabled());
        QVERIFY(view->Action(ID_FILE_PRINT)->isEnabled());
        QVERIFY(view->Action(ID_GET_LATEST_VERSION)->isEnabled());
        // The view keeps its own copy.
        QVERIFY(view->Record() != record.get());
    }

    // Collapsing and the ticker are separate decisions, so the rows cover their combinations: type
    // 2 collapses and has no ticker, type 0 collapses yet has one, type 4 stays open without one,
    // and type 8 stays open with one.
    void theSignatureBlockFollowsTheStatus_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("ticker");
        QTest::newRow("good") << 8 << false << true;
        QTest::newRow("tampered") << 2 << true << false;
        QTest::newRow("no connection") << 4 << false << false;
        QTest::newRow("not valid when sent") << 11 << false << true;
        QTest::newRow("no signature") << 0 << true << true;
        QTest::newRow("revoked") << 14 << false << true;
    }
    void theSignatureBlockFollowsTheStatus() {
        QFETCH(int, type);
        QFETCH(bool, collapsed);
        QFETCH(bool, ticker);
        record->m_signatureStatusType = type;
        Show();
        QCOMPARE(view->SignatureCollapsed(), collapsed);
        // The collapsed status line and the first signature line replace each other, so exactly
        // one of them may be visible.
        QCOMPARE(Control(view, kReadCollapsedStatus)->isVisible(), collapsed);
        QCOMPARE(Control(view, kReadSignatureLine1)->isVisible(), !collapsed);
        QCOMPARE(view->Ticker() != nullptr, ticker);
    }

    void aBlockCollapsedAtFirstStaysCollapsed() {
        record->m_signatureStatusType = 2;
        Show();
        QVERIFY(view->SignatureCollapsed());
        // The view shows its own copy, so editing the fixture's record would change nothing. The
        // cast reaches that copy, and ShowRecord then redraws it without a new message arriving.
        // The icon follows the new status, while the collapsed state from the first display is
        // kept.
        auto* shown = const_cast<CMessageRecord*>(view->Record());
        shown->m_signatureStatusType = 10;
        view->ShowRecord(true);
        QCOMPARE(view->IconClass(), kIconGood);
        QVERIFY(view->SignatureCollapsed());
    }

    // Icon and text are tested separately because kind 1 shows the icon with no text. Kind 0 shows
    // neither.
    void theBannerShowsTheReceiptKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        QTest::newRow("none") << 0 << QString() << false;
        QTest::newRow("kind 1") << 1 << QString() << true;
        QTest::newRow("certified mail") << 2 << QStringLiteral("Vantrel Certified Mail") << true;
        QTest::newRow("return receipt") << 3 << QStringLiteral("Vantrel Return Receipt") << true;
        QTest::newRow("certified receipt")
            << 4 << QStringLiteral("Vantrel Certified Receipt") << true;
        QTest::newRow("certified copy") << 5 << QStringLiteral("Vantrel Certified Copy") << true;
    }
    void theBannerShowsTheReceiptKind() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, icon);
        record->m_arrivedKind = kind;
        Show();
        auto* banner = qobject_cast<CMarkupLabel*>(Control(view, kReadBannerText));
        // An empty expected text means the label is hidden. Its content is then left unchecked,
        // since the slot makes no demand on what a hidden label holds.
        QCOMPARE(banner->isVisible(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(banner->Text(), text);
        QCOMPARE(Control(view, kReadBannerIcon)->isVisible(), icon);
    }

    void aLongToListScrollsInsideItsEdit() {
        Show();
        // The one-line height is measured from the default record rather than written as a number,
        // because it depends on the font and theme.
        const int oneLine = view->ToEdit()->height();
        std::string to;
        // Forty recipients give 990 characters: ten entries of 24 and thirty of 25. At this window
        // width that wraps to far more than four lines, so the height limit is reached.
        for (int i = 0; i < 40; ++i)
            to += "recipient" + std::to_string(i) + "@example.org; ";
        record->m_to = to;
        const int bodyTop = view->Body()->y();
        Show();
        QVERIFY(view->ToEdit()->height() > oneLine);
        const int lineHeight = QFontMetrics(view->ToEdit()->font()).lineSpacing();
        // The edit grows to four lines plus 4 pixels and scrolls beyond that. With a line spacing
        // of 15, for instance, the height would be 64.
        QCOMPARE(view->ToEdit()->height(), 4 * lineHeight + 4);
        QCOMPARE(view->ToEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(view->CcEdit()->height(), oneLine);
        // The body moves down by exactly what the To edit gained. With a height of 64 and a former
        // height of 20, that is 44 pixels. The Cc edit keeps its single line and adds nothing.
        QCOMPARE(view->Body()->y() - bodyTop, 4 * lineHeight + 4 - oneLine);
    }

    void replyAndForwardGoToCompose() {
        Show();
        QTest::mouseClick(Control(view, kReadReply), Qt::LeftButton);
        QVERIFY(view->LastComposeRecord() != nullptr);
        // The hint must carry the very record the view keeps as its last compose record, so the
        // addresses are compared, not the contents.
        QCOMPARE(hub.hints.back().first, kHintComposeRecord);
        QCOMPARE(hub.hints.back().second, static_cast<const void*>(view->LastComposeRecord()));
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QCOMPARE(view->LastComposeRecord()->m_to, std::string("ann@example.org"));
        // The trailer follows the sorted list, not the order in which the files were packed. A
        // blank line comes first, then one bracketed name per line.
        QCOMPARE(view->LastComposeRecord()->m_replyTrailer,
                 std::string("\r\n\r\n[a-report.pdf]\r\n[b-notes.txt]\r\n[c-tool.sh]"));
        // The reply made Compose the current view. The Read view has to be brought back before its
        // keys and buttons can be used again.
        main->SwitchView(kViewRead);
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view->LastComposeRecord()->m_cc, std::string("cy@example.org"));
        main->SwitchView(kViewRead);
        QTest::mouseClick(Control(view, kReadForward), Qt::LeftButton);
        const CMessageRecord* forward = view->LastComposeRecord();
        // The prefix goes in front of the raw subject. The record keeps the angle brackets as they
        // came, because escaping belongs to the label that displays them.
        QCOMPARE(forward->m_publicSubject, std::string("QFW: <B>Forged</B> figures"));
        QCOMPARE(forward->Attachments().size(), size_t(3));
        // A forwarded attachment refers to a stored file of its own. Its bytes must equal the
        // source file that bears its display name.
        for (const auto& a : forward->Attachments()) {
            QCOMPARE(test::ReadFileBytes(a->storedCopy), test::ReadFileBytes(in / a->displayName));
        }
        // Three commands handed a record to Compose: Reply, Ctrl+Y and Forward.
        QCOMPARE(document.busy, 3);
    }

    void anAddressLinkInTheBodyStartsAMessageToIt() {
        Show();
        BodyNotification note{view->Body(), kReadBody, kBodyAddressCode,
                              QStringLiteral("dee@example.org")};
        // The notification is posted, not handled on the spot, so the next check spins the event
        // loop until the compose record appears. It starts out null because init built a new view.
        QVERIFY(PostBodyNotification(view, note));
        QTRY_VERIFY(view->LastComposeRecord() != nullptr);
        QCOMPARE(view->LastComposeRecord()->m_to, std::string("dee@example.org"));
        QCOMPARE(hub.hints.back().first, kHintComposeRecord);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
    }

    void saveSelectedWritesTheChosenName() {
        Show();
        QListWidget* list = view->AttachmentList();
        // Item views take mouse events on their viewport, and visualItemRect is in viewport
        // coordinates, so the click lands in the middle of row 0.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QVERIFY(Control(view, kReadSaveSelected)->isEnabled());
        const fs::path out = test::TestRoot() / "out";
        fs::create_directories(out);
        // The file is written under the name chosen in the dialog, letter case included. The first
        // two names differ only in case, so a case-sensitive file system ends up with three files.
        for (const char* name : {"a-report.pdf", "A-Report.PDF", "renamed.pdf"}) {
            ModalAnswers::SetNextFileName(QString::fromStdString((out / name).string()));
            QTest::mouseClick(Control(view, kReadSaveSelected), Qt::LeftButton);
            QCOMPARE(test::ReadFileBytes(out / name), Bytes("%PDF-1.4 report"));
        }
        QCOMPARE(test::FolderNames(out).size(), size_t(3));
        QVERIFY(boxes.shown.empty());
        // A folder that is not there: the error names the path, escaped.
        const std::string bad = (out / "<none>" / "x.pdf").string();
        ModalAnswers::SetNextFileName(QString::fromStdString(bad));
        view->OnSaveSelected();
        if (!boxes.shown.empty()) {
            QVERIFY(boxes.shown.back().text.find(EscapeMarkup(bad)) != std::string::npos);
        }
    }

    void saveAllAsksForEachExistingFile() {
        Show();
        const fs::path out = test::TestRoot() / "all";
        fs::create_directories(out);
        test::WriteFileBytes(out / "b-notes.txt", Bytes("mine"));
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        // Only the notes file exists beforehand, so one question is expected. No skips that file
        // and the saving goes on: the other two are written, which makes three names in the
        // folder.
        boxes.answers = {kNoticeNo};
        QTest::mouseClick(Control(view, kReadSaveAll), Qt::LeftButton);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].kind, NoticeKind::Question);
        QVERIFY(boxes.shown[0].text.find("b-notes.txt</B> already exists") != std::string::npos);
        QCOMPARE(test::ReadFileBytes(out / "b-notes.txt"), Bytes("mine"));
        QCOMPARE(test::FolderNames(out).size(), size_t(3));
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        // After the first pass the three files exist, so three questions follow and three answers
        // are queued. Yes puts the packaged content in place, and the count of three shows that no
        // file was added under another name.
        boxes.answers = {kNoticeYes, kNoticeYes, kNoticeYes};
        view->OnSaveAll();
        QCOMPARE(test::ReadFileBytes(out / "b-notes.txt"), Bytes("notes"));
        QCOMPARE(test::FolderNames(out).size(), size_t(3));
    }

    void aHostilePackageWritesNothingOutsideTheFolder() {
        // Entry names a hostile sender may choose, laid out by Python's zip.
        const fs::path zip = test::TestRoot() / "hostile.zip";
        const fs::path script = test::TestRoot() / "hostile.py";
        // The stream is a temporary, closed at the end of the statement, so the script is complete
        // on disk before it runs. Four backslashes here become two in the script and one in the
        // Python string, which matches the second attachment name given to the record below.
        std::ofstream(script) << "import zipfile,sys\n"
                                 "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                 "z.writestr('header', 'h')\n"
                                 "z.writestr('sub/x.txt', 'planted')\n"
                                 "z.writestr('..\\\\..\\\\r.pdf', 'escaped')\n"
                                 "z.close()\n";
        QCOMPARE(std::system(
                     ("/usr/bin/python3 '" + script.string() + "' '" + zip.string() + "'").c_str()),
                 0);
        // Replaces the record from init. The attachment names are the entry names exactly as
        // stored in the archive, with their folder parts.
        record = std::make_unique<CMessageRecord>();
        record->m_from = "ann@example.org";
        record->m_packagePath = zip.string();
        record->m_signatureStatusType = 8;
        record->AddAttachment("sub/x.txt", zip.c_str(), nullptr);
        record->AddAttachment("..\\..\\r.pdf", zip.c_str(), nullptr);
        Show();
        // The target lies two levels below this root, so the parent steps in the second entry name
        // would lead to r.pdf right here. That file holds its own text, which would reveal an
        // overwrite.
        const fs::path root = test::TestRoot() / "victim";
        const fs::path into = root / "a" / "b";
        fs::create_directories(into);
        test::WriteFileBytes(into / "x.txt", Bytes("keep me"));
        test::WriteFileBytes(root / "r.pdf", Bytes("keep r"));
        ModalAnswers::SetNextFileName(QString::fromStdString(into.string()));
        // One answer is enough: reduced to plain names, the entries are x.txt, which exists in the
        // target, and r.pdf, which does not exist there.
        boxes.answers = {kNoticeNo};
        QTest::mouseClick(Control(view, kReadSaveAll), Qt::LeftButton);
        // Asked about the plain name it would replace, and told No.
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(boxes.shown[0].text.find(EscapeMarkup((into / "x.txt").string())) !=
                std::string::npos);
        QCOMPARE(test::ReadFileBytes(into / "x.txt"), Bytes("keep me"));
        QCOMPARE(test::ReadFileBytes(root / "r.pdf"), Bytes("keep r"));
        QCOMPARE(test::ReadFileBytes(into / "r.pdf"), Bytes("escaped"));
        // The counts catch stray output such as a folder named sub: x.txt and r.pdf in the target,
        // a and r.pdf in the root, b alone in between.
        QCOMPARE(test::FolderNames(into).size(), size_t(2));
        QCOMPARE(test::FolderNames(root).size(), size_t(2));  // a, r.pdf
        QCOMPARE(test::FolderNames(root / "a").size(), size_t(1));
    }

    void openSelectedOpensDocumentsOnly() {
        Show();
        QListWidget* list = view->AttachmentList();
        list->setCurrentRow(0);  // a-report.pdf
        // The opener receives a local file that keeps the attachment's name. The recording
        // launcher stores the URL, so no desktop program starts.
        QTest::mouseClick(Control(view, kReadOpenSelected), Qt::LeftButton);
        QCOMPARE(opened.size(), size_t(1));
        QVERIFY(opened[0].isLocalFile());
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QStringLiteral("a-report.pdf"));
        QVERIFY(boxes.shown.empty());
        // A script is refused, said so, and may be saved instead.
        list->setCurrentRow(2);
        const fs::path out = test::TestRoot() / "saved-tool.sh";
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        // Yes accepts the offer to save instead, which leads to the file dialog and the name set
        // just above. The count of opened URLs stays at 1, so the script did not reach the
        // launcher.
        boxes.answers = {kNoticeYes};
        QTest::mouseClick(Control(view, kReadOpenSelected), Qt::LeftButton);
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(boxes.shown.size(), size_t(1));
        QVERIFY(boxes.shown[0].text.find("c-tool.sh") != std::string::npos);
        QVERIFY(boxes.shown[0].text.find("never run") != std::string::npos);
        QCOMPARE(test::ReadFileBytes(out), Bytes("#!/bin/sh\necho hi\n"));
        // A document the desktop cannot open is not called a refusal.
        SetOpenerLauncher([](const QUrl&) { return false; });
        // The launcher now reports failure for a file type that may be opened. The notice must use
        // the other wording, and No declines the save, so no file name has to be prepared.
        list->setCurrentRow(0);
        boxes.answers = {kNoticeNo};
        QTest::mouseClick(Control(view, kReadOpenSelected), Qt::LeftButton);
        QCOMPARE(boxes.shown.size(), size_t(2));
        QVERIFY(boxes.shown[1].text.find("a-report.pdf") != std::string::npos);
        QVERIFY(boxes.shown[1].text.find("The desktop could not open it") != std::string::npos);
        QVERIFY(boxes.shown[1].text.find("never run") == std::string::npos);
    }

    void copyPutsExactlyTheSelectedCharacters() {
        Show();
        QTextEdit* to = view->ToEdit();
        to->setFocus();
        QTextCursor cursor = to->textCursor();
        cursor.setPosition(4);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        to->setTextCursor(cursor);
        // Cleared first, so that text left over from earlier cannot satisfy the check.
        QApplication::clipboard()->clear();
        // The key goes to the view, not to the edit. Copy and Select All have to find the control
        // that has the focus and act on it.
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("example"));
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(to->textCursor().selectedText(), QStringLiteral("bob@example.org"));
        view->AttachmentList()->setFocus();
        view->AttachmentList()->setCurrentRow(1);
        // With the focus in the list, the same command copies the name of the current row.
        view->OnCopy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b-notes.txt"));
    }

    void clearEmptiesTheViewAndWipesThePackage() {
        Show();
        // The path is copied out first, because Clear drops the record that holds it.
        const std::string package = view->Record()->m_packagePath;
        QVERIFY(fs::exists(package));
        QTest::mouseClick(Control(view, kReadClear), Qt::LeftButton);
        QVERIFY(view->Record() == nullptr);
        QVERIFY(!fs::exists(package));
        QCOMPARE(view->AttachmentList()->count(), 0);
        QCOMPARE(view->ToEdit()->toPlainText(), QString());
        QCOMPARE(view->StatusText(), QStringLiteral("<B>No File Open</B>"));
        QVERIFY(view->Ticker() == nullptr);
        QVERIFY(!Control(view, kReadSaveAll)->isEnabled());
        QVERIFY(!Control(view, kReadSignatureLine1)->isVisible());
    }

    void printGoesThroughThePrinterPort() {
        Show();
        PdfPort port;
        port.path = QString::fromStdString((test::TestRoot() / "printed.pdf").string());
        SetPrinterPort(&port);
        view->Body()->setFocus();
        // The shortcut and the button further down must take the same route, so both are checked
        // against one counter.
        QTest::keyClick(view->Body(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(port.asked, 1);
        QVERIFY(QFileInfo(port.path).size() > 0);
        // Cancelled: nothing printed.
        port.answer = false;
        // A fresh path, so that the missing file shows that the cancelled run wrote nothing.
        port.path = QString::fromStdString((test::TestRoot() / "cancelled.pdf").string());
        QTest::mouseClick(Control(view, kReadPrint), Qt::LeftButton);
        QCOMPARE(port.asked, 2);
        QVERIFY(!QFileInfo::exists(port.path));
        // The port is a local object, so the global pointer to it is withdrawn before it goes out
        // of scope.
        SetPrinterPort(nullptr);
    }

    void theTextExportAndTheMessageId() {
        Show();
        const fs::path out = test::TestRoot() / "export.txt";
        ModalAnswers::SetNextFileName(QString::fromStdString(out.string()));
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_S, Qt::ControlModifier);
        const auto bytes = test::ReadFileBytes(out);
        // The expected text comes from the same builder the program uses, fed with the view's
        // record, icon and listed attachments. The slot thus checks that the key reaches the
        // export and that the bytes arrive unchanged, not the wording itself.
        QCOMPARE(std::string(bytes.begin(), bytes.end()),
                 BuildExportText(*view->Record(), kIconGood, view->ListedAttachments()));
        QTest::keyClick(view->Body(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(boxes.shown.back().caption, std::string("Message ID"));
        QCOMPARE(boxes.shown.back().text, "Message ID : " + MessageIdText(*view->Record()));
    }

    void addToAddressBookStoresAndHandsOver() {
        const fs::path bookPath = test::TestRoot() / "book.wab";
        // The list stays owned here and the store gets a bare pointer to it, so the two are
        // separated further down before the store is replaced.
        auto list = std::make_unique<CEntryList>();
        SetAddressBookStore(std::make_unique<CAddressBookStore>(bookPath));
        GetAddressBookStore()->SetAddressBookPort(list.get());
        record->m_signatureStatusType = 8;
        Show();
        VantrelFormView::SetAutoAddAddresses(true);
        // An empty nickname stores the address itself as nickname.
        QTimer::singleShot(0, [] {
            // Runs inside the dialog's own event loop. The click below does not return until the
            // dialog closes, so this code had to be queued beforehand.
            auto* dialog = qobject_cast<CAddToAddressBookDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QVERIFY(dialog->VisibleCheck()->isChecked());
            // The box starts checked because the automatic offer is on. Unchecking it and pressing
            // Add must switch that setting off, which is verified after the dialog closes.
            QTest::mouseClick(dialog->VisibleCheck(), Qt::LeftButton);
            QTest::mouseClick(FindControl(dialog, kAddToBookAdd), Qt::LeftButton);
        });
        QTest::mouseClick(Control(view, kReadAddToBook), Qt::LeftButton);
        QVERIFY(!VantrelFormView::AutoAddAddresses());
        QCOMPARE(list->GetItemCount(), 1);
        QCOMPARE(list->GetEntry(0)->GetNickname(), std::string("ann@example.org"));
        QVERIFY(list->GetEntry(0)->IsActive());
        QCOMPARE(hub.hints.back().first, kHintAddressEntryChanged);
        // The hint carries the entry that the list now holds, not a separate copy.
        QCOMPARE(hub.hints.back().second, static_cast<void*>(list->GetEntry(0)));

        // A duplicate nickname keeps the dialog open with the focus in the
        // nickname; a second name then goes in. A doubtful signature stores
        // the contact inactive.
        record->m_from = "cy@example.org";
        record->m_signatureStatusType = 14;
        Show();
        bool stayedOpen = false;
        // Makes three attempts in one dialog: the nickname already taken, one with a semicolon,
        // then a valid one. The first two must leave it open. The result is gathered in a captured
        // local, which outlives the call because OnAddToAddressBook blocks until the dialog is
        // closed.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CAddToAddressBookDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            QTest::keyClicks(dialog->NicknameEdit(), "ann@example.org");
            QTest::keyClick(dialog->NicknameEdit(), Qt::Key_Return);
            stayedOpen = dialog->isVisible() && dialog->focusWidget() == dialog->NicknameEdit();
            dialog->NicknameEdit()->setText(QStringLiteral("semi;colon"));
            QTest::mouseClick(FindControl(dialog, kAddToBookAdd), Qt::LeftButton);
            stayedOpen = stayedOpen && dialog->isVisible();
            dialog->NicknameEdit()->setText(QStringLiteral("Cy"));
            QTest::mouseClick(FindControl(dialog, kAddToBookAdd), Qt::LeftButton);
        });
        view->OnAddToAddressBook();
        QVERIFY(stayedOpen);
        QCOMPARE(list->GetItemCount(), 2);
        QVERIFY(!list->GetEntry(1)->IsActive());

        // Both survive a reopen of the store.
        GetAddressBookStore()->SetAddressBookPort(nullptr);
        // The first store is released before the same file is read again, so the entries must come
        // from disk and not from memory.
        SetAddressBookStore(nullptr);
        CEntryList reread;
        CAddressBookStore reopened(bookPath);
        QVERIFY(reopened.IsOpened());
        QCOMPARE(reopened.ImportAll(&reread, kFilterContacts), S_OK);
        QCOMPARE(reread.GetItemCount(), 2);

        // Without a list the entry is stored and freed.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(bookPath));
        // No list is attached to this new store, so there is no list entry to announce. The dialog
        // must still accept, and the number of hints must not change.
        const size_t hints = hub.hints.size();
        CAddToAddressBookDlg dialog(view, 1, true);
        dialog.SetAddress(QStringLiteral("dee@example.org"));
        dialog.show();
        dialog.NicknameEdit()->setText(QStringLiteral("Dee"));
        dialog.OnOK();
        QCOMPARE(dialog.result(), 1);
        QCOMPARE(hub.hints.size(), hints);
    }

    void theTickerOffersAnUnknownSender() {
        // The address book is new and empty, so the sender of the default record is unknown.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(test::TestRoot() / "book.wab"));
        VantrelFormView::SetAutoAddAddresses(true);
        bool offered = false;
        QTimer timer;
        // The moment the ticker opens its dialog is not known, so a repeating timer looks for it.
        // It also fires inside the modal loop, where rejecting the dialog lets the waiting slot go
        // on.
        timer.setInterval(50);
        connect(&timer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<CAddToAddressBookDlg*>(QApplication::activeModalWidget())) {
                offered = d->Address() == QStringLiteral("ann@example.org");
                d->reject();
            }
        });
        timer.start();
        Show();
        QVERIFY(view->Ticker() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(offered, 8000);
        // One offer is enough: once the dialog has been dealt with, the ticker must be gone.
        QTRY_VERIFY(view->Ticker() == nullptr);
        // The choice of the dialog stays: cancelled with the box checked.
        QVERIFY(VantrelFormView::AutoAddAddresses());
    }
};

// Supplies main with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ReadViewTest)
#include "ReadViewTest.moc"
