// Lookup Address: appending by nickname or e-mail with the separator rules,
// OK following the texts, and the place it reopens at.
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "addressbook/dialogs/LookupAddressDlg.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/addressbook/dialogs/DialogTestSupport.h"

using namespace vantrel;

// Checks how chosen entries become recipient text, when OK is available, and where the dialog
// opens. Before each case init fills a fresh book with a contact that has a nickname, one that has
// none, and a group. Texts go into the dialog through its public members before show and are read
// back from them after OK. The position is carried from one dialog to the next through the
// settings, and placementTable checks the placement arithmetic without opening a dialog.
class LookupAddressDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::BookFixture> book_;

    // Rows are found by e-mail so that the cases need not know the list's order. A group is found
    // by its fixed text "distribution list"; -1 means no match.
    static int RowOf(const LookupAddressList& list, const std::string& email) {
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (list.GetEntryAt(row)->GetEmail() == email)
                return row;
        }
        return -1;
    }
    static void Select(LookupAddressList* list, std::initializer_list<int> rows) {
        // Clearing first keeps an earlier choice from being appended again by the next button.
        list->clearSelection();
        for (int row : rows) {
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void init() {
        book_ = std::make_unique<test::BookFixture>();
        QVERIFY(book_->fx->Add("ann", "ann@example.org"));
        QVERIFY(book_->fx->Add("", "nonick@example.org"));
        QVERIFY(book_->fx->Add("team", "distribution list", kEntryTypeGroup));
    }
    void cleanup() { book_.reset(); }

    void appendsByNicknameOrEmailWithTheSeparatorRules() {
        CLookupAddressDlg dlg(nullptr, true);
        // The text already ends in a separator, so appending ann adds only a space: "carl;"
        // becomes "carl; ann", with no second semicolon.
        dlg.m_toText = "carl;";
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        LookupAddressList* list = dlg.List();
        QCOMPARE(list->GetItemCount(), 3);
        Select(list, {RowOf(*list, "ann@example.org")});
        test::ClickButton(&dlg, kLookupToButtonId);
        QCOMPARE(dlg.ToEdit()->toPlainText(), QString("carl; ann"));
        // The contact without a nickname is written as its e-mail, the group by its name. The
        // order of the two is left open, so both results pass.
        Select(list, {RowOf(*list, "nonick@example.org"), RowOf(*list, "distribution list")});
        test::ClickButton(&dlg, kLookupCcButtonId);
        const QString cc = dlg.CcEdit()->toPlainText();
        QVERIFY2(cc == "nonick@example.org; team" || cc == "team; nonick@example.org",
                 qPrintable(cc));
        test::ClickButton(&dlg, kLookupOkId);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // OK copies the edited texts back into the members the caller reads.
        QCOMPARE(dlg.m_toText, QString("carl; ann"));
        QCOMPARE(dlg.m_ccText, cc);
    }

    void okFollowsTheTextsAndEnterOnCancelCancels() {
        CLookupAddressDlg dlg(nullptr, false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.OkButton()->isEnabled());
        // A single character in Cc is enough to enable OK; To stays empty.
        QTest::keyClicks(dlg.CcEdit(), "x");
        QVERIFY(dlg.OkButton()->isEnabled());
        // A double-click appends to Cc when To is not first.
        const QRect cell = dlg.List()->visualRect(dlg.List()->model()->index(0, 0));
        // visualRect is in viewport coordinates, so the mouse events go to the viewport and not to
        // the list widget.
        QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(dlg.List()->viewport(), Qt::LeftButton, {}, cell.center());
        // Only the start is compared, because the entry in row 0 depends on the list's order.
        QVERIFY2(dlg.CcEdit()->toPlainText().startsWith("x; "),
                 qPrintable(dlg.CcEdit()->toPlainText()));
        QWidget* cancel = FindControl(&dlg, 2);
        // With the focus on Cancel, OnOK must reject even though the Cc text has enabled OK.
        cancel->setFocus();
        dlg.OnOK();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void reopensWhereItWasAndComesBackOnScreen() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        {
            CLookupAddressDlg dlg(nullptr, true);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Offsets from the available area keep the spot on screen whatever the desktop size.
            // The dialog is then cancelled, so the position has to be remembered without an OK.
            dlg.move(screen.left() + 40, screen.top() + 30);
            test::ClickButton(&dlg, 2);
        }
        {
            CLookupAddressDlg dlg(nullptr, true);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QCOMPARE(dlg.pos(), QPoint(screen.left() + 40, screen.top() + 30));
            test::ClickButton(&dlg, 2);
        }
        // Stores a 580 by 450 rectangle far off to the lower right, and 0 reports that it was
        // written. The dialog must then overlap the screen again and be no smaller than that size.
        QCOMPARE(WriteConfigRect(kConfigComposeLookupPos, Rect{5000, 5000, 5580, 5450}), 0);
        CLookupAddressDlg dlg(nullptr, true);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(screen.intersects(dlg.geometry()));
        QVERIFY(dlg.width() >= 580 && dlg.height() >= 450);
    }

    void placementTable() {
        // The parent's centre is (400, 350). A 580 by 450 dialog reaches 290 and 225 to each side
        // of it, which gives 110, 125, 690, 575. Without a parent the screen's centre (512, 384)
        // gives 222, 159, 802, 609. In both cases the size passed in is used; only a stored
        // rectangle that is on screen keeps its own 600 by 500.
        const Rect screen{0, 0, 1024, 768};
        const Rect parent{100, 100, 700, 600};
        // Stored and on screen: used as it is.
        QVERIFY((LookupDialogPlacement(true, Rect{10, 20, 610, 520}, screen, parent, 580, 450) ==
                 Rect{10, 20, 610, 520}));
        // Off screen: centred over the parent.
        QVERIFY((LookupDialogPlacement(true, Rect{3000, 20, 3600, 520}, screen, parent, 580, 450) ==
                 Rect{110, 125, 690, 575}));
        // Nothing stored and no parent: centred on the screen.
        QVERIFY((LookupDialogPlacement(false, Rect{}, screen, Rect{}, 580, 450) ==
                 Rect{222, 159, 802, 609}));
    }
};

QTEST_MAIN(LookupAddressDlgTest)
#include "LookupAddressDlgTest.moc"
