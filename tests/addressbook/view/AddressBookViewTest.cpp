// The Address Book view driven as a user drives it: the list from the
// user's book, the buttons and commands enabled by what is selected, delete
// and edit through their dialogs, Enter and double-click in the list, new
// entries handed over, the document's busy guard around every dialog, and
// the store that outlives the view.
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "addressbook/dialogs/ConfirmDeleteDlg.h"
#include "addressbook/dialogs/EditEntryDlg.h"
#include "addressbook/dialogs/GroupForm.h"
#include "addressbook/dialogs/NewGroupDlg.h"
#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "addressbook/lists/MainAddressList.h"
#include "addressbook/rules/EntryEdit.h"
#include "addressbook/view/QelAddressBookView.h"
#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/model/StatusString.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelLeftNavBarView.h"
#include "app/shell/QelMainFrame.h"
#include "app/shell/QelMainView.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/support/ScriptedNotifier.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// The document's busy guard, counted; and whether it was held when a
// dialog was up.
class Document : public ShellDocument {
public:
    Result OpenMessage(NoticeOwner, const char*) override { return E_FAIL; }
    void OpenPendingMessage() override {}
    bool HasPendingOpenRequest() const override { return false; }
    std::string CurrentFromAddress() const override { return "me@example.org"; }
    // `depth` is above zero only while `work` runs, and a modal dialog runs inside `work`, so a
    // callback on the dialog can read it. A depth of exactly 1 also shows that the guard was not
    // taken twice. `runs` keeps counting after the work is done, until init resets it.
    void RunBusy(const std::function<void()>& work) override {
        ++depth;
        ++runs;
        work();
        --depth;
    }
    int OpenMessageCommand(void*) override { return -1; }
    int depth = 0;
    int runs = 0;
};

// The document's views: here only the one under test.
class Hub : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override {
        // Recorded before it is passed on, and recorded even when there is no view. The list is
        // not cleared between tests, so a test should look at its end, not at its length.
        hints.push_back(hint);
        if (view != nullptr)
            view->OnUpdate(hint, object);
    }
    // Borrowed from the test. It must be cleared before the view is destroyed, or a later hint
    // would go to a dead object.
    QelAddressBookView* view = nullptr;
    std::vector<int> hints;
};

struct Person {
    const char* nickname;
    const char* email;
    bool active;
};

std::filesystem::path BookPath() {
    // The view's store and the rereading store of a test both use this path, which is what lets
    // StoredNicknames check what was really written.
    return test::TestRoot() / "user.wab";
}

QWidget* Control(QWidget* view, int id) {
    return FindControl(view, id);
}

// Runs `act` on the modal dialog of type T once it is up.
template <typename T>
void WhenModal(std::function<void(T*)> act, bool* seen = nullptr) {
    // Call this before the action that opens the dialog: that action does not return while the
    // dialog is up, and the zero timer fires from the dialog's own event loop. `seen` is written
    // then, so it must still be alive.
    QTimer::singleShot(0, [act, seen] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (seen != nullptr)
            *seen = dialog != nullptr;
        if (dialog == nullptr) {
            // Another modal window came up instead. Closing it lets the blocked call return, so
            // the test can fail on its checks and not hang.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        (void)QTest::qWaitForWindowExposed(dialog);
        // `act` has to end the dialog, by a button or by reject, or the call that opened it never
        // comes back.
        act(dialog);
    });
}

}  // namespace

class AddressBookViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScriptedNotifier> notifier_;
    // The document and the hub are registered once for the whole run, so they are members of the
    // test object. Declared before `view_`, they are also destroyed after it.
    Document document_;
    Hub hub_;
    ViewHub* previousHub_ = nullptr;
    std::unique_ptr<QelAddressBookView> view_;
    // The view's own wizards, put back after each test.
    QelAddressBookView::WizardRunner realAdd_, realImport_, realNotify_;

    // A book of `people` (and a group of the first two when `group`).
    void MakeBook(std::initializer_list<Person> people, bool group) {
        // The store is put in place first because the entries below are saved with Store, and the
        // view made later reads the same book.
        SetAddressBookStore(std::make_unique<CAddressBookStore>(BookPath()));
        std::vector<std::unique_ptr<CAddressEntry>> made;
        for (const Person& p : people) {
            auto entry = std::make_unique<CAddressEntry>(p.nickname, p.email, kEntryTypeContact);
            if (p.active)
                entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
            QCOMPARE(entry->Store(), S_OK);
            made.push_back(std::move(entry));
        }
        if (group) {
            auto team = std::make_unique<CAddressEntry>("team", kGroupEmail, kEntryTypeGroup);
            // The group gets its own copies of the first two people, since it owns its members. A
            // call with `group` set therefore needs at least two people.
            team->AppendMember(std::make_unique<CAddressEntry>(*made[0], false));
            team->AppendMember(std::make_unique<CAddressEntry>(*made[1], false));
            QCOMPARE(team->Store(), S_OK);
        }
    }
    void MakeView() {
        // MakeBook has to come first, as the view fills its list from the current store. The hub
        // learns of the view before it is shown, and the wait makes sure that clicks sent to it
        // land on a laid-out window.
        view_ = std::make_unique<QelAddressBookView>();
        hub_.view = view_.get();
        view_->resize(720, 480);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }
    MainAddressList* List() const { return view_->List(); }
    // Tests find rows by nickname and ask again after each change, so they do not depend on the
    // order of the list. A nickname that is not shown gives -1, which the tests also use to prove
    // that a row is gone.
    int RowOf(const std::string& nickname) const {
        for (int row = 0; row < List()->GetItemCount(); ++row) {
            if (List()->GetEntry(row)->GetDisplayNickname() == nickname)
                return row;
        }
        return -1;
    }
    QPoint RowPoint(int row) const {
        return List()->visualRect(List()->model()->index(row, 1)).center();
    }
    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // An item view takes its mouse events on the viewport, and visualRect gives viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers, RowPoint(row));
    }
    // The book as a fresh store reads it back from the file.
    std::vector<std::string> StoredNicknames() {
        CAddressBookStore reread(BookPath());
        std::vector<std::string> names;
        // A book that cannot be opened gives the same empty answer as a book without entries.
        if (!reread.IsOpened())
            return names;
        MainAddressList list;
        reread.ImportAll(list.Rows(), kFilterContacts | kFilterGroups);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            names.push_back(list.GetEntry(row)->GetDisplayNickname());
        }
        // Sorted so that results compare without regard to the stored order. The comparison goes
        // by character code, which puts capitals first: "Robert" comes before "ann".
        std::sort(names.begin(), names.end());
        return names;
    }
    // True only when the button and the menu command are both enabled. A command that does not
    // exist, or one that disagrees with its button, gives false.
    bool Enabled(int buttonId, int commandId) const {
        const bool button = Control(view_.get(), buttonId)->isEnabled();
        QAction* action = view_->Action(commandId);
        return action != nullptr && action->isEnabled() == button && button;
    }

private slots:
    void initTestCase() {
        QVERIFY(LoadTheme());
        previousHub_ = SetViewHub(&hub_);
        SetShellDocument(&document_);
        // Each setter hands back the runner it replaces. That is how the real wizards are caught
        // here, for cleanup to put back after each test.
        realAdd_ = QelAddressBookView::SetAddContactRunner({});
        realImport_ = QelAddressBookView::SetImportRunner({});
        realNotify_ = QelAddressBookView::SetNotifyRunner({});
    }
    void cleanupTestCase() {
        // Both registrations point at members of this object, so they are undone before it goes.
        SetShellDocument(nullptr);
        SetViewHub(previousHub_);
    }
    void init() {
        test::EnterFreshEnvironment();
        notifier_ = std::make_unique<test::ScriptedNotifier>();
        // Only the total is reset; `depth` returns to zero by itself when the guarded work ends.
        document_.runs = 0;
        // Without a runner the Notify command is off, and with the real one it would open a
        // wizard. An empty function lets the tests see when the command is enabled and click it
        // without a dialog.
        QelAddressBookView::SetNotifyRunner([](QelAddressBookView*) {});
    }
    void cleanup() {
        // The order matters. The hub forgets the view before it is destroyed, the view goes while
        // the store it is attached to still exists, and the store goes before the environment that
        // holds its file.
        hub_.view = nullptr;
        view_.reset();
        SetAddressBookStore(nullptr);
        QelAddressBookView::SetAddContactRunner(realAdd_);
        QelAddressBookView::SetImportRunner(realImport_);
        QelAddressBookView::SetNotifyRunner(realNotify_);
        notifier_.reset();
        test::LeaveEnvironment();
    }

    // Every contact and group of the book is a row; a hidden entry is not,
    // yet the store finds it through the view's list.
    void theListShowsTheBookAndAnswersTheStoresLookUps() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, true);
        {
            // The entry lives only in this block: once it is stored it is destroyed, so the view
            // can know it only from the file.
            auto hidden =
                std::make_unique<CAddressEntry>("cy", "cy@example.org", kEntryTypeContact);
            hidden->SignatureInfo().flags |= ENTRY_FLAG_HIDDEN;
            QCOMPARE(hidden->Store(), S_OK);
        }
        MakeView();
        // Ann, bob and the group make three rows. Cy is counted apart as the one hidden entry.
        QCOMPARE(List()->GetItemCount(), 3);
        QCOMPARE(RowOf("cy"), -1);
        QVERIFY(RowOf("team") >= 0);
        QCOMPARE(List()->GetHiddenCount(), 1);
        QVERIFY(GetAddressBookStore()->GetAddressBookPort() == view_.get());
        CStatusString hidden("cy@example.org");
        // The lookup fills in `hidden.entry` as well as returning a position, and the next check
        // reads the entry from there.
        QVERIFY(GetAddressBookStore()->FindEntryByEmail(hidden) != -1);
        QCOMPARE(hidden.entry->GetEmail(), std::string("cy@example.org"));
        QCOMPARE(GetAddressBookStore()->FindByNickname("bob"), RowOf("bob"));
        // The first row is selected and has the focus.
        QCOMPARE(List()->GetSelectedRows(), std::vector<int>{0});
        // Hint 256 hands the list out.
        IMainAddressList* asked = nullptr;
        // For this hint the object is the address of a pointer, which the view fills in.
        view_->OnUpdate(kHintGetMainAddressList, &asked);
        QVERIFY(asked == List()->Rows());
    }

    void theCommandsFollowTheSelection_data() {
        // Each row gives a selection and the commands expected with it. Edit needs exactly one
        // row, Delete at least one, while Update and Select All need a list that is not empty.
        // Notify does not follow the selection: it is on even with nothing selected, because bob
        // has no signature yet.
        QTest::addColumn<QString>("select");  // "", "ann", "ann,bob", "team", "all"
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("notify");
        QTest::newRow("empty book") << "" << true << false << false << false << false;
        QTest::newRow("none selected") << "" << false << false << false << true << true;
        QTest::newRow("one contact") << "ann" << false << true << true << true << true;
        QTest::newRow("two contacts") << "ann,bob" << false << false << true << true << true;
        QTest::newRow("a group") << "team" << false << true << true << true << true;
        QTest::newRow("every row") << "all" << false << false << true << true << true;
    }
    void theCommandsFollowTheSelection() {
        QFETCH(QString, select);
        QFETCH(bool, empty);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        QFETCH(bool, rows);
        QFETCH(bool, notify);
        if (empty) {
            MakeBook({}, false);
        } else {
            MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, true);
        }
        MakeView();
        // A new view starts with its first row selected, which would spoil the case where nothing
        // is selected.
        List()->clearSelection();
        if (select == "all") {
            // Ctrl+A is sent as a key and not as a command, so the list is given the focus first.
            List()->setFocus();
            QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
        } else if (!select.isEmpty()) {
            bool first = true;
            for (const QString& name : select.split(',')) {
                // The first click is a plain one and replaces the selection; the later ones hold
                // Ctrl and add to it. "ann,bob" thus ends with two rows selected.
                Click(RowOf(name.toStdString()), first ? Qt::NoModifier : Qt::ControlModifier);
                first = false;
            }
        }
        QCOMPARE(Enabled(kBookEdit, ID_BOOK_EDIT), edit);
        QCOMPARE(Enabled(kBookDelete, ID_BOOK_DELETE), remove);
        QCOMPARE(Enabled(kBookUpdate, ID_BOOK_UPDATE), rows);
        QCOMPARE(view_->Action(ID_BOOK_SELECT_ALL)->isEnabled(), rows);
        QCOMPARE(Enabled(kBookNotify, ID_BOOK_NOTIFY), notify);
        // These three are checked in each case, the empty book included, because they depend on
        // neither rows nor selection.
        QVERIFY(view_->Action(ID_BOOK_GET_LATEST_VERSION)->isEnabled());
        QVERIFY(view_->Action(ID_BOOK_PROXY_SETTINGS)->isEnabled());
        QVERIFY(Control(view_.get(), kBookAddGroup)->isEnabled());
    }

    // Notify wants a contact without a signature that was never invited.
    void notifyWantsAnInvitationCandidate() {
        // Both contacts already have a signature and the group does not count, so there is nobody
        // to invite.
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", true}}, true);
        MakeView();
        QVERIFY(!Control(view_.get(), kBookNotify)->isEnabled());
        int runs = 0;
        QelAddressBookView::SetNotifyRunner([&runs](QelAddressBookView*) { ++runs; });
        // The handler is called directly, past the disabled button, to show that it checks for a
        // candidate itself.
        view_->OnNotifyContacts();
        QCOMPARE(runs, 0);
        auto fresh = std::make_unique<CAddressEntry>("dee", "dee@example.org", kEntryTypeContact);
        QCOMPARE(fresh->Store(), S_OK);
        // The view takes the entry over and returns a plain pointer to it. The list owns it from
        // here on, so `dee` is good for as long as the view keeps the row.
        CAddressEntry* dee = view_->AdoptEntry(std::move(fresh));
        QVERIFY(Control(view_.get(), kBookNotify)->isEnabled());
        QTest::mouseClick(Control(view_.get(), kBookNotify), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(document_.runs, 1);  // under the busy guard
        // Changed in memory only. The button does not follow until the hint makes the view look
        // for candidates again.
        dee->SignatureInfo().notified = 1;
        view_->OnUpdate(kHintAddressEntryChanged, dee);
        QVERIFY(!Control(view_.get(), kBookNotify)->isEnabled());
    }

    // Two rows picked with the mouse, DEL, OK in Confirm Delete: the rows
    // leave the list and the file; after the last one Update is disabled.
    void deleteGoesThroughConfirmDelete() {
        MakeBook({{"ann", "ann@example.org", true},
                  {"bob", "bob@example.org", false},
                  {"cy", "cy@example.org", false}},
                 false);
        MakeView();
        Click(RowOf("ann"));
        Click(RowOf("cy"), Qt::ControlModifier);
        bool seen = false;
        int busy = 0;
        // Set up before the key is sent, because the key press returns only after the dialog has
        // closed. The depth is copied inside the callback, as it is back to zero by the time the
        // checks run.
        WhenModal<CConfirmDeleteDlg>(
            [this, &busy](CConfirmDeleteDlg* dialog) {
                busy = document_.depth;
                QCOMPARE(dialog->List()->GetItemCount(), 2);
                // Control 1 is the dialog's OK button; the cancelled case below uses control 2.
                QTest::mouseClick(Control(dialog, 1), Qt::LeftButton);
            },
            &seen);
        QTest::keyClick(List(), Qt::Key_Delete);
        QVERIFY(seen);
        QCOMPARE(busy, 1);
        QCOMPARE(List()->GetItemCount(), 1);
        QCOMPARE(StoredNicknames(), std::vector<std::string>{"bob"});

        // One row, bob, is left. It is deleted with the button this time, so both ways into the
        // dialog are covered, and the list becomes empty for the checks on the commands.
        Click(0);
        WhenModal<CConfirmDeleteDlg>([](CConfirmDeleteDlg* dialog) {
            QTest::mouseClick(Control(dialog, 1), Qt::LeftButton);
        });
        QTest::mouseClick(Control(view_.get(), kBookDelete), Qt::LeftButton);
        QCOMPARE(List()->GetItemCount(), 0);
        QVERIFY(StoredNicknames().empty());
        QVERIFY(!Control(view_.get(), kBookUpdate)->isEnabled());
        QVERIFY(!Control(view_.get(), kBookDelete)->isEnabled());
        QVERIFY(!view_->Action(ID_BOOK_SELECT_ALL)->isEnabled());
    }

    // Cancel in Confirm Delete keeps every row.
    void cancelledDeleteKeepsTheRows() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, false);
        MakeView();
        view_->OnSelectAll();
        WhenModal<CConfirmDeleteDlg>([](CConfirmDeleteDlg* dialog) {
            QTest::mouseClick(Control(dialog, 2), Qt::LeftButton);
        });
        QTest::mouseClick(Control(view_.get(), kBookDelete), Qt::LeftButton);
        QCOMPARE(List()->GetItemCount(), 2);
        // The file is read as well as the list, so a delete that wrote before it was confirmed
        // would be caught.
        QCOMPARE(StoredNicknames().size(), size_t(2));
    }

    // Enter released in the list edits the one selected contact; the new
    // nickname shows in the row and is in the file.
    void enterEditsTheSelectedContact() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, true);
        MakeView();
        Click(RowOf("bob"));
        int dialogId = 0;
        int busy = 0;
        WhenModal<CEditEntryDlg>([&dialogId, &busy, this](CEditEntryDlg* dialog) {
            // Copied out here, since the dialog cannot be asked once the key press below has
            // returned.
            dialogId = dialog->DialogId();
            busy = document_.depth;
            // With the old name selected, typing replaces it; otherwise the text would be added to
            // "bob".
            dialog->NicknameEdit()->selectAll();
            QTest::keyClicks(dialog->NicknameEdit(), "Robert");
            QTest::mouseClick(Control(dialog, 1), Qt::LeftButton);
        });
        List()->setFocus();
        // keyClick sends both the press and the release, and the release is what opens the dialog.
        QTest::keyClick(List(), Qt::Key_Return);
        QCOMPARE(dialogId, kEditContactTemplate);
        QCOMPARE(busy, 1);
        QVERIFY(RowOf("Robert") >= 0);
        // The row was renamed and not joined by a second one: the old nickname must be gone from
        // the list.
        QCOMPARE(RowOf("bob"), -1);
        QCOMPARE(StoredNicknames(), (std::vector<std::string>{"Robert", "ann", "team"}));
        // The change has to be announced to the views, and it must be the last hint they got.
        QCOMPARE(hub_.hints.back(), kHintAddressEntryChanged);
    }

    // A double-click on a group opens Edit Group; with two rows selected the
    // Edit command does nothing.
    void doubleClickEditsAGroupAndTwoRowsEditNothing() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, true);
        MakeView();
        int dialogId = 0;
        Click(RowOf("team"));
        WhenModal<CEditEntryDlg>([&dialogId](CEditEntryDlg* dialog) {
            dialogId = dialog->DialogId();
            // The dialog is cancelled, since the test only asks which template opened for a group.
            QTest::mouseClick(Control(dialog, 2), Qt::LeftButton);
        });
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           RowPoint(RowOf("team")));
        QCOMPARE(dialogId, kEditGroupTemplate);

        Click(RowOf("ann"));
        Click(RowOf("bob"), Qt::ControlModifier);
        // Each dialog runs under the busy guard, so an unchanged count proves that neither the
        // command nor the Enter key opened one. No callback is waiting to close a dialog here.
        const int runs = document_.runs;
        view_->OnEditSelection();
        QTest::keyClick(List(), Qt::Key_Return);
        QCOMPARE(document_.runs, runs);
        QCOMPARE(List()->GetSelectedRows().size(), size_t(2));
    }

    // Add Group: two contacts picked, a name typed, OK: the group is one new
    // row, held by the list.
    void aNewGroupBecomesOneRow() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, false);
        MakeView();
        WhenModal<CNewGroupDlg>([](CNewGroupDlg* dialog) {
            // The dialog is worked in the user's order: both contacts are selected in the source
            // list, moved into the group with Add, then the group is named and confirmed.
            dialog->Form().source->selectAll();
            QTest::mouseClick(Control(dialog, kGroupAddButtonId), Qt::LeftButton);
            QTest::keyClicks(dialog->Form().name, "friends");
            QTest::mouseClick(Control(dialog, 1), Qt::LeftButton);
        });
        QTest::mouseClick(Control(view_.get(), kBookAddGroup), Qt::LeftButton);
        // Two contacts and one group make 3. A group adopted twice, once by the dialog and once by
        // a hint, would make 4.
        QCOMPARE(List()->GetItemCount(), 3);
        const int row = RowOf("friends");
        QVERIFY(row >= 0);
        QVERIFY(List()->GetEntry(row)->IsGroup());
        QCOMPARE(StoredNicknames(), (std::vector<std::string>{"ann", "bob", "friends"}));
    }

    // The hand-over adds a row (or a hidden entry); hint 1 on its own never
    // does, so an entry that someone else keeps is never taken.
    void onlyTheHandOverAddsEntries() {
        MakeBook({{"ann", "ann@example.org", true}}, false);
        MakeView();
        auto kept = std::make_unique<CAddressEntry>("eve", "eve@example.org", kEntryTypeContact);
        // The test still owns `kept` and destroys it at the end. If the view took it from the
        // hint, it would be freed twice.
        view_->OnUpdate(kHintAddressEntryChanged, kept.get());
        QCOMPARE(List()->GetItemCount(), 1);
        QCOMPARE(List()->GetHiddenCount(), 0);

        auto shown = std::make_unique<CAddressEntry>("fay", "fay@example.org", kEntryTypeContact);
        QCOMPARE(shown->Store(), S_OK);
        // Ownership passes to the store, which gives the entry to the view's list; the row count
        // goes from 1 to 2. The entry was stored beforehand, so the file and the list agree.
        QVERIFY(GetAddressBookStore()->HandOverEntry(std::move(shown)) != nullptr);
        QCOMPARE(List()->GetItemCount(), 2);
        QVERIFY(RowOf("fay") >= 0);

        // A hidden entry made for a recipient: adopted by the store, told by
        // hint 1, kept once, found by e-mail.
        CStatusString recipient("gus@example.org");
        QCOMPARE(recipient.CreateHiddenEntry("draft-1"), S_OK);
        QCOMPARE(List()->GetItemCount(), 2);
        // One hidden entry and not two: the store has adopted it already when the hint arrives,
        // and the hint must not add it again.
        QCOMPARE(List()->GetHiddenCount(), 1);
        CStatusString probe("gus@example.org");
        QVERIFY(GetAddressBookStore()->FindEntryByEmail(probe) != -1);
        // Compared as pointers, so the lookup must return the very entry the list holds and not a
        // copy read from the file.
        QVERIFY(probe.entry == List()->GetHiddenEntry(0));
    }

    // Update Orvek Signatures runs over the rows under the busy guard.
    void updateSignaturesRunsOverTheRows() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, false);
        MakeView();
        bool seen = false;
        int busy = 0;
        WhenModal<CUpdateSignaturesDlg>(
            [this, &busy](CUpdateSignaturesDlg* dialog) {
                busy = document_.depth;
                // Rejected as soon as it is up. What counts here is that the dialog opened inside
                // the guard, not what an update does.
                dialog->reject();
            },
            &seen);
        QTest::mouseClick(Control(view_.get(), kBookUpdate), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(busy, 1);
    }

    // The wizards run under the busy guard; without one their commands are
    // off.
    void theWizardsRunUnderTheBusyGuard() {
        // Ann has no signature, so there is somebody to notify. If Notify is off below, the
        // missing runner is the reason and not the lack of a candidate.
        MakeBook({{"ann", "ann@example.org", false}}, false);
        QelAddressBookView::SetAddContactRunner({});
        QelAddressBookView::SetImportRunner({});
        QelAddressBookView::SetNotifyRunner({});
        MakeView();
        QVERIFY(!Control(view_.get(), kBookAddNew)->isEnabled());
        QVERIFY(!Control(view_.get(), kBookImport)->isEnabled());
        QVERIFY(!Control(view_.get(), kBookNotify)->isEnabled());
        // The view is made again once the runners are set, so that its commands are worked out
        // with them in place.
        view_.reset();
        std::vector<int> depths;
        const auto runner = [this, &depths](QelAddressBookView*) {
            depths.push_back(document_.depth);
        };
        QelAddressBookView::SetAddContactRunner(runner);
        QelAddressBookView::SetImportRunner(runner);
        QelAddressBookView::SetNotifyRunner(runner);
        MakeView();
        QTest::mouseClick(Control(view_.get(), kBookAddNew), Qt::LeftButton);
        QTest::mouseClick(Control(view_.get(), kBookImport), Qt::LeftButton);
        QTest::mouseClick(Control(view_.get(), kBookNotify), Qt::LeftButton);
        List()->setFocus();
        // Ctrl+N goes to the view itself and must start a wizard as a button does; it accounts for
        // the fourth entry in `depths`.
        QTest::keyClick(view_.get(), Qt::Key_N, Qt::ControlModifier);
        // Four starts, each seen at depth 1: none ran outside the guard and none took it twice.
        QCOMPARE(depths, (std::vector<int>{1, 1, 1, 1}));
    }

    // Add New, Import and Notify Contact(s) open the address book's own
    // wizards over the view.
    void theButtonsOpenTheWizards_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("wizard");
        // The wizards are named by the class name Qt reports, so the test can tell them apart
        // without including their headers.
        QTest::newRow("Add New") << kBookAddNew << "vantrel::CAddContactFrame";
        QTest::newRow("Import") << kBookImport << "vantrel::CQelImportAddressBookFrame";
        QTest::newRow("Notify") << kBookNotify << "vantrel::CQelNotifyContactsFrame";
    }
    void theButtonsOpenTheWizards() {
        QFETCH(int, button);
        QFETCH(QString, wizard);
        // Puts the real wizard in place of the empty function that init set; it has to happen
        // before the view is made.
        QelAddressBookView::SetNotifyRunner(realNotify_);
        MakeBook({{"ann", "ann@example.org", false}}, false);
        MakeView();
        QString shown;
        int busy = 0;
        // WhenModal needs the dialog's type when it is compiled, and here the type is just a text
        // in the table, so the callback takes whatever modal widget is up and asks for its class
        // name.
        QTimer::singleShot(0, [&shown, &busy, this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            shown = QString::fromLatin1(modal->metaObject()->className());
            busy = document_.depth;
            // Ends the wizard as cancelled, so that the click below returns. A cancelled wizard
            // must leave the one row as it was.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        });
        QVERIFY(Control(view_.get(), button)->isEnabled());
        QTest::mouseClick(Control(view_.get(), button), Qt::LeftButton);
        QCOMPARE(shown, wizard);
        QCOMPARE(busy, 1);
        QCOMPARE(List()->GetItemCount(), 1);
    }

    // The view going early leaves the book open: later writes still work
    // and the store only loses its list.
    void theStoreOutlivesTheView() {
        MakeBook({{"ann", "ann@example.org", true}}, false);
        MakeView();
        // Cleared first, as in cleanup, so that no hint reaches the view while it is being
        // destroyed.
        hub_.view = nullptr;
        view_.reset();
        CAddressBookStore* store = GetAddressBookStore();
        QVERIFY(store != nullptr);
        QVERIFY(store->IsOpened());
        QVERIFY(store->GetAddressBookPort() == nullptr);
        // Ann is still in the file, but lookups by e-mail go through the view's list. With the
        // list gone the store answers -1.
        QCOMPARE(store->FindByEmail("ann@example.org"), -1);
        auto later = std::make_unique<CAddressEntry>("hal", "hal@example.org", kEntryTypeContact);
        // Saving needs the store alone, so it works while no view is there to show the new row.
        QCOMPARE(later->Store(), S_OK);
        QCOMPARE(StoredNicknames(), (std::vector<std::string>{"ann", "hal"}));
        // A new view finds both.
        MakeView();
        // The new view reads the file again and so also shows hal, who was never handed to a list.
        QCOMPARE(List()->GetItemCount(), 2);
    }
    // The program's main window: the navigation bar's Address Book button
    // brings the view, its menus take the menu bar, and its keys work.
    void theMainWindowSwitchesToTheView() {
        MakeBook({{"ann", "ann@example.org", true}, {"bob", "bob@example.org", false}}, false);
        // Has to come before the main view is created, so that the main view knows how to make the
        // Address Book view.
        QelAddressBookView::Register();
        QelMainFrame frame(nullptr);
        frame.LoadFrame();
        QelMainView* main = frame.CreateMainView();
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // This view belongs to the frame and not to `view_`, so the helpers List, RowOf and Click
        // do not apply to it and the list is reached through `view`.
        auto* view = qobject_cast<QelAddressBookView*>(main->View(kViewAddressBook));
        QVERIFY(view != nullptr);
        QVERIFY(GetAddressBookStore()->GetAddressBookPort() == view);
        QelLeftNavBarView* bar = main->NavigationBar();
        // Item 2 of the bar is the Address Book button; the view id checked next confirms it.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->ItemRect(2).center());
        QCOMPARE(main->CurrentViewId(), kViewAddressBook);
        QVERIFY(view->isVisible());
        QStringList menus;
        for (QAction* entry : frame.menuBar()->actions())
            menus << entry->text();
        // On a failure the message lists the menus that were found.
        QVERIFY2(menus.contains(QStringLiteral("&Tools")), qPrintable(menus.join(',')));
        QCOMPARE(view->List()->GetItemCount(), 2);
        view->List()->setFocus();
        QTest::keyClick(view->List(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->List()->GetSelectedRows().size(), size_t(2));
        // Alt+1 goes to Compose, the bar's button back.
        QTest::keyClick(view->List(), Qt::Key_1, Qt::AltModifier);
        QCOMPARE(main->CurrentViewId(), kViewCompose);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->ItemRect(2).center());
        QCOMPARE(main->CurrentViewId(), kViewAddressBook);
        QVERIFY(view->List()->isVisible());
        // The registration is kept for the whole program, so it is taken back here and does not
        // reach beyond this test.
        RegisterMailView(kViewAddressBook, nullptr);
    }
};

// The macro creates the QApplication the widgets need and runs the private slots in turn, with
// init and cleanup around each one and a slot ending in _data feeding the test of the same name.
// The class is declared in this source file, so its moc output is included below it.
QTEST_MAIN(AddressBookViewTest)
#include "AddressBookViewTest.moc"
