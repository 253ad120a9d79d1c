// The Drafts view over a real drafts file, driven as a user drives it: rows
// clicked and double-clicked, Enter, Delete, Ctrl+Enter and the buttons; the
// signature phrase typed into its dialog; the boxes answered.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "app/document/QelEmailDoc.h"
#include "app/drafts/DraftRows.h"
#include "app/drafts/DraftsStore.h"
#include "app/message/MessageRecord.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "compose/drafts/DraftMgrList.h"
#include "compose/drafts/QelDraftView.h"
#include "compose/view/QelComposeView.h"
#include "compose/view/RecipientEdit.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/messagebox/MessageDialog.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/theme/Theme.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/PassPhrasePrompt.h"
#include "tests/app/drafts/DraftsTestSupport.h"
#include "tests/app/shell/StandInDocument.h"
#include "tests/support/OleReader.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// The program's hub: the main view's mail views get every hint, and the
// test sees them.
class Hub : public ViewHub {
public:
    // The hint is recorded before it is passed on, so Count also sees hints sent while main is
    // null, as when a test stores drafts before ShowView. With a main view set, the four mail
    // views are tried in a fixed order, and an id without a view is skipped. The object pointer is
    // kept as given and not owned, so it may be read back just as long as its target lives.
    void UpdateAllViews(int hint, void* object) override {
        hints.push_back({hint, object});
        if (main != nullptr) {
            for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
                if (VantrelFormView* view = main->View(id))
                    view->OnUpdate(hint, object);
            }
        }
    }
    // Counts from the start of the test, since hints is emptied in cleanup; callers compare
    // running totals and not the hints of a single command.
    int Count(int hint) const {
        int n = 0;
        for (const auto& h : hints)
            n += h.first == hint ? 1 : 0;
        return n;
    }
    QelMainView* main = nullptr;
    std::vector<std::pair<int, void*>> hints;
};

// Types `phrase` into the signature-phrase dialog once it is up and presses
// Enter; a wrong phrase's error box is closed too. `asked` counts dialogs.
void AnswerPhrase(const QString& phrase, int& asked, QString& title) {
    // The command that opens the dialog blocks in the dialog's own event loop, so this helper must
    // be called before that command. It returns at once, and the timer then looks for the phrase
    // field every 10 ms from inside that loop. `asked` and `title` are captured by reference and
    // must outlive the timer.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, phrase, &asked, &title] {
        QLineEdit* edit = PassPhraseEdit();
        if (edit == nullptr || !edit->isVisible())
            return;
        // Stopped before any typing, because pressing Return can start a nested event loop in
        // which the timer would fire again and answer a second time. The timer is inside its own
        // signal here, so deletion is left to deleteLater.
        poll->stop();
        poll->deleteLater();
        ++asked;
        title = edit->window()->windowTitle();
        QTest::keyClicks(edit, phrase);
        // Queued ahead of the Return key, because an error box opened by Return may hold up that
        // call until the box is closed. The box's event loop then runs this shot, which presses
        // Escape. After a right phrase no CMessageDialog is on top and the shot does nothing.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<CMessageDialog*>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll->start();
}

// The key itself is thrown away; what counts is whether the cache had one to give.
bool PhraseKeyCached() {
    uint8_t key[kPassPhraseKeySize] = {};
    return LoadCachedPassPhraseKey(key);
}

}  // namespace

// Each test gets a fresh environment, identity and document from init. Tests store their drafts
// first, then call ShowView, which builds the main view and sets `view` and `list`; helpers that
// touch the list need that call. Drafts stored afterwards reach the list through the hub's hints.
// File contents are checked with a separate reader, apart from what the list shows.
class DraftViewTest : public QObject {
    Q_OBJECT

    Hub hub;
    test::StandInDocument shell;
    std::unique_ptr<test::RecordingNotifier> boxes;
    std::unique_ptr<QelEmailDoc> document;
    std::unique_ptr<QelMainView> main;
    // These two are borrowed from the main view and are valid from ShowView until cleanup resets
    // `main`.
    QelDraftView* view = nullptr;
    DraftMgrList* list = nullptr;

    // Stores a draft through the document, as Save As Draft does.
    void Store(const std::string& subject, bool encrypted, size_t attachments,
               const std::string& to = "bob@example.org") {
        // The vector holds one 200 for each attachment wanted: 2 gives {200, 200}, and 0 gives an
        // empty vector and a draft without files.
        auto record = test::MakeDraftRecord(std::vector<size_t>(attachments, 200));
        record->m_publicSubject = subject;
        record->m_to = to;
        // A failed QCOMPARE is recorded and leaves this helper, not the test that called it.
        QCOMPARE(document->WriteDraft(*record, encrypted, true), S_OK);
    }

    // The Drafts view must be registered with the document before the main view is built and asked
    // for it. The hub learns of the main view before OnInitialUpdate, so hints sent from there on
    // can reach the views.
    void ShowView() {
        QelDraftView::Register(document.get());
        main = std::make_unique<QelMainView>();
        hub.main = main.get();
        main->resize(860, 560);
        main->OnInitialUpdate();
        main->SwitchView(kViewDrafts);
        view = qobject_cast<QelDraftView*>(main->View(kViewDrafts));
        QVERIFY(view != nullptr);
        list = view->List();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    // Tests look rows up by subject, so they don't depend on the sort order. The first match wins,
    // so subjects within a test should differ; -1 means no row has that subject.
    int RowOf(const std::string& subject) const {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->RecordAt(row)->m_publicSubject == subject)
                return row;
        }
        return -1;
    }

    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it. Column 1, the subject, is used as the place to hit.
    void ClickRow(int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(list->GetSelectedRow(), row);
    }

    // The ids of the drafts in the file, as an independent reader sees it.
    std::vector<std::string> StoredDrafts() const {
        std::vector<std::string> ids;
        const auto tree = test::OleTree(document->Drafts().Path());
        // One made-up id stands for a file that can't be read, so that it is not taken for a file
        // without drafts.
        if (!tree)
            return {"unreadable"};
        for (const auto& [path, entry] : *tree) {
            // A draft is recognised by its PUBLIC entry, so its other entries don't count it
            // twice. Prefix and suffix are 7 characters each, and a length above 14 leaves at
            // least one for the id: "DRAFTS/ab/PUBLIC" has 16, and substr(7, 2) gives "ab".
            if (path.rfind("DRAFTS/", 0) == 0 && path.size() > 14 &&
                path.compare(path.size() - 7, 7, "/PUBLIC") == 0) {
                ids.push_back(path.substr(7, path.size() - 14));
            }
        }
        return ids;
    }
    size_t StoredCount() const { return StoredDrafts().size(); }

    QWidget* Button(int id) const { return FindControl(view, id); }
    // The list as its rows see it when it draws them.
    const IListRows* Rows() const { return static_cast<const ListBase*>(list); }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }

    // The order matters: the document opens its drafts file when it is built, so the fresh
    // environment and the identity must be there first. The hub is set both globally and on the
    // document, which covers hints sent by either way.
    void init() {
        test::EnterFreshEnvironment();
        boxes = std::make_unique<test::RecordingNotifier>();
        SetViewHub(&hub);
        SetShellDocument(&shell);
        QVERIFY(!test::MakeDraftIdentity().empty());
        document = std::make_unique<QelEmailDoc>();
        QVERIFY(document->Drafts().IsOpen());
        document->SetViewHub(&hub);
    }

    void cleanup() {
        // Answers left in the queue would otherwise be taken by a dialog of the next test.
        ModalAnswers::Clear();
        // The hub lets go of the main view before it is destroyed, so a hint sent during teardown
        // is not passed to views that are going away. The main view goes before the document
        // because its Drafts view was registered with a pointer to that document.
        hub.main = nullptr;
        main.reset();
        document.reset();
        hub.hints.clear();
        shell.busy = 0;
        boxes.reset();
        SetShellDocument(nullptr);
        SetViewHub(nullptr);
        // The registration refers to the document just destroyed, and the cached phrase key
        // outlives a single test; both are dropped so the next test starts without them.
        RegisterMailView(kViewDrafts, nullptr);
        ForgetPassPhrase();
        test::LeaveEnvironment();
    }

    void listsEachDraftWithItsImage() {
        Store("Plain with files", false, 2);
        Store("Sealed", true, 0);
        Store("Sealed with a file", true, 1);
        Store("Plain", false, 0);
        ShowView();
        QCOMPARE(list->GetItemCount(), 4);
        QCOMPARE(list->GetListName(), "DraftMgrList");
        QCOMPARE(list->GetColumnTitle(0), QStringLiteral("To  "));
        QCOMPARE(list->GetColumnTitle(1), QStringLiteral("Public Subject"));
        QCOMPARE(list->GetColumnTitle(2), QStringLiteral("Date"));
        QCOMPARE(list->GetColumnTitle(3), QStringLiteral("HELP"));
        // The first three pairs are the real columns. The last two ask for columns -1 and 5 and
        // expect the number itself back: -1 gives -1 and 5 gives 5.
        for (auto [column, width] : {std::pair{0, 240}, {1, 240}, {2, 90}, {-1, -1}, {5, 5}}) {
            QCOMPARE(list->GetColumnWidth(column), width);
        }
        // Encrypted or not, with files or without, makes four kinds of draft; a selected and an
        // unselected image for each makes eight.
        const struct {
            const char* subject;
            uint32_t plain, selected;
        } rows[] = {{"Plain", kBitmapDraftRowPlain, kBitmapDraftRowPlainSelected},
                    {"Plain with files", kBitmapDraftRowPlainAttached,
                     kBitmapDraftRowPlainAttachedSelected},
                    {"Sealed", kBitmapDraftRowEncrypted, kBitmapDraftRowEncryptedSelected},
                    {"Sealed with a file", kBitmapDraftRowEncryptedAttached,
                     kBitmapDraftRowEncryptedAttachedSelected}};
        for (const auto& r : rows) {
            const int row = RowOf(r.subject);
            QVERIFY2(row >= 0, r.subject);
            CMessageRecord* record = list->RecordAt(row);
            QCOMPARE(record->GetImage(0, Rows(), false), r.plain);
            QCOMPARE(record->GetImage(0, Rows(), true), r.selected);
        }
        for (int i = 0; i < 8; ++i)
            QVERIFY(!list->RowBitmap(i).isNull());
        QCOMPARE(list->GetImageInfo(0), list->RowBitmap(0).size());
        // Rows but no selection: only Update.
        QVERIFY(Button(kDraftsUpdate)->isEnabled());
        for (int id : {kDraftsOpen, kDraftsSend, kDraftsDelete})
            QVERIFY(!Button(id)->isEnabled());
        // Buttons and actions are separate objects, so both are checked without a selection and
        // again after a row is chosen.
        QVERIFY(!view->Action(ID_DRAFTS_OPEN)->isEnabled());
        ClickRow(1);
        for (int id : {kDraftsOpen, kDraftsSend, kDraftsDelete})
            QVERIFY(Button(id)->isEnabled());
        QVERIFY(view->Action(ID_DRAFTS_OPEN)->isEnabled());
        QVERIFY(view->Action(ID_DRAFTS_DELETE)->isEnabled());
    }

    void withoutDraftsEveryCommandIsOff() {
        // Update needs at least one row but no selection, so an empty list is the case that turns
        // it off along with the other three.
        ShowView();
        QCOMPARE(list->GetItemCount(), 0);
        for (int id : {kDraftsUpdate, kDraftsOpen, kDraftsSend, kDraftsDelete}) {
            QVERIFY(!Button(id)->isEnabled());
        }
        QVERIFY(!view->Action(ID_DRAFTS_UPDATE)->isEnabled());
    }

    void openingAnUnencryptedDraftAsksNothing() {
        Store("Plain with files", false, 2);
        ShowView();
        ClickRow(0);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(boxes->shown.empty());
        QCOMPARE(hub.Count(kHintLoadIntoCompose), 1);
        // The load hint has to be the last one sent for back() to find it. Its object is the very
        // record of the list's row, so the body and files checked below were loaded into that row.
        auto* loaded = static_cast<CMessageRecord*>(hub.hints.back().second);
        QCOMPARE(loaded, list->RecordAt(0));
        QCOMPARE(loaded->m_bodyText,
                 std::string("The body text of the draft: ZEBRA-PLAINTEXT-BODY-7731"));
        QCOMPARE(loaded->GetAttachmentCount(), 2);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        // Opening a plain draft leaves no phrase key behind, which fits with no dialog having been
        // asked for.
        QVERIFY(!PhraseKeyCached());
    }

    void anOpenedDraftFillsTheComposeView() {
        Store("Plain with files", false, 2);
        // The document and the compose view must both be in place before ShowView builds the main
        // view, or View(kViewCompose) would not give a QelComposeView.
        SetEmailDocument(document.get());
        QelComposeView::Register();
        ShowView();
        auto* compose = qobject_cast<QelComposeView*>(main->View(kViewCompose));
        QVERIFY(compose != nullptr);
        ClickRow(0);
        QTest::mouseClick(Button(kDraftsOpen), Qt::LeftButton);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QCOMPARE(compose->SubjectEdit()->text(), QStringLiteral("Plain with files"));
        QVERIFY(compose->ToEdit()->text().contains(QStringLiteral("bob@example.org")));
        // The document's current message is the draft, under its id.
        QCOMPARE(document->CurrentRecord().m_draftId, list->RecordAt(0)->m_draftId);
        QCOMPARE(document->CurrentRecord().GetAttachmentCount(), 2);
        // The compose view is registered in this test alone, so it is taken out here; cleanup
        // unregisters just the Drafts view.
        RegisterMailView(kViewCompose, nullptr);
        SetEmailDocument(nullptr);
    }

    void anEncryptedDraftAsksThePhraseEveryTime() {
        Store("Sealed", true, 1);
        // Starts with no cached key, so that the dialog has to appear if the draft is to be
        // opened.
        ForgetPassPhrase();
        ShowView();
        const QRect rect = list->visualRect(list->model()->index(0, 1));
        int asked = 0;
        QString title;
        for (int round = 1; round <= 2; ++round) {
            // A successful open moves on to the compose view, so the second round has to come back
            // to the drafts before it can click there.
            main->SwitchView(kViewDrafts);
            // Armed anew in each round, because the helper answers one dialog and then stops; the
            // double-click below does not return until the dialog is answered.
            AnswerPhrase(QString::fromLatin1(test::kDraftPhrase), asked, title);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            // `asked` runs on across the rounds, 1 and then 2. The second dialog shows that
            // neither a kept key nor the record already decrypted in the row lets the draft open
            // without the phrase.
            QCOMPARE(asked, round);
            QCOMPARE(title, QStringLiteral("Open Draft"));
            QCOMPARE(hub.Count(kHintLoadIntoCompose), round);
            // The key is not kept after the command.
            QVERIFY(!PhraseKeyCached());
        }
        QCOMPARE(list->RecordAt(0)->GetAttachmentCount(), 1);
        QCOMPARE(list->RecordAt(0)->m_bodyText,
                 std::string("The body text of the draft: ZEBRA-PLAINTEXT-BODY-7731"));
    }

    void aWrongPhraseOpensNothing() {
        Store("Sealed", true, 0);
        ForgetPassPhrase();
        ShowView();
        ClickRow(0);
        int asked = 0;
        QString title;
        AnswerPhrase(QStringLiteral("not the phrase"), asked, title);
        QTest::mouseClick(Button(kDraftsOpen), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(hub.Count(kHintLoadIntoCompose), 0);
        QCOMPARE(main->CurrentViewId(), kViewDrafts);
        // The row's record stays without a body, so a failed open leaves no text behind in the
        // list.
        QVERIFY(list->RecordAt(0)->m_bodyText.empty());
    }

    void deleteAsksThenRemovesTheDraftFromTheFile() {
        // 29 letters, then a two-byte character, then markup: the question
        // shows 30 whole characters, escaped.
        const std::string subject = std::string(29, 'r') + "\xC3\xA9<B>x</B>";
        Store(subject, false, 0);
        Store("Keep me", false, 0);
        ShowView();
        QCOMPARE(StoredCount(), size_t(2));
        // Taken before anything is deleted, so the file can later be checked for exactly this
        // draft and not just for the right number of drafts.
        const std::string keptId = list->RecordAt(RowOf("Keep me"))->m_draftId;
        ClickRow(RowOf(subject));
        // The answer is queued before the key press, because the box is answered at once and never
        // shown. After No, both the list and the file must still hold two drafts.
        boxes->answers = {kMessageButtonNo};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(boxes->shown.size(), size_t(1));
        QCOMPARE(boxes->shown[0].caption, std::string("Delete Draft"));
        QCOMPARE(boxes->shown[0].buttons, kMessageButtonYes | kMessageButtonNo);
        // The thirty characters take 31 bytes, 29 for the letters and two for the accented one, so
        // a cut after 30 bytes would split the last character. The bold tags expected here belong
        // to the question; the subject's own markup begins after the thirtieth character and is
        // cut off.
        QVERIFY(boxes->shown[0].text.find("<B>" + std::string(29, 'r') + "\xC3\xA9</B>") !=
                std::string::npos);
        QCOMPARE(list->GetItemCount(), 2);
        QCOMPARE(StoredCount(), size_t(2));

        boxes->answers = {kMessageButtonYes};
        QTest::mouseClick(Button(kDraftsDelete), Qt::LeftButton);
        QCOMPARE(list->GetItemCount(), 1);
        QCOMPARE(list->RecordAt(0)->m_publicSubject, std::string("Keep me"));
        QCOMPARE(StoredDrafts(), std::vector<std::string>{keptId});
        // Whether another row becomes selected after a delete is left open; the button just has to
        // agree with the selection.
        QCOMPARE(Button(kDraftsDelete)->isEnabled(), list->GetSelectedRow() >= 0);
    }

    void deletingAnEncryptedDraftNeedsTheRightPhrase() {
        Store("Sealed", true, 0);
        ForgetPassPhrase();
        ShowView();
        ClickRow(0);
        int asked = 0;
        QString title;
        AnswerPhrase(QStringLiteral("wrong"), asked, title);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(asked, 1);
        QCOMPARE(title, QStringLiteral("Delete Draft"));
        QCOMPARE(list->GetItemCount(), 1);
        QCOMPARE(StoredCount(), size_t(1));
        // For an encrypted draft the phrase dialog takes the place of the question: a wrong phrase
        // removes nothing and no Yes/No box has come up.
        QVERIFY(boxes->shown.empty());

        AnswerPhrase(QString::fromLatin1(test::kDraftPhrase), asked, title);
        QTest::mouseClick(Button(kDraftsDelete), Qt::LeftButton);
        QCOMPARE(asked, 2);
        QCOMPARE(list->GetItemCount(), 0);
        QCOMPARE(StoredCount(), size_t(0));
    }

    void aDraftWithoutToIsNotSent() {
        // The To field holds two spaces, so the test also covers a recipient that is blank but not
        // empty.
        Store("Nobody", false, 0, "  ");
        Store("For Bob", false, 1);
        ShowView();
        // The wizard answers a queued answer without showing itself: it is
        // run exactly when the answer is taken.
        ModalAnswers::SetNextAnswer(IDOK);
        ClickRow(RowOf("Nobody"));
        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(boxes->shown.size(), size_t(1));
        QCOMPARE(boxes->shown[0].caption, std::string("Cannot Send Draft"));
        // Taking the answer also empties the queue, which is why another is queued before the
        // second draft.
        QVERIFY(ModalAnswers::TakeNextAnswer().has_value());  // the wizard did not run

        ModalAnswers::SetNextAnswer(IDOK);
        ClickRow(RowOf("For Bob"));
        QTest::mouseClick(Button(kDraftsSend), Qt::LeftButton);
        QVERIFY(!ModalAnswers::TakeNextAnswer().has_value());  // it ran
        CMessageRecord* sent = list->RecordAt(RowOf("For Bob"));
        // By the time the wizard runs, the row's record must be marked as a stored draft and tied
        // to the document it came from.
        QCOMPARE(sent->m_storedDraft, 1u);
        QCOMPARE(sent->GetDocument(), static_cast<RecordDocument*>(document.get()));
        QCOMPARE(boxes->shown.size(), size_t(1));
        // This total covers both halves of the test, the refused draft and the sent one, because
        // the counter is reset in cleanup alone.
        QCOMPARE(shell.busy, 2);
    }

    void theStoresHintsKeepTheListCurrent() {
        Store("First", false, 0);
        ShowView();
        QCOMPARE(list->GetItemCount(), 1);
        // A draft stored new arrives as a row the list owns.
        Store("Second", false, 1);
        QCOMPARE(list->GetItemCount(), 2);
        QVERIFY(RowOf("Second") >= 0);
        // 512 hands out the list; hint 4 without a record refills it.
        DraftListRequest request;
        // The request is filled in by the view: the caller passes an object whose `list` pointer
        // is set on return.
        view->OnUpdate(kHintDraftList, &request);
        QCOMPARE(request.list, static_cast<DraftRows*>(list));
        // This drops the row from the list and leaves the file alone, so the refill below has to
        // bring the count from 1 back to 2.
        list->DeleteItem(0);
        view->OnUpdate(kHintDraftStored, nullptr);
        QCOMPARE(list->GetItemCount(), 2);
        // A replaced draft keeps its row.
        CMessageRecord* first = list->RecordAt(RowOf("First"));
        // The record already has an id in the file, and the last argument is false where Store
        // passes true. The draft is written over its old entry, so one replaced hint arrives and
        // no row is added.
        QCOMPARE(document->WriteDraft(*first, false, false), S_OK);
        QCOMPARE(list->GetItemCount(), 2);
        QCOMPARE(hub.Count(kHintDraftReplaced), 1);
    }

    void theDateColumnSortsByDay() {
        ShowView();
        // The date text depends on the local time zone. The three times are noon in UTC, for
        // example 1799150400 is 12:00 on January 5, 2027, so the zone is fixed for the expected
        // text to hold.
        setenv("TZ", "UTC", 1);
        tzset();
        // Saved on 01/05/2027, 12/24/2026 and 02/01/2026: month first they
        // would read 01/05, 02/01, 12/24.
        for (auto [subject, saved] : {std::pair{"January 2027", 1799150400u},
                                      {"December 2026", 1798113600u},
                                      {"February 2026", 1769947200u}}) {
            auto record = std::make_unique<CMessageRecord>();
            record->m_publicSubject = subject;
            record->m_savedTime = saved;
            record->m_to = "bob@example.org";
            // The hint carries the address of the unique_ptr, so the view can move the record out.
            // The rows are read after `record` has gone out of scope, which works because the list
            // owns them by then.
            view->OnUpdate(kHintDraftStored, &record);
        }
        QCOMPARE(QString::fromStdString(list->RecordAt(0)->GetColumnText(2, Rows())),
                 QStringLiteral("01/05/2027"));
        QHeaderView* header = list->header();
        // Twenty pixels in from the left edge of the section keeps the click clear of the border,
        // where a header would start a resize instead of a sort.
        const QPoint dateHeader(header->sectionViewportPosition(2) + 20, header->height() / 2);
        // Two clicks: the first sorts the new column, the second turns it.
        std::vector<std::string> orders[2];
        for (auto& order : orders) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, dateHeader);
            for (int row = 0; row < 3; ++row)
                order.push_back(list->RecordAt(row)->m_publicSubject);
        }
        const std::vector<std::string> ascending = {"February 2026", "December 2026",
                                                    "January 2027"};
        const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
        // Which direction comes first is left open, but the two clicks must give opposite orders.
        // Sorting by the shown text would put January 2027 before February 2026 and match neither.
        QVERIFY((orders[0] == ascending && orders[1] == descending) ||
                (orders[0] == descending && orders[1] == ascending));
        // The zone is set for the whole process, so it is removed again and the C library told to
        // reread it.
        unsetenv("TZ");
        tzset();
    }

    void updateWalksTheDraftsAndEnds() {
        Store("First", false, 0);
        Store("Second", false, 0);
        ShowView();
        // -1 means that no dialog was seen and -2 that it had no walk, so a failing comparison
        // tells the two apart.
        int seenTotal = -1;
        QString seenTitle;
        // Queued before the click, because the click returns only once the dialog has closed; the
        // shot runs in the dialog's event loop while it is up.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<CUpdateSignaturesDlg*>(QApplication::activeModalWidget())) {
                seenTotal = d->Walk() ? d->Walk()->Total() : -2;
                seenTitle = d->windowTitle();
            }
        });
        QTest::mouseClick(Button(kDraftsUpdate), Qt::LeftButton);
        // Without address-book entries for the recipients nothing is looked
        // up, and the dialog closes by itself after the two drafts.
        QCOMPARE(seenTotal, 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(shell.busy, 1);
    }
};

QTEST_MAIN(DraftViewTest)
#include "DraftViewTest.moc"
