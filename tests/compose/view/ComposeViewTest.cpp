// The Compose view driven as a writer drives it: typing the recipients, the
// subject and the body, the buttons and commands that follow, a reply, a
// forward and a draft handed over by the document, Clear with each answer
// to the save question, pastes at the body's limit, Save as Draft and back,
// dropped files, the address from the body, Send through the wizard, and
// printing.
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "addressbook/dialogs/LookupAddressDlg.h"
#include "app/document/QelEmailDoc.h"
#include "app/drafts/DraftRows.h"
#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/read/AddToAddressBookDlg.h"
#include "app/read/print/PrinterPort.h"
#include "app/read/rules/ReadCommands.h"
#include "app/seams/Notifier.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainFrame.h"
#include "app/shell/QelMainView.h"
#include "app/shell/dialogs/SmtpServerSetupDlg.h"
#include "compose/view/ComposeAttachList.h"
#include "compose/view/ComposeBody.h"
#include "compose/view/EmailIdPicture.h"
#include "compose/view/QelComposeView.h"
#include "compose/view/RecipientEdit.h"
#include "foundation/BitmapIds.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/WindowMessages.h"
#include "security/keystore/AddressFiles.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/app/shell/MainViewHub.h"
#include "tests/app/shell/StandInDocument.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WidgetTestSupport.h"
#include "tools/qelsignature/SignatureManager.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

class DraftWizard : public SaveDraftWizardPort {
public:
    int RunSaveDraftWizard(NoticeOwner, const std::string& sender, bool* saveAsNew) override {
        ++runs;
        this->sender = sender;
        *saveAsNew = false;
        return answer;
    }
    int answer = kSaveDraftPlain;
    int runs = 0;
    std::string sender;
};

class PdfPort : public PrinterPort {
public:
    std::unique_ptr<QPrinter> MakePrinter() override {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
    bool ChoosePrinter(QWidget*, QPrinter&) override { return true; }
    QString path;
};

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

QWidget* Control(QWidget* view, int id) {
    return FindControl(view, id);
}

void Click(QWidget* view, int id) {
    QWidget* w = Control(view, id);
    QVERIFY(w != nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
}

// Sets the modification time of `path` `seconds` into the past.
void Age(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

}  // namespace

class ComposeViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QelMainView> main;
    QelComposeView* view = nullptr;
    std::unique_ptr<QelEmailDoc> doc;
    test::MainViewHub hub;
    test::StandInDocument shell;
    test::ScriptedNotifier boxes;
    DraftWizard wizard;
    fs::path files;

    QelEmailDoc& Doc() { return *doc; }

    void Type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClicks(w, text);
    }

    // A draft-like attachment: a stored copy the program made in its
    // temporary folder, of a source file of the user's.
    std::pair<std::string, std::string> StoredAttachment(const std::string& name,
                                                         std::string_view bytes) {
        const fs::path source = test::MakeFile(files / name, Bytes(bytes));
        std::string folder;
        [&] { QCOMPARE(CreateTempFolder(folder), S_OK); }();
        const fs::path copy = fs::path(folder) / name;
        test::WriteFileBytes(copy, Bytes(bytes));
        [&] { QCOMPARE(RegisterTempFile(copy.string()), S_OK); }();
        return {copy.string(), source.string()};
    }

    void Load(const CMessageRecord& record) {
        view->OnUpdate(kHintComposeLoad, const_cast<CMessageRecord*>(&record));
    }

    // Bob's reply to Ann's "Figures": Bob is an identity with the e-mail ID
    // text "Bob Jones\r\nExample Ltd.", so the picture goes in front of
    // the quote. Null when the identity could not be made.
    std::unique_ptr<CMessageRecord> ReplyWithEmailId() {
        CNoKeyPublisher publisher;
        std::string path;
        const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        const bool made = CreateIdentity("bob@example.org", "correct horse battery", now - 60,
                                         86400u * 365, publisher, path) == S_OK &&
                          WriteEmailIdFile("bob@example.org", "Bob Jones\r\nExample Ltd.") == S_OK;
        hub.UpdateAllViews(kHintComposeIdentities, nullptr);
        CMessageRecord shown;
        shown.m_from = "ann@example.org";
        shown.m_ownAddress = "bob@example.org";
        shown.m_to = "bob@example.org";
        shown.m_publicSubject = "Figures";
        shown.m_bodyText = "Quoted.";
        auto reply = CreateReply(shown, ReplyKind::Reply, {}, true, {});
        if (!made)
            reply.reset();
        return reply;
    }

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        QelComposeView::Register();
    }
    void init() {
        test::EnterFreshEnvironment();
        setenv("TZ", "UTC", 1);
        tzset();
        files = test::TestRoot() / "files";
        fs::create_directories(files);
        doc = std::make_unique<QelEmailDoc>();
        doc->SetViewHub(&hub);
        doc->SetSaveDraftWizardPort(&wizard);
        doc->OpenPendingMessage();  // start-up is over
        SetEmailDocument(doc.get());
        shell.email = doc.get();
        SetShellDocument(&shell);
        SetViewHub(&hub);
        VantrelFormView::SetAutoAddAddresses(false);
        main = std::make_unique<QelMainView>();
        main->resize(820, 640);
        main->OnInitialUpdate();
        hub.main = main.get();
        view = qobject_cast<QelComposeView*>(main->View(kViewCompose));
        QVERIFY(view != nullptr);
        main->SwitchView(kViewCompose);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup() {
        QelComposeView::SetSendWizard({});
        main.reset();
        hub.main = nullptr;
        hub.hints.clear();
        SetEmailDocument(nullptr);
        SetShellDocument(nullptr);
        shell = test::StandInDocument();
        SetViewHub(nullptr);
        doc.reset();
        boxes.Clear();
        wizard = DraftWizard();
        ModalAnswers::Clear();
        SetPrinterPort(nullptr);
        SetAddressBookStore(nullptr);
        test::LeaveEnvironment();
    }

    // Send needs a To; Cc alone is not enough; the subject stops at 80.
    void typingFillsTheFieldsAndTheButtonsFollow() {
        QWidget* send = Control(view, kComposeSend);
        QVERIFY(!send->isEnabled());
        QVERIFY(Control(view, kComposeDraft)->isEnabled());
        QVERIFY(Control(view, kComposeClear)->isEnabled());
        QVERIFY(Control(view, kComposePrint)->isEnabled());
        QVERIFY(!Control(view, kComposeRemove)->isEnabled());
        Type(view->CcEdit(), QStringLiteral("cy@example.org"));
        QVERIFY(!send->isEnabled());
        QVERIFY(Doc().IsModified());
        Type(view->ToEdit(), QStringLiteral("bob@example.org"));
        QVERIFY(send->isEnabled());
        QVERIFY(view->Action(ID_COMPOSE_SEND)->isEnabled());
        Type(view->SubjectEdit(), QString(100, QLatin1Char('s')));
        QCOMPARE(view->SubjectEdit()->text().size(), 80);
        Type(view->Body(), QStringLiteral("Dear Bob, see www.example.org"));
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        const CMessageRecord& r = Doc().CurrentRecord();
        QCOMPARE(r.m_to, std::string("bob@example.org"));
        QCOMPARE(r.m_cc, std::string("cy@example.org"));
        QCOMPARE(r.m_publicSubject, std::string(80, 's'));
        QCOMPARE(r.m_bodyText, std::string("Dear Bob, see www.example.org"));
        QVERIFY(r.m_bodyRichText.find("Dear Bob") != std::string::npos);
        // Emptying To takes Send away again.
        view->ToEdit()->setFocus();
        view->ToEdit()->selectAll();
        QTest::keyClick(view->ToEdit(), Qt::Key_Delete);
        QVERIFY(!send->isEnabled());
    }

    // A list longer than its field wraps: To grows to show every line and
    // the rows under it move down by as much, while the body keeps its
    // bottom; a wider window takes lines away, emptying To gives the room
    // back.
    void recipientFieldsGrowWithTheirLines() {
        CRecipientEdit* to = view->ToEdit();
        const int oneLine = to->height();
        const int ccTop = view->CcEdit()->y();
        const int subjectTop = view->SubjectEdit()->y();
        const int bodyTop = view->Body()->y();
        const int bodyBottom = view->Body()->geometry().bottom();
        QString list;
        for (int i = 0; i < 8; ++i)
            list += QStringLiteral("recipient%1@example.org; ").arg(i);
        Type(to, list);
        const int lineSpacing = QFontMetrics(to->font()).lineSpacing();
        QVERIFY(to->height() > oneLine);
        QVERIFY2(to->height() >= 2 * lineSpacing, "two lines or more");
        QCOMPARE(to->verticalScrollBar()->maximum(), 0);  // every line in sight
        const int grown = to->height() - oneLine;
        QCOMPARE(view->CcEdit()->y(), ccTop + grown);
        QCOMPARE(view->CcEdit()->height(), oneLine);
        QCOMPARE(view->SubjectEdit()->y(), subjectTop + grown);
        QCOMPARE(view->Body()->y(), bodyTop + grown);
        QCOMPARE(view->Body()->geometry().bottom(), bodyBottom);
        const int tall = to->height();
        main->resize(1400, 640);
        QTRY_VERIFY(to->height() < tall);
        QCOMPARE(to->verticalScrollBar()->maximum(), 0);
        QCOMPARE(view->CcEdit()->y(), to->geometry().bottom() + 5);
        main->resize(820, 640);
        QTRY_COMPARE(to->height(), tall);
        to->selectAll();
        QTest::keyClick(to, Qt::Key_Delete);
        QCOMPARE(to->height(), oneLine);
        QCOMPARE(view->Body()->y(), bodyTop);
    }

    // A list of hundreds wraps onto more lines than the form holds: To
    // takes what the body can spare and scrolls, Cc keeps its line and the
    // body keeps room to write in.
    void aVeryLongListScrollsInsideTo() {
        const int bodyBottom = view->Body()->geometry().bottom();
        CMessageRecord record;
        for (int i = 0; i < 300; ++i)
            record.m_to += "recipient" + std::to_string(i) + "@example.org; ";
        record.m_cc = "cy@example.org";
        Load(record);
        CRecipientEdit* to = view->ToEdit();
        QCOMPARE(to->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(to->verticalScrollBar()->maximum() > 0);
        QCOMPARE(view->CcEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(view->Body()->height() >= 80);
        QCOMPARE(view->Body()->geometry().bottom(), bodyBottom);
        QCOMPARE(view->CcEdit()->y(), to->geometry().bottom() + 5);
        // The fields hold the whole list all the same.
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        QCOMPARE(Doc().CurrentRecord().m_to, record.m_to);
    }

    // An undo reaches only what the user did to this message: after another
    // message was loaded into the form no deleted word of the earlier one
    // comes back, and after the picture was toggled on again an undo of
    // its deletion cannot make it two.
    void undoStaysWithinTheMessage() {
        Type(view->Body(), QStringLiteral("private words"));
        QTest::keyClick(view->Body(), Qt::Key_Backspace);
        QVERIFY(view->Body()->CanUndo());
        Doc().SetModifiedFlag(false);  // sent, say
        CMessageRecord next;
        next.m_to = "cy@example.org";
        next.m_bodyText = "Hello Cy";
        Load(next);
        QTest::keyClick(view->Body(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("Hello Cy"));

        Click(view, kComposePictureToggle);
        QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
        view->Body()->setFocus();
        view->Body()->moveCursor(QTextCursor::End);
        QTest::keyClick(view->Body(), Qt::Key_Backspace);
        QTRY_COMPARE(view->PictureMode(), kEmailIdPictureNone);
        Click(view, kComposePictureToggle);
        QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(BodyObjectPositions(*view->Body()->document()).size(), size_t{1});
    }

    // In the program's window the view's Alt keys come before the menu
    // bar's and the buttons' mnemonics on the same letters ("&Tools" and
    // "A&ttach" on T, "&Message" on M, "T&o:" and "L&ookup" on O): each key
    // runs its command once, and no button is pressed for it.
    void altKeysComeBeforeTheMnemonics_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("button");
        QTest::newRow("Alt+T attaches files")
            << int(Qt::Key_T) << ID_COMPOSE_ATTACH_FILES << int(kComposeAttachFile);
        QTest::newRow("Alt+L attaches a file list")
            << int(Qt::Key_L) << ID_COMPOSE_ATTACH_LIST << int(kComposeAttachList);
        QTest::newRow("Alt+O looks up addresses")
            << int(Qt::Key_O) << ID_COMPOSE_LOOKUP << int(kComposeToButton);
        QTest::newRow("Alt+K checks the spelling")
            << int(Qt::Key_K) << ID_COMPOSE_CHECK_SPELLING << int(kComposeSpellCheck);
        QTest::newRow("Alt+M toggles the picture") << int(Qt::Key_M) << 0 << 0;
    }
    void altKeysComeBeforeTheMnemonics() {
        QFETCH(int, key);
        QFETCH(int, command);
        QFETCH(int, button);
        QelMainFrame frame(&shell);
        frame.LoadFrame();
        frame.CreateMainView();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        auto* compose = qobject_cast<QelComposeView*>(frame.MainView()->View(kViewCompose));
        QVERIFY(compose != nullptr);
        compose->SubjectEdit()->setFocus();
        // Whatever the command opens is closed again.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        closer.start(20);
        QSignalSpy triggered(command != 0 ? compose->Action(command) : new QAction(&frame),
                             &QAction::triggered);
        QSignalSpy pressed(button != 0 ? static_cast<QPushButton*>(Control(compose, button))
                                       : new QPushButton(&frame),
                           &QPushButton::clicked);
        QSignalSpy lookup(static_cast<QPushButton*>(Control(compose, kComposeLookup)),
                          &QPushButton::clicked);
        const int mode = compose->PictureMode();
        QTest::keyClick(compose->SubjectEdit(), static_cast<Qt::Key>(key), Qt::AltModifier);
        if (command != 0) {
            QCOMPARE(triggered.count(), 1);
        } else {
            QVERIFY(compose->PictureMode() != mode);
        }
        QCOMPARE(pressed.count(), 0);
        QCOMPARE(lookup.count(), 0);
        QVERIFY(frame.menuBar()->activeAction() == nullptr);  // no menu opened
    }

    // Enter walks To, Cc, subject, body, each with its text selected.
    void enterMovesToTheNextField() {
        view->CcEdit()->setText(QStringLiteral("cy@example.org"));
        view->SubjectEdit()->setText(QStringLiteral("Figures"));
        Type(view->ToEdit(), QStringLiteral("bob@example.org"));
        QTest::keyClick(view->ToEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->CcEdit()));
        QCOMPARE(view->CcEdit()->selectedText(), QStringLiteral("cy@example.org"));
        QTest::keyClick(view->CcEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->SubjectEdit()));
        QCOMPARE(view->SubjectEdit()->selectedText(), QStringLiteral("Figures"));
        QTest::keyClick(view->SubjectEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->Body()));
        view->FromBox()->setFocus();
        QTest::keyClick(view->FromBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Control(view, kComposeSend));
        // Enter in the body is a line break.
        view->Body()->setFocus();
        view->Body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(view->Body(), QStringLiteral("a"));
        QTest::keyClick(view->Body(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->Body()));
    }

    // The editing commands by the focus: Copy in Cc, Cut and Delete not in
    // From, Paste only with text on the clipboard and an edit focused.
    void editingCommandsFollowTheFocus() {
        view->CcEdit()->setText(QStringLiteral("cy@example.org; dee@example.org"));
        view->CcEdit()->setFocus();
        view->CcEdit()->setSelection(0, 14);
        view->UpdateCommands();
        QVERIFY(view->Action(ID_COMPOSE_COPY)->isEnabled());
        QVERIFY(view->Action(ID_COMPOSE_CUT)->isEnabled());
        view->Action(ID_COMPOSE_COPY)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cy@example.org"));
        view->UpdateCommands();
        QVERIFY(view->Action(ID_COMPOSE_PASTE)->isEnabled());
        QVERIFY(view->Action(ID_COMPOSE_SELECT_ALL)->isEnabled());
        view->Action(ID_COMPOSE_DELETE)->trigger();
        QCOMPARE(view->CcEdit()->text(), QStringLiteral("; dee@example.org"));
        view->FromBox()->setFocus();
        view->UpdateCommands();
        QVERIFY(!view->Action(ID_COMPOSE_CUT)->isEnabled());
        QVERIFY(!view->Action(ID_COMPOSE_DELETE)->isEnabled());
        QVERIFY(view->Action(ID_COMPOSE_COPY)->isEnabled());
        QVERIFY(!view->Action(ID_COMPOSE_PASTE)->isEnabled());
        QApplication::clipboard()->clear();
        view->SubjectEdit()->setFocus();
        view->UpdateCommands();
        QVERIFY(!view->Action(ID_COMPOSE_PASTE)->isEnabled());
        QVERIFY(!view->Action(ID_COMPOSE_SELECT_ALL)->isEnabled());  // an empty subject
        // Delete with nothing selected takes the next character.
        view->SubjectEdit()->setText(QStringLiteral("abc"));
        view->SubjectEdit()->setCursorPosition(1);
        view->OnDelete();
        QCOMPARE(view->SubjectEdit()->text(), QStringLiteral("ac"));
        view->Body()->SetText(QStringLiteral("xyz"));
        view->Body()->setFocus();
        view->OnDelete();
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("yz"));
        QVERIFY(!view->Action(ID_COMPOSE_FONT)->isEnabled() ||
                QApplication::focusWidget() == view->Body());
    }

    // Edit > Cut and Edit > Delete in the body are undone as the writer's
    // last change: the removed text comes back where it was, with its
    // formats, after an earlier typing further on.
    void cutAndDeleteCommandsAreUndone() {
        QTextEdit* body = view->Body();
        Type(body, QStringLiteral("abcdefghij"));
        QTest::keyClick(body, Qt::Key_Home);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(body, Qt::Key_Right);
        QTest::keyClicks(body, QStringLiteral("X"));
        QTextCursor bold(body->document());
        bold.setPosition(1, QTextCursor::KeepAnchor);
        QTextCharFormat heavy;
        heavy.setFontWeight(QFont::Bold);
        bold.mergeCharFormat(heavy);
        QTest::keyClick(body, Qt::Key_Home);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(body, Qt::Key_Right, Qt::ShiftModifier);
        view->UpdateCommands();
        QVERIFY(view->Action(ID_COMPOSE_CUT)->isEnabled());
        view->Action(ID_COMPOSE_CUT)->trigger();
        QCOMPARE(body->toPlainText(), QStringLiteral("deXfghij"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        view->UpdateCommands();
        QVERIFY(view->Action(ID_COMPOSE_UNDO)->isEnabled());
        QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("abcdeXfghij"));
        QTextCursor first(body->document());
        first.setPosition(1);
        QVERIFY(first.charFormat().fontWeight() >= QFont::Bold);
        QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("abcdeXfghij"));  // one undo only
        // Delete of a selection, and of the next character.
        QTest::keyClick(body, Qt::Key_End);
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(body, Qt::Key_Left, Qt::ShiftModifier);
        view->Action(ID_COMPOSE_DELETE)->trigger();
        QCOMPARE(body->toPlainText(), QStringLiteral("abcdeXfgh"));
        QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("abcdeXfghij"));
        QTest::keyClick(body, Qt::Key_Home);
        view->Action(ID_COMPOSE_DELETE)->trigger();
        QCOMPARE(body->toPlainText(), QStringLiteral("bcdeXfghij"));
        QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(body->toPlainText(), QStringLiteral("abcdeXfghij"));
    }

    // The attachment list: Remove with a selection, Open Attachment with
    // exactly one; Copy puts the selected paths on the clipboard.
    void attachmentSelectionRules() {
        view->AttachmentList()->AddEntry(
            CAttachmentEntry("/home/ann/a.pdf", "/home/ann/a.pdf", "/home/ann/a.pdf"));
        view->AttachmentList()->AddEntry(
            CAttachmentEntry("/home/ann/b.txt", "/home/ann/b.txt", "/home/ann/b.txt"));
        view->AttachmentList()->AddEntry(
            CAttachmentEntry("/home/ann/c.doc", "/home/ann/c.doc", "/home/ann/c.doc"));
        QListWidget* list = view->AttachmentList();
        list->setFocus();
        QVERIFY(!Control(view, kComposeRemove)->isEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QVERIFY(Control(view, kComposeRemove)->isEnabled());
        QVERIFY(view->Action(ID_COMPOSE_OPEN_ATTACHMENT)->isEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(2)).center());
        view->UpdateCommands();
        QVERIFY(!view->Action(ID_COMPOSE_OPEN_ATTACHMENT)->isEnabled());
        view->OnCopy();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("/home/ann/a.pdf\r\n/home/ann/c.doc"));
        Click(view, kComposeRemove);
        QCOMPARE(view->ListedPaths(), std::vector<std::string>{"/home/ann/b.txt"});
        QVERIFY(!Control(view, kComposeRemove)->isEnabled());
    }

    // A reply: the quoting header, the quoted body and the trailer in one
    // body, "QRE: " before the subject, the sender in To; nothing modified.
    void loadsAReply() {
        CMessageRecord shown;
        shown.m_from = "ann@example.org";
        shown.m_ownAddress = "bob@example.org";
        shown.m_to = "bob@example.org";
        shown.m_publicSubject = "Figures";
        shown.m_bodyText = "The figures are attached.";
        shown.m_bodyRichText = "{\\rtf1\\ansi The {\\b figures} are attached.}";
        shown.m_authorizationTime = 1772600767;
        auto reply = CreateReply(shown, ReplyKind::Reply, {"figures.xls"}, false, {});
        QVERIFY(reply != nullptr);
        Load(*reply);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QCOMPARE(view->ToEdit()->text(), QStringLiteral("ann@example.org"));
        QCOMPARE(view->SubjectEdit()->text(), QStringLiteral("QRE: Figures"));
        const QString body = view->Body()->toPlainText();
        QVERIFY2(body.startsWith(
                     QStringLiteral("\n\n--- Original Message ---\nSent to: bob@example.org\n")),
                 qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("Sent and Signed by: ann@example.org")));
        QVERIFY2(body.endsWith(QStringLiteral("The figures are attached.\n\n[figures.xls]")),
                 qPrintable(body));
        QVERIFY(!body.contains(QStringLiteral("  ")));
        // The quoted rich text keeps its bold.
        QVERIFY(view->Body()->StreamOut().find("\\b") != std::string::npos);
        QCOMPARE(view->Body()->textCursor().position(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->Body()));
        QVERIFY(!Doc().IsModified());
        QVERIFY(Control(view, kComposeSend)->isEnabled());
        // The reply's parts do not stay with the document's record.
        QVERIFY(Doc().CurrentRecord().m_replyHeader.empty());
        QCOMPARE(QString::fromStdString(Doc().CurrentRecord().m_bodyText), body);
    }

    // What is typed stops the subject at 80 characters, and what is pasted
    // is stored as one line; a subject that comes in longer (a reply puts
    // "QRE: " before one) stays whole, and the next message has the limit
    // again.
    void subjectLimitAndOneLine() {
        CMessageRecord shown;
        shown.m_from = "ann@example.org";
        shown.m_ownAddress = "bob@example.org";
        shown.m_publicSubject = std::string(78, 'f');
        auto reply = CreateReply(shown, ReplyKind::Reply, {}, false, {});
        Load(*reply);
        QCOMPARE(view->SubjectEdit()->text(), QStringLiteral("QRE: ") + QString(78, 'f'));
        Type(view->SubjectEdit(), QStringLiteral("x"));
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        QCOMPARE(Doc().CurrentRecord().m_publicSubject, "QRE: " + std::string(78, 'f'));

        Doc().SetModifiedFlag(false);
        Click(view, kComposeClear);
        QCOMPARE(view->SubjectEdit()->text(), QString());
        Type(view->SubjectEdit(), QString(100, QLatin1Char('s')));
        QCOMPARE(view->SubjectEdit()->text().size(), 80);
        view->SubjectEdit()->clear();
        QApplication::clipboard()->setText(QStringLiteral("Hi\r\nBcc: eve@example.org"));
        view->SubjectEdit()->setFocus();
        view->OnPaste();
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        QCOMPARE(Doc().CurrentRecord().m_publicSubject, std::string("Hi Bcc: eve@example.org"));
    }

    // A forward lists the extracted attachments; a plain quoted body comes
    // in as text when there is no rich text.
    void loadsAForward() {
        CMessageRecord forward;
        forward.m_from = "bob@example.org";
        forward.m_publicSubject = "QFW: Figures";
        forward.m_replyHeader =
            "\r\n\r\n--- Original Message ---\r\nSent to: bob@example.org\r\n\r\n";
        forward.m_quotedText = "plain quoted\r\nsecond line";
        forward.AddAttachment("figures.xls", "/tmp/x/figures.xls", nullptr);
        forward.AddAttachment("notes.txt", "/tmp/x/notes.txt", nullptr);
        Load(forward);
        QCOMPARE(view->ToEdit()->text(), QString());
        QVERIFY(!Control(view, kComposeSend)->isEnabled());
        QCOMPARE(view->ListedPaths(), (std::vector<std::string>{"figures.xls", "notes.txt"}));
        QVERIFY(view->Body()->toPlainText().endsWith(QStringLiteral("plain quoted\nsecond line")));
        QVERIFY(boxes.shown.empty());
    }

    // A draft whose attachment's source changed since: asked once for it;
    // No keeps the stored copy, Yes takes a new copy of the source.
    void draftOutOfSync_data() {
        QTest::addColumn<unsigned>("answer");
        QTest::addColumn<QString>("copyAfter");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("no keeps the copy") << kNoticeNo << QStringLiteral("old bytes") << true;
        QTest::newRow("yes refreshes it")
            << kNoticeYes << QStringLiteral("new bytes, longer") << false;
    }
    void draftOutOfSync() {
        QFETCH(unsigned, answer);
        QFETCH(QString, copyAfter);
        QFETCH(bool, askedAgain);
        auto [copy, source] = StoredAttachment("report.txt", "old bytes");
        auto [same, sameSource] = StoredAttachment("same.txt", "same");
        Age(same, 0);
        fs::last_write_time(sameSource, fs::last_write_time(same));
        test::WriteFileBytes(source, Bytes("new bytes, longer"));
        Age(source, 7200);
        Age(copy, 3600);
        CMessageRecord draft;
        draft.m_to = "bob@example.org";
        draft.m_bodyText = "draft body";
        draft.AddAttachment("report.txt", copy.c_str(), source.c_str());
        draft.AddAttachment("same.txt", same.c_str(), sameSource.c_str());
        boxes.answers = {answer};
        Load(draft);
        QCOMPARE(boxes.shown.size(), size_t(1));
        QCOMPARE(boxes.shown[0].caption, std::string("Draft Attachments Out of Sync"));
        QVERIFY(boxes.shown[0].text.rfind("Attachment 1 of 2\n\nThe attachment " + copy, 0) == 0);
        QVERIFY(boxes.shown[0].text.find("The original file " + source) != std::string::npos);
        QCOMPARE(QString::fromStdString(ReadText(copy)), copyAfter);
        QCOMPARE(ReadText(source), std::string("new bytes, longer"));
        QCOMPARE(view->ListedPaths(), (std::vector<std::string>{"report.txt", "same.txt"}));
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("draft body"));
        // A refreshed copy is in step with its source from then on.
        boxes.answers = {kNoticeNo};
        Doc().SetModifiedFlag(false);
        Load(draft);
        QCOMPARE(boxes.shown.size(), size_t(askedAgain ? 2 : 1));
    }

    // A refresh that cannot be made says so with the copy's path; the old
    // copy stays whole. A source that is no regular file is never read (a
    // FIFO would hang the program).
    void draftOutOfSyncRefreshFails_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("the source goes while the question is up") << false;
        QTest::newRow("the source is a FIFO") << true;
    }
    void draftOutOfSyncRefreshFails() {
        QFETCH(bool, fifo);
        auto [copy, source] = StoredAttachment("report.txt", "old bytes");
        test::WriteFileBytes(source, Bytes("new bytes, longer"));
        Age(copy, 3600);
        if (fifo) {
            fs::remove(source);
            QCOMPARE(::mkfifo(source.c_str(), 0600), 0);
        }
        CMessageRecord draft;
        draft.AddAttachment("report.txt", copy.c_str(), source.c_str());
        boxes.answers = {kNoticeYes};
        if (!fifo)
            boxes.fault = [path = source] { fs::remove(path); };
        Load(draft);
        QCOMPARE(boxes.shown.size(), size_t(2));
        QCOMPARE(boxes.shown[1].caption, std::string("Vantrel Error"));
        QVERIFY(boxes.shown[1].text.find("Unable to save attachment to: \n<B>" + copy + "</B>") !=
                std::string::npos);
        QCOMPARE(ReadText(copy), std::string("old bytes"));
    }

    // Clear: Save keeps the draft whole (the copies are wiped only after
    // it was written), Don't Save wipes the program's copies but never a
    // source, Cancel keeps the form and every file.
    void clearWipesOnlyAfterTheDocumentAgreed_data() {
        QTest::addColumn<unsigned>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("copiesWiped");
        QTest::addColumn<int>("drafts");
        QTest::newRow("save") << kNoticeYes << true << true << 1;
        QTest::newRow("don't save") << kNoticeNo << true << true << 0;
        QTest::newRow("cancel") << 0x1000u << false << false << 0;
    }
    void clearWipesOnlyAfterTheDocumentAgreed() {
        QFETCH(unsigned, answer);
        QFETCH(bool, cleared);
        QFETCH(bool, copiesWiped);
        QFETCH(int, drafts);
        auto [copy, source] = StoredAttachment("minutes.txt", "minutes of the board");
        const fs::path own = test::MakeFile(files / "own.txt", Bytes("the user's own file"));
        fs::last_write_time(source, fs::last_write_time(copy));
        CMessageRecord draft;
        draft.m_to = "bob@example.org";
        draft.AddAttachment("minutes.txt", copy.c_str(), source.c_str());
        Load(draft);
        view->AttachmentList()->AddDroppedFiles({QString::fromStdString(own.string())});
        Type(view->Body(), QStringLiteral("changed"));
        QVERIFY(Doc().IsModified());
        boxes.answers = {answer};
        Click(view, kComposeClear);
        QCOMPARE(boxes.shown.back().caption, std::string("Save As Draft"));
        QCOMPARE(fs::exists(copy), !copiesWiped);
        QVERIFY(fs::exists(source));
        QCOMPARE(ReadText(own), std::string("the user's own file"));
        QCOMPARE(view->AttachmentList()->count() == 0, cleared);
        QCOMPARE(view->ToEdit()->text().isEmpty(), cleared);
        QCOMPARE(Doc().IsModified(), !cleared);
        CDraftRowList list;
        QCOMPARE(Doc().FillDraftList(&list), drafts);
        if (drafts == 1) {
            CMessageRecord* row = list.Record(0);
            QCOMPARE(row->LoadDraft(), S_OK);
            QCOMPARE(row->Attachments().size(), size_t(2));
            QCOMPARE(ReadText(row->Attachments()[0]->storedCopy),
                     std::string("minutes of the board"));
            QCOMPARE(ReadText(row->Attachments()[1]->storedCopy),
                     std::string("the user's own file"));
        }
        if (cleared) {
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->ToEdit()));
        }
    }

    // The e-mail ID picture: in front of a reply's quote, out of the stored
    // text but kept by position, replaced by the ID text in the sent copy
    // only, put back when a draft is loaded, and toggled without making the
    // message modified.
    void emailIdPicture() {
        auto reply = ReplyWithEmailId();
        QVERIFY(reply != nullptr);
        Load(*reply);
        QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
        const int at = view->GetEmailIdPosition();
        const QString text = BodyPositionText(*view->Body()->document());
        QVERIFY2(text.mid(at + 1).startsWith(QStringLiteral("\n\n--- Original Message ---")),
                 qPrintable(text));
        QVERIFY(!Doc().IsModified());
        // Stored: the text without the picture's character, its position kept.
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        QCOMPARE(Doc().CurrentRecord().m_emailIdPicturePosition, at);
        QVERIFY(Doc().CurrentRecord().m_bodyText.find("\xEF\xBF\xBC") == std::string::npos);
        // Sent: the copy has the ID text where the picture stood.
        std::string sentBody;
        QelComposeView::SetSendWizard([&](QWidget*, CMessageRecord& copy) {
            sentBody = copy.m_bodyText;
            return IDCANCEL;
        });
        Click(view, kComposeSend);
        QVERIFY2(sentBody.find("Bob Jones\nExample Ltd.\n\n--- Original Message ---") !=
                     std::string::npos,
                 sentBody.c_str());
        QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
        QCOMPARE(view->GetEmailIdPosition(), at);
        QVERIFY(!view->Body()->toPlainText().contains(QStringLiteral("Bob Jones")));
        // A draft keeps the picture where it was.
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(wizard.runs, 1);
        const QString before = BodyPositionText(*view->Body()->document());
        Click(view, kComposeClear);
        QCOMPARE(view->PictureMode(),
                 kEmailIdPicturePresent);  // back, at the end of the empty form
        CDraftRowList list;
        QCOMPARE(Doc().FillDraftList(&list), 1);
        QCOMPARE(list.Record(0)->LoadDraft(), S_OK);
        Load(*list.Record(0));
        QCOMPARE(BodyPositionText(*view->Body()->document()), before);
        QCOMPARE(view->GetEmailIdPosition(), at);
        // The toggle takes it out and writes settings item 20; nothing is
        // modified by it.
        Click(view, kComposePictureToggle);
        QCOMPARE(view->PictureMode(), kEmailIdPictureNone);
        QCOMPARE(view->GetEmailIdPosition(), -1);
        int flag = -1;
        QCOMPARE(ReadConfigFlag(kConfigAttachEmailId, flag), 0);
        QCOMPARE(flag, 0);
        QVERIFY(!Doc().IsModified());
    }

    // Send puts the e-mail ID text in place of the picture for the copy and
    // takes it out again: the body reads as before, and an undo takes back
    // only the writer's own last change, or nothing when there is none.
    void undoAfterSendTakesBackOnlyTheWritersChange() {
        auto reply = ReplyWithEmailId();
        QVERIFY(reply != nullptr);
        int sends = 0;
        QelComposeView::SetSendWizard([&](QWidget*, CMessageRecord&) {
            ++sends;
            return IDOK;
        });
        QTextEdit* body = view->Body();
        for (const QString& typed : {QString(), QStringLiteral("Thanks")}) {
            Load(*reply);
            QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
            const int at = view->GetEmailIdPosition();
            body->setFocus();
            QTest::keyClick(body, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClicks(body, typed);
            const QString before = BodyPositionText(*body->document());
            const QString html = body->toHtml();
            QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(BodyPositionText(*body->document()), before);
            QCOMPARE(body->toHtml(), html);
            QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
            // Without typing nothing is undone; else the last typed letter.
            const QString undone =
                typed.isEmpty() ? before : QString(before).remove(typed.size() - 1, 1);
            QCOMPARE(BodyPositionText(*body->document()), undone);
            QCOMPARE(view->PictureMode(), kEmailIdPicturePresent);
            QCOMPARE(view->GetEmailIdPosition(), at + std::max<int>(0, typed.size() - 1));
            QTest::keyClick(body, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(BodyPositionText(*body->document()), undone);
            QVERIFY(undone.contains(QStringLiteral("\n\n--- Original Message ---")));
        }
        QCOMPARE(sends, 2);
    }

    // Pastes at the limit: the paste is cut, the text already there stays.
    // The texts are lines of 100 characters, a paragraph end counting one.
    void pasteStopsAtTheLimit() {
        const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
        view->Body()->setFocus();
        QApplication::clipboard()->setText(line.repeated(20000));
        QTest::keyClick(view->Body(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(view->Body()->TextLength(), kComposeBodyLimit);
        // A nearly full body: 5,000 at its start, the original end survives.
        const QString aLine = QString(99, QLatin1Char('a')) + QLatin1Char('\n');
        view->Body()->SetText(aLine.repeated(9989) + QString(90, QLatin1Char('a')) +
                              QStringLiteral("THE END.00"));
        QCOMPARE(view->Body()->TextLength(), 999000);
        const QString pLine = QString(99, QLatin1Char('p')) + QLatin1Char('\n');
        QApplication::clipboard()->setText(pLine.repeated(50));
        view->Body()->moveCursor(QTextCursor::Start);
        QTest::keyClick(view->Body(), Qt::Key_V, Qt::ControlModifier);
        const QString text = view->Body()->toPlainText();
        QCOMPARE(text.size(), kComposeBodyLimit);
        QVERIFY(text.endsWith(QStringLiteral("THE END.00")));
        QVERIFY(text.startsWith(pLine.repeated(10) + QLatin1Char('a')));
        // Rich text from the clipboard comes in as RTF, cut the same way.
        view->Body()->SetText(aLine.repeated(9999) + QString(95, QLatin1Char('a')));
        auto* mime = new QMimeData;
        mime->setData("text/rtf", "{\\rtf1\\ansi {\\b bold words}}");
        QApplication::clipboard()->setMimeData(mime);
        view->Body()->moveCursor(QTextCursor::Start);
        view->OnPaste();
        const QString rich = view->Body()->toPlainText();
        QCOMPARE(rich.size(), kComposeBodyLimit);
        QVERIFY2(rich.startsWith(QStringLiteral("bold a")), qPrintable(rich.left(20)));
        QVERIFY(rich.endsWith(QString(95, QLatin1Char('a'))));
        // A full body takes no typed character, but one over a selection.
        view->Body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(view->Body(), QStringLiteral("zz"));
        QTest::keyClick(view->Body(), Qt::Key_Return);
        QCOMPARE(view->Body()->TextLength(), kComposeBodyLimit);
        QVERIFY(!view->Body()->toPlainText().endsWith(QLatin1Char('z')));
        view->Body()->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
        QTest::keyClicks(view->Body(), QStringLiteral("z"));
        QVERIFY(view->Body()->toPlainText().endsWith(QLatin1Char('z')));
        QCOMPARE(view->Body()->TextLength(), kComposeBodyLimit);
    }

    // With settings item 20 on, a new view puts the picture in once it runs,
    // and the message is not modified by it.
    void thePictureComesBackAtStart() {
        QCOMPARE(WriteConfigFlag(kConfigAttachEmailId, true), 0);
        QelMainView other;
        other.resize(820, 640);
        other.OnInitialUpdate();
        auto* fresh = qobject_cast<QelComposeView*>(other.View(kViewCompose));
        QVERIFY(fresh != nullptr);
        QCOMPARE(fresh->PictureMode(), kEmailIdPictureNone);
        QTRY_COMPARE(fresh->PictureMode(), kEmailIdPicturePresent);
        QVERIFY(!Doc().IsModified());
        QCOMPARE(fresh->Picture().Count(), 1);
    }

    // Copy in the body offers its rich text as "text/rtf" beside the text.
    void copyFromTheBodyOffersRichText() {
        view->Body()->StreamIn("{\\rtf1\\ansi plain {\\b bold} end}");
        view->Body()->setFocus();
        view->Body()->selectAll();
        view->Action(ID_COMPOSE_COPY)->trigger();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat("text/rtf"));
        QVERIFY(mime->data("text/rtf").contains("\\b"));
        QCOMPARE(mime->text(), QStringLiteral("plain bold end"));
        // Cut takes it away as well.
        view->Action(ID_COMPOSE_CUT)->trigger();
        QCOMPARE(view->Body()->TextLength(), 0);
        QVERIFY(QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
    }

    // Save as Draft, Clear, and the draft back in the form.
    void saveAsDraftAndReopen() {
        const fs::path report = test::MakeFile(files / "report.pdf", Bytes("%PDF report"));
        // Last changed long before, at an odd second: the reopened copy is
        // still in step with it.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1700000001, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, report.c_str(), times, 0), 0);
        Type(view->ToEdit(), QStringLiteral("bob@example.org"));
        Type(view->SubjectEdit(), QStringLiteral("Board pack"));
        Type(view->Body(), QStringLiteral("Draft of the board pack"));
        view->AttachmentList()->AddDroppedFiles({QString::fromStdString(report.string())});
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(wizard.runs, 1);
        QVERIFY(!Doc().IsModified());
        Click(view, kComposeClear);
        QVERIFY(boxes.shown.empty());  // nothing unsaved: not asked
        QCOMPARE(view->SubjectEdit()->text(), QString());
        CDraftRowList list;
        QCOMPARE(Doc().FillDraftList(&list), 1);
        CMessageRecord* row = list.Record(0);
        QCOMPARE(row->LoadDraft(), S_OK);
        Load(*row);
        QCOMPARE(view->ToEdit()->text(), QStringLiteral("bob@example.org"));
        QCOMPARE(view->SubjectEdit()->text(), QStringLiteral("Board pack"));
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("Draft of the board pack"));
        QCOMPARE(view->AttachmentList()->count(), 1);
        QVERIFY(boxes.shown.empty());  // the copy is what the draft holds
        QVERIFY(!Doc().IsModified());
        // A failed save is reported.
        wizard.answer = kSaveDraftCancelled;
        view->OnSaveAsDraft();
        QVERIFY(boxes.shown.empty());
    }

    // Dropped files join the list, listed ones again too; folders, FIFOs
    // and missing paths are refused and reported.
    void droppedFiles() {
        const fs::path a = test::MakeFile(files / "a.txt", Bytes("a"));
        fs::create_directories(files / "folder");
        QCOMPARE(::mkfifo((files / "pipe").c_str(), 0600), 0);
        auto drop = [&](const QStringList& paths) {
            QMimeData mime;
            QList<QUrl> urls;
            for (const QString& p : paths)
                urls.push_back(QUrl::fromLocalFile(p));
            mime.setUrls(urls);
            QWidget* target = view->AttachmentList()->viewport();
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropped);
        };
        const QString aPath = QString::fromStdString(a.string());
        drop({aPath});
        QCOMPARE(view->ListedPaths(), std::vector<std::string>{a.string()});
        QString caption;
        QTimer::singleShot(0, [&caption] {
            if (CMessageDialog* box = test::OpenBox()) {
                caption = box->windowTitle();
                box->done(kMessageButtonOk);
            }
        });
        drop({aPath, QString::fromStdString((files / "folder").string()),
              QString::fromStdString((files / "pipe").string()),
              QString::fromStdString((files / "missing.txt").string())});
        QCOMPARE(view->ListedPaths(), (std::vector<std::string>{a.string(), a.string()}));
        QCOMPARE(caption, QStringLiteral("Not All Files Found"));
        QVERIFY(Doc().IsModified());
    }

    // An address clicked in the body joins To.
    void addressFromTheBody() {
        view->ToEdit()->setText(QStringLiteral("ann@example.org  "));
        BodyNotification note{view->Body(), kComposeBody, kBodyAddressCode,
                              QStringLiteral("cy@example.org")};
        QVERIFY(PostBodyNotification(view, note));
        QTRY_COMPARE(view->ToEdit()->text(), QStringLiteral("ann@example.org; cy@example.org"));
        QVERIFY(Control(view, kComposeSend)->isEnabled());
    }

    // Send: the copy goes to the wizard with a line break at its end, the
    // form keeps the message unmodified, the break is taken off again, and
    // recipients the book does not know are offered one by one.
    void sendRunsTheWizardOnACopy() {
        SetAddressBookStore(std::make_unique<CAddressBookStore>(test::TestRoot() / "book.wab"));
        VantrelFormView::SetAutoAddAddresses(true);
        std::vector<std::string> sentBodies;
        std::string sentTo;
        QelComposeView::SetSendWizard([&](QWidget*, CMessageRecord& copy) {
            sentBodies.push_back(copy.m_bodyText);
            sentTo = copy.m_to;
            return IDOK;
        });
        Type(view->ToEdit(), QStringLiteral("bob@example.org; cy@example.org"));
        Type(view->Body(), QStringLiteral("Hello"));
        QStringList offered;
        std::function<void()> answerOffer = [&] {
            auto* dialog = qobject_cast<CAddToAddressBookDlg*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                QTimer::singleShot(10, answerOffer);
                return;
            }
            offered.push_back(dialog->Address());
            dialog->reject();
            if (offered.size() < 2)
                QTimer::singleShot(10, answerOffer);
        };
        QTimer::singleShot(10, answerOffer);
        view->Body()->setFocus();
        QTest::keyClick(view->Body(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(sentBodies, std::vector<std::string>{"Hello\n"});
        QCOMPARE(sentTo, std::string("bob@example.org; cy@example.org"));
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(view->ToEdit()->text(), QStringLiteral("bob@example.org; cy@example.org"));
        QVERIFY(!Doc().IsModified());
        QCOMPARE(offered, (QStringList{QStringLiteral("bob@example.org"),
                                       QStringLiteral("cy@example.org")}));
        // A cancelled wizard keeps the message modified.
        QelComposeView::SetSendWizard([](QWidget*, CMessageRecord&) { return IDCANCEL; });
        VantrelFormView::SetAutoAddAddresses(false);
        Type(view->Body(), QStringLiteral("!"));
        Click(view, kComposeSend);
        QVERIFY(Doc().IsModified());
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("Hello!"));
    }

    // Print: the written message's header has To before From.
    void printsToPdf() {
        PdfPort port;
        port.path = QString::fromStdString((test::TestRoot() / "out.pdf").string());
        SetPrinterPort(&port);
        view->ToEdit()->setText(QStringLiteral("bob@example.org"));
        view->SubjectEdit()->setText(QStringLiteral("Printed subject"));
        view->Body()->SetText(QStringLiteral("Printed body line"));
        Click(view, kComposePrint);
        QVERIFY(fs::exists(port.path.toStdString()));
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), port.path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("Printed body line")), qPrintable(out));
        const qsizetype to = out.indexOf(QStringLiteral("To:"));
        const qsizetype from = out.indexOf(QStringLiteral("From:"));
        QVERIFY2(to >= 0 && from > to, qPrintable(out));
    }

    // Lookup: a nickname picked in the dialog lands in To, resolved and
    // rewritten to its address; the cc: button aims the dialog at Cc.
    void lookupFillsToAndCc() {
        test::StoreFixture book;
        QVERIFY(book.Add("bob", "bob@example.org"));
        QVERIFY(book.Add("cy", "cy@example.org"));
        book.Reload();
        view->ToEdit()->setText(QStringLiteral("ann@example.org"));
        auto pick = [](const char* email, int button) {
            QTimer::singleShot(0, [email, button] {
                auto* dialog = qobject_cast<CLookupAddressDlg*>(QApplication::activeModalWidget());
                QVERIFY(dialog != nullptr);
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                LookupAddressList* list = dialog->List();
                for (int row = 0; row < list->GetItemCount(); ++row) {
                    if (list->GetEntryAt(row)->GetEmail() == email) {
                        list->selectionModel()->select(
                            list->model()->index(row, 0),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    }
                }
                QTest::mouseClick(FindControl(dialog, button), Qt::LeftButton);
                QTest::mouseClick(FindControl(dialog, kLookupOkId), Qt::LeftButton);
            });
        };
        pick("bob@example.org", kLookupToButtonId);
        Click(view, kComposeLookup);
        QCOMPARE(view->ToEdit()->text(), QStringLiteral("ann@example.org; bob@example.org"));
        QCOMPARE(view->LookupTarget(), 1);
        pick("cy@example.org", kLookupCcButtonId);
        Click(view, kComposeCcButton);
        QCOMPARE(view->CcEdit()->text(), QStringLiteral("cy@example.org"));
        QCOMPARE(view->LookupTarget(), 0);
        QVERIFY(Doc().IsModified());
    }

    // A new key (hint 2048) refills From, sorted; a choice is kept in
    // settings item 25 and goes into the record; Email ID needs an identity.
    void fromBoxFollowsTheIdentities() {
        QCOMPARE(view->FromBox()->count(), 0);
        view->UpdateCommands();
        QVERIFY(!view->Action(ID_COMPOSE_EMAIL_ID)->isEnabled());
        CNoKeyPublisher publisher;
        std::string path;
        const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        for (const char* address : {"zed@example.org", "amy@example.org"}) {
            QCOMPARE(CreateIdentity(address, "correct horse battery", now - 60, 86400u * 365,
                                    publisher, path),
                     S_OK);
        }
        hub.UpdateAllViews(kHintComposeIdentities, nullptr);
        QCOMPARE(view->FromBox()->count(), 2);
        QCOMPARE(view->FromBox()->itemText(0), QStringLiteral("amy@example.org"));
        QCOMPARE(view->FromBox()->currentText(), QStringLiteral("amy@example.org"));
        view->FromBox()->setFocus();
        QTest::keyClick(view->FromBox(), Qt::Key_Down);
        QCOMPARE(view->FromBox()->currentText(), QStringLiteral("zed@example.org"));
        std::string stored;
        QCOMPARE(ReadConfigString(kConfigComposeFromAddress, stored), 0);
        QCOMPARE(stored, std::string("zed@example.org"));
        QVERIFY(Doc().IsModified());
        hub.UpdateAllViews(kHintComposeStore, nullptr);
        QCOMPARE(Doc().CurrentRecord().m_from, std::string("zed@example.org"));
        view->UpdateCommands();
        QVERIFY(view->Action(ID_COMPOSE_EMAIL_ID)->isEnabled());
        // Copy with the focus in From takes the identity.
        view->OnCopy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("zed@example.org"));
        // SMTP Settings opens for the identity chosen in the form, not the
        // one last stored.
        QTest::keyClick(view->FromBox(), Qt::Key_Up);
        QCOMPARE(view->FromBox()->currentText(), QStringLiteral("amy@example.org"));
        QString smtpFor;
        QTimer::singleShot(0, [&smtpFor] {
            if (auto* dialog =
                    qobject_cast<CSmtpServerSetupDlg*>(QApplication::activeModalWidget())) {
                smtpFor = dialog->Address();
                dialog->reject();
            }
        });
        view->Action(ID_SMTP_SETTINGS)->trigger();
        QCOMPARE(smtpFor, QStringLiteral("amy@example.org"));
    }

    // The body's context menu: Copy, Cut and Delete only over a selection,
    // nothing but Paste in an empty body, Undo once there is a change.
    void bodyContextMenu() {
        CComposeBody* body = view->Body();
        auto enabled = [](QMenu* menu, int id) {
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator() && a->data().toInt() == id)
                    return a->isEnabled();
            }
            return false;
        };
        std::unique_ptr<QMenu> empty(body->CreateContextMenu(QPoint(5, 5)));
        for (int id : {kBodyCut, kBodyCopy, kBodyDelete, kBodySelectAll, kBodyUndo}) {
            QVERIFY2(!enabled(empty.get(), id), qPrintable(QString::number(id)));
        }
        Type(body, QStringLiteral("hello world"));
        body->selectAll();
        const QRect first = body->cursorRect(QTextCursor(body->document()));
        std::unique_ptr<QMenu> over(body->CreateContextMenu(first.center() + QPoint(2, 0)));
        QVERIFY(enabled(over.get(), kBodyCopy));
        QVERIFY(enabled(over.get(), kBodyCut));
        QVERIFY(enabled(over.get(), kBodyDelete));
        QVERIFY(enabled(over.get(), kBodySelectAll));
        QVERIFY(enabled(over.get(), kBodyUndo));
        // A click below the text lies outside the selection: the caret goes
        // there and the selection commands are grayed.
        std::unique_ptr<QMenu> outside(body->CreateContextMenu(QPoint(200, 200)));
        QVERIFY(!enabled(outside.get(), kBodyCopy));
        QVERIFY(!body->textCursor().hasSelection());
        // The menu's Delete runs the view's Delete.
        body->selectAll();
        QVERIFY(body->OnMenuCommand(kBodyDelete));
        QCOMPARE(body->toPlainText(), QString());
    }

    // F6 and Shift+F6 walk the header, the body and the attachment list
    // round; Alt+Backspace takes back the body's change wherever the focus is.
    void paneKeysAndAltBackspace() {
        QWidget* header = view->ToEdit();
        QWidget* body = view->Body();
        QWidget* list = view->AttachmentList();
        const struct {
            QWidget* from;
            Qt::KeyboardModifiers mods;
            QWidget* to;
        } cases[] = {
            {header, Qt::NoModifier, body},
            {body, Qt::NoModifier, list},
            {list, Qt::NoModifier, header},
            {view->SubjectEdit(), Qt::NoModifier, body},
            {view->CcEdit(), Qt::ShiftModifier, list},
            {list, Qt::ShiftModifier, body},
            {body, Qt::ShiftModifier, header},
        };
        for (const auto& c : cases) {
            c.from->setFocus();
            QTest::keyClick(c.from, Qt::Key_F6, c.mods);
            QCOMPARE(QApplication::focusWidget(), c.to);
        }
        Type(body, QStringLiteral("draft"));
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("draft"));
        Type(view->SubjectEdit(), QStringLiteral("Hi"));
        // The body keeps one record: the last key typed.
        QTest::keyClick(view->SubjectEdit(), Qt::Key_Backspace, Qt::AltModifier);
        QCOMPARE(view->Body()->toPlainText(), QStringLiteral("draf"));
        QCOMPARE(view->SubjectEdit()->text(), QStringLiteral("Hi"));
    }

    // The picture toggle shows the theme's face for the picture's state and
    // the focus: Alt+M puts the picture in and takes it out again.
    void pictureToggleShowsItsFaces() {
        QWidget* toggle = Control(view, kComposePictureToggle);
        QVERIFY(toggle != nullptr);
        auto face = [](uint32_t id) {
            return LoadThemeImage(id).convertToFormat(QImage::Format_RGB32);
        };
        auto shown = [toggle] {
            return toggle->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(toggle->size(), LoadThemeImage(kBitmapPictureToggleOff).size());
        const struct {
            bool picture;
            bool focus;
            uint32_t id;
        } cases[] = {{false, false, kBitmapPictureToggleOff},
                     {false, true, kBitmapPictureToggleOffFocused},
                     {true, false, kBitmapPictureToggleOn},
                     {true, true, kBitmapPictureToggleOnFocused}};
        for (const auto& c : cases) {
            if ((view->PictureMode() == kEmailIdPicturePresent) != c.picture) {
                view->Body()->setFocus();
                QTest::keyClick(view->Body(), Qt::Key_M, Qt::AltModifier);
            }
            QCOMPARE(view->PictureMode() == kEmailIdPicturePresent, c.picture);
            (c.focus ? toggle : static_cast<QWidget*>(view->SubjectEdit()))->setFocus();
            QCOMPARE(toggle->hasFocus(), c.focus);
            QVERIFY2(shown() == face(c.id), qPrintable(QString::number(c.id)));
        }
        // The four faces differ, so a wrong one would show.
        QVERIFY(face(kBitmapPictureToggleOff) != face(kBitmapPictureToggleOn));
        QVERIFY(face(kBitmapPictureToggleOff) != face(kBitmapPictureToggleOffFocused));
        QVERIFY(face(kBitmapPictureToggleOn) != face(kBitmapPictureToggleOnFocused));
    }

    // Insert switches the body's overwrite mode; typing then replaces.
    void insertTogglesOverwrite() {
        CComposeBody* body = view->Body();
        Type(body, QStringLiteral("abcd"));
        body->moveCursor(QTextCursor::Start);
        QTest::keyClick(body, Qt::Key_Insert);
        QVERIFY(view->Overwrite());
        QTest::keyClicks(body, QStringLiteral("XY"));
        QCOMPARE(body->toPlainText(), QStringLiteral("XYcd"));
        QTest::keyClick(body, Qt::Key_Insert);
        QVERIFY(!view->Overwrite());
        QTest::keyClicks(body, QStringLiteral("Z"));
        QCOMPARE(body->toPlainText(), QStringLiteral("XYZcd"));
    }
};

QTEST_MAIN(ComposeViewTest)
#include "ComposeViewTest.moc"
