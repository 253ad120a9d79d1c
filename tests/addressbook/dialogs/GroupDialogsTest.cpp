// New Group, Edit Group and Edit Contact driven through their controls: an
// edited entry keeps its id, memberships and signature state; a taken name
// leaves it whole and the dialog open; a member goes in once.
#include <QLineEdit>
#include <QTest>

#include "addressbook/dialogs/EditEntryDlg.h"
#include "addressbook/dialogs/NewGroupDlg.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"

using namespace vantrel;

// Types, selects and clicks in the group and contact dialogs, then reads the result back from the
// store by entry id, so that a pass means the change was written and not just displayed. MakeBook
// gives every case the same start: contacts ann and bob, and groups team and crew that each hold
// ann. The edit dialogs also receive the main list's rows, and the cases look up the entry to edit
// in that list by nickname. annId_ carries ann's id from MakeBook to the checks.
class GroupDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;
    platform::EntryId annId_;

    void MakeBook() {
        book_ = std::make_unique<test::BookFixture>();
        QVERIFY(book_->fx->Add("ann", "ann@example.org"));
        QVERIFY(book_->fx->Add("bob", "bob@example.org"));
        // The added contacts are read into fx->list here, which is what lets GetEntry(0) hand back
        // ann.
        book_->fx->Reload();
        CAddressEntry* ann = book_->fx->list.GetEntry(0);
        // The active flag is saved to the store so that a later rename has a signature state it
        // could lose.
        ann->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
        QCOMPARE(ann->StampAndSave(kEntryPropSignatureInfo), S_OK);
        annId_ = ann->GetEntryId();
        // Two groups hold ann, so the rename case can check more than one membership.
        for (const char* name : {"team", "crew"}) {
            auto group = std::make_unique<CAddressEntry>(name, kGroupEmail, kEntryTypeGroup);
            group->AppendMember(std::make_unique<CAddressEntry>(*ann, false));
            QCOMPARE(group->Store(), S_OK);
        }
        // Loaded last, so the main list sees the saved flag and both groups.
        book_->LoadMain();
    }
    // ClearAndSelect leaves exactly this row selected, whatever was selected before.
    static void SelectRow(AddressListBase* list, int row) {
        list->selectionModel()->select(
            list->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Works through key events, as a user would, so the dialog's own reactions to editing run. The
    // old text has to be deleted first, or the new text would be added to it.
    static void Retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void cleanup() { book_.reset(); }

    void aRenamedContactKeepsItsIdMembershipsAndSignature() {
        MakeBook();
        CAddressEntry* ann = book_->Row("ann");
        CEditEntryDlg dlg(nullptr, ann, kEditContactTemplate, book_->main->Rows());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.EmailEdit()->text(), QString("ann@example.org"));
        // The address of an existing contact can be seen but not edited here; the nickname is what
        // this case changes.
        QVERIFY(dlg.EmailEdit()->isReadOnly());
        Retype(dlg.NicknameEdit(), "Annie");
        test::ClickButton(&dlg, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Opening by the id noted before the edit shows that the rename kept the entry instead of
        // replacing it.
        auto stored = book_->fx->store().OpenEntry(annId_);
        QVERIFY(stored);
        QCOMPARE(QString::fromStdString(stored->GetDisplayNickname()), QString("Annie"));
        QVERIFY(stored->IsActive());
        for (const char* name : {"team", "crew"}) {
            // The calls whose members are read afterwards pass true as the second argument.
            auto group = book_->fx->store().OpenEntry(book_->Row(name)->GetEntryId(), true);
            QCOMPARE(group->GetMembers().size(), size_t(1));
            // The member still carries ann's id, so the group refers to the same contact after the
            // rename.
            QVERIFY(group->GetMembers()[0]->GetEntryId() == annId_);
        }
    }

    void aTakenContactNameKeepsTheDialogOpen() {
        MakeBook();
        CEditEntryDlg dlg(nullptr, book_->Row("ann"), kEditContactTemplate, book_->main->Rows());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The stored name is "bob", so the refusal of "BOB" shows that names are compared without
        // regard to case.
        Retype(dlg.NicknameEdit(), "BOB");
        test::ClickButton(&dlg, 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(book_->notifier.shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(book_->notifier.shown[0].caption),
                 QString("Duplicate Name Entered"));
        // A change of case alone is the same contact's name.
        Retype(dlg.NicknameEdit(), "ANN");
        // The dialog refused one name and is still usable: the second click on the same button
        // accepts.
        test::ClickButton(&dlg, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(QString::fromStdString(book_->fx->store().OpenEntry(annId_)->GetDisplayNickname()),
                 QString("ANN"));
    }

    void aGroupRenamedToATakenNameStaysWhole() {
        MakeBook();
        CAddressEntry* team = book_->Row("team");
        CEditEntryDlg dlg(nullptr, team, kEditGroupTemplate, book_->main->Rows());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.Form().members->GetItemCount(), 1);
        // The book has four entries, but the two groups are not offered as members, which leaves
        // ann and bob.
        QCOMPARE(dlg.Form().source->GetItemCount(), 2);  // contacts only
        // "Crew" clashes with the existing "crew", again by a match that ignores case.
        Retype(dlg.Form().name, "Crew");
        test::ClickButton(&dlg, 1);
        QVERIFY(dlg.isVisible());
        // Read while the dialog is still open: the refused click must have written neither the
        // name nor the members.
        auto stored = book_->fx->store().OpenEntry(team->GetEntryId(), true);
        QCOMPARE(QString::fromStdString(stored->GetDisplayNickname()), QString("team"));
        QCOMPARE(stored->GetMembers().size(), size_t(1));
        // Add bob, rename: the same group, new members.
        SelectRow(dlg.Form().source, 1);
        test::ClickButton(&dlg, kGroupAddButtonId);
        Retype(dlg.Form().name, "squad");
        test::ClickButton(&dlg, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The same id now gives the new name and two members, ann from before and bob just added.
        stored = book_->fx->store().OpenEntry(team->GetEntryId(), true);
        QCOMPARE(QString::fromStdString(stored->GetDisplayNickname()), QString("squad"));
        QCOMPARE(stored->GetMembers().size(), size_t(2));
    }

    void newGroupTakesEachContactOnceAndMayBeEmpty() {
        MakeBook();
        {
            // Each dialog lives in its own block, so the first is destroyed before the second is
            // built.
            CNewGroupDlg dlg(nullptr);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // With no name typed and no contact selected, both the accept button and the add
            // button start disabled.
            QVERIFY(!FindControl(&dlg, 1)->isEnabled());
            QVERIFY(!FindControl(&dlg, kGroupAddButtonId)->isEnabled());
            SelectRow(dlg.Form().source, 0);
            test::ClickButton(&dlg, kGroupAddButtonId);
            // The source row is still selected, so the second click offers the same contact again;
            // the member count must stay at 1.
            test::ClickButton(&dlg, kGroupAddButtonId);
            QCOMPARE(dlg.Form().members->GetItemCount(), 1);
            QTest::keyClicks(dlg.Form().name, "family");
            test::ClickButton(&dlg, 1);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            auto stored = book_->fx->store().OpenEntry(dlg.CreatedGroup()->GetEntryId(), true);
            QCOMPARE(stored->GetMembers().size(), size_t(1));
        }
        {
            CNewGroupDlg dlg(nullptr);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QTest::keyClicks(dlg.Form().name, "a;b");
            test::ClickButton(&dlg, 1);
            QVERIFY(dlg.isVisible());  // a ';' is refused
            // The refused text is still in the field, hence Retype and not plain key clicks.
            Retype(dlg.Form().name, "nobody");
            test::ClickButton(&dlg, 1);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // No member was added before accepting, so a group with a valid name and no members is
            // created and stored.
            QVERIFY(dlg.CreatedGroup() != nullptr);
            QVERIFY(book_->fx->store().OpenEntry(dlg.CreatedGroup()->GetEntryId()) != nullptr);
        }
    }
};

QTEST_MAIN(GroupDialogsTest)
#include "GroupDialogsTest.moc"
