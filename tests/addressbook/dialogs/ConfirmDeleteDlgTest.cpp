// Confirm Delete deletes exactly the chosen entries, by id, and keeps the
// rows whose deletion failed.
#include <QTest>

#include "addressbook/dialogs/ConfirmDeleteDlg.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"

using namespace vantrel;

// Drives the delete confirmation through clicks on a shown dialog and then checks the main list,
// the store and the notifier. A case first builds its book with MakeBook, then marks rows with
// Select, and only after that constructs the dialog, which takes its entries from the main list's
// selection. The dialog is a local of the case, so it is gone before cleanup drops the book it
// points into.
class ConfirmDeleteDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;

    void MakeBook() {
        book_ = std::make_unique<test::BookFixture>();
        for (int i = 0; i < 8; ++i) {
            QVERIFY(
                book_->fx->Add("c" + std::to_string(i), "c" + std::to_string(i) + "@example.org"));
        }
        book_->LoadMain();
        QCOMPARE(book_->main->GetItemCount(), 8);
    }
    void Select(std::initializer_list<int> rows) {
        // Select without Clear adds to what is already selected, so {2, 5, 7} ends as three
        // selected rows.
        for (int row : rows) {
            book_->main->selectionModel()->select(
                book_->main->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void cleanup() { book_.reset(); }

    void deletesExactlyTheSelectedEntries() {
        MakeBook();
        Select({2, 5, 7});
        // The ids are noted before the click because row numbers shift once entries leave the
        // list. Rows 2, 5 and 7 go to chosen, the other five to kept.
        std::vector<platform::EntryId> chosen, kept;
        for (int row = 0; row < 8; ++row) {
            (row == 2 || row == 5 || row == 7 ? chosen : kept)
                .push_back(book_->main->GetEntry(row)->GetEntryId());
        }
        CConfirmDeleteDlg dlg(nullptr, book_->main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.List()->GetItemCount(), 3);
        // Another window adds a row while the dialog is open.
        book_->main->AdoptEntry(std::make_unique<CAddressEntry>("late", "late@example.org", 6));
        // Id 1 is the button that accepts, id 2 the one that rejects.
        test::ClickButton(&dlg, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // 8 rows plus the late one, less the 3 deleted, leaves 6.
        QCOMPARE(book_->main->GetItemCount(), 6);
        for (const auto& id : chosen)
            QVERIFY(!book_->fx->store().OpenEntry(id));
        for (const auto& id : kept)
            QVERIFY(book_->fx->store().OpenEntry(id) != nullptr);
        // The late row was never selected, so it has to outlive the deletion.
        QVERIFY(book_->Row("late") != nullptr);
        QVERIFY(book_->notifier.shown.empty());
    }

    void failedDeletionsKeepTheirRowsAndAreReportedOnce() {
        MakeBook();
        Select({2, 5, 7});
        CConfirmDeleteDlg dlg(nullptr, book_->main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Closing the store after the dialog is up makes each of the three deletions fail: 8 rows
        // stay, FailedCount is 3, and the notifier gets one message rather than three.
        book_->fx->store().Close();
        test::ClickButton(&dlg, 1);
        QCOMPARE(book_->main->GetItemCount(), 8);
        QCOMPARE(dlg.FailedCount(), 3);
        QCOMPARE(book_->notifier.shown.size(), size_t(1));
    }

    void cancelDeletesNothing() {
        MakeBook();
        Select({0});
        CConfirmDeleteDlg dlg(nullptr, book_->main.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        test::ClickButton(&dlg, 2);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(book_->main->GetItemCount(), 8);
    }
};

// Supplies main() and runs the private slots. The .moc include that follows is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ConfirmDeleteDlgTest)
#include "ConfirmDeleteDlgTest.moc"
