// The address lists: their names, columns and titles, Fill through the
// store, the main list's hidden entries and change count.
#include <QHeaderView>
#include <QTest>

#include "addressbook/lists/AddressLists.h"
#include "addressbook/lists/MainAddressList.h"
#include "foundation/ui/theme/Theme.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Exercises the address lists as Qt widgets, each test in an environment entered by init and left
// by cleanup, with the theme loaded once before them all. Tests fill a list for a column count and
// a filter, then read titles, widths, rows and hidden entries back through its public methods.
// This counter is shared by all CountedEntry objects and shows whether a list has deleted what it
// was given.
int g_liveEntries = 0;

// Counts up when built and down when destroyed, so the counter returns to zero only if the list
// really destroys each entry it owns.
class CountedEntry final : public CAddressEntry {
public:
    CountedEntry(const char* nickname, const char* email) : CAddressEntry(nickname, email, 6) {
        ++g_liveEntries;
    }
    ~CountedEntry() override { --g_liveEntries; }
};

// Asks the model for the header text in the display role, so the titles compared are those a
// header view would draw.
std::vector<QString> Titles(const ListBase& list) {
    std::vector<QString> titles;
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        titles.push_back(list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return titles;
}

std::vector<int> Widths(const ListBase& list) {
    std::vector<int> widths;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        widths.push_back(list.GetColumnWidth(c));
    return widths;
}

}  // namespace

class AddressListsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    // Every list is held through a pointer to AddressListBase, so the name must come from the
    // object itself and not from the pointer's type. A new list class needs its own row here.
    void everyListKeepsItsLayoutUnderItsOwnName() {
        const std::pair<std::unique_ptr<AddressListBase>, const char*> lists[] = {
            {std::make_unique<AddressListBase>(), "AddressListBase"},
            {std::make_unique<MainAddressList>(), "MainAddressList"},
            {std::make_unique<AddFromAddressList>(), "AddFromAddressList"},
            {std::make_unique<AddToAddressList>(), "AddToAddressList"},
            {std::make_unique<EditFromAddressList>(), "EditFromAddressList"},
            {std::make_unique<EditToAddressList>(), "EditToAddressList"},
            {std::make_unique<LookupAddressList>(), "LookupAddressList"},
            {std::make_unique<DeleteAddressList>(), "DeleteAddressList"},
            {std::make_unique<ImportSelectAddressList>(), "ImportSelectAddressList"},
            {std::make_unique<ImportAddressCompleteList>(), "ImportAddressCompleteList"},
            {std::make_unique<NotifySelectAddressList>(), "NotifySelectAddressList"},
            {std::make_unique<NotifyStatusAddressList>(), "NotifyStatusAddressList"},
        };
        for (const auto& [list, name] : lists) {
            QCOMPARE(QString(static_cast<ListBase&>(*list).GetListName()), QString(name));
        }
    }

    // With three columns the first is Status, drawn as an image. With two it is dropped and the
    // others move left, so column 0 becomes Nickname with width 150.
    void threeAndTwoColumnListsShowTheirTitlesAndWidths() {
        LookupAddressList three;
        three.Fill(3, 0, 2);
        QCOMPARE(Titles(three), (std::vector<QString>{"Status", "Nickname", "Email Address"}));
        QCOMPARE(Widths(three), (std::vector<int>{120, 150, 250}));
        QVERIFY(three.IsImageColumn(0));
        QVERIFY(!three.GetImageInfo(0).isEmpty());
        LookupAddressList two;
        two.Fill(2, 0, 1);
        QCOMPARE(Titles(two), (std::vector<QString>{"Nickname", "Email Address"}));
        QCOMPARE(Widths(two), (std::vector<int>{150, 250}));
        QVERIFY(!two.IsImageColumn(0));
    }

    void fillShowsTheFilteredEntriesAndKeepsHiddenOnesAside() {
        test::StoreFixture fx;
        QVERIFY(fx.Add("ann", "ann@example.org"));
        QVERIFY(fx.Add("bob", "bob@example.org"));
        QVERIFY(fx.Add("team", "distribution list", kEntryTypeGroup));
        // An entry without a nickname that is saved directly; the main list has to recognise it as
        // hidden when it is filled.
        auto hidden = std::make_unique<CAddressEntry>("", "stranger@example.org", 6);
        QCOMPARE(hidden->Save(), S_OK);

        MainAddressList main;
        fx.store().SetAddressBookPort(nullptr);
        main.Fill(3, kFilterContacts | kFilterGroups, 2);
        // Four entries were saved: two contacts and a group become rows, while the one without a
        // nickname is only counted as hidden.
        QCOMPARE(main.GetItemCount(), 3);
        QCOMPARE(main.GetHiddenCount(), 1);
        QCOMPARE(QString::fromStdString(main.GetHiddenEntry(0)->GetEmail()),
                 QString("stranger@example.org"));

        AddFromAddressList contacts;
        contacts.Fill(2, kFilterContacts, 1);
        // The contact filter leaves out the group, and the hidden entry does not become a row here
        // either, so ann and bob remain.
        QCOMPARE(contacts.GetItemCount(), 2);
        for (int row = 0; row < contacts.GetItemCount(); ++row) {
            QVERIFY(!contacts.GetEntryAt(row)->IsGroup());
        }
    }

    void theMainListCountsEveryChangeOfItsRows() {
        MainAddressList main;
        main.Fill(3, 0, 2);
        uint64_t last = main.GetChangeCount();
        // Reports whether the count has moved since the previous call and remembers the new value.
        // It must therefore be called after every step, or one step's change would be credited to
        // the next. How far the count moves is left open.
        auto changed = [&] {
            const bool moved = main.GetChangeCount() != last;
            last = main.GetChangeCount();
            return moved;
        };
        // AdoptEntry returns the row the entry went into, 0 in an empty list, and takes ownership
        // of the entry.
        QVERIFY(main.AdoptEntry(std::make_unique<CAddressEntry>("bob", "b@example.org", 6)) == 0);
        QVERIFY(changed());
        main.AdoptEntry(std::make_unique<CAddressEntry>("ann", "a@example.org", 6));
        QVERIFY(changed());
        // A click on a column header counts as a change although no row is added or removed.
        main.OnColumnClick(1);
        QVERIFY(changed());
        main.DeleteItem(0);
        QVERIFY(changed());
        main.DeleteAllItems();
        QVERIFY(changed());
        // A hidden entry goes aside, not into a row.
        auto hidden = std::make_unique<CAddressEntry>("", "h@example.org", 6);
        hidden->SignatureInfo().flags |= ENTRY_FLAG_HIDDEN;
        // -1 says that the entry got no row. The list has still taken it over, as the hidden count
        // shows.
        QCOMPARE(main.AdoptEntry(std::move(hidden)), -1);
        QCOMPARE(main.GetItemCount(), 0);
        QCOMPARE(main.GetHiddenCount(), 1);
    }

    void destroyingTheMainListDeletesItsHiddenEntriesAndRows() {
        {
            MainAddressList main;
            main.Fill(3, 0, 2);
            main.AddHiddenEntry(std::make_unique<CountedEntry>("", "h1@example.org"));
            main.AddHiddenEntry(std::make_unique<CountedEntry>("", "h2@example.org"));
            main.InsertItem(std::make_unique<CountedEntry>("row", "r@example.org"));
            // Two hidden entries and one row are alive. The list goes out of scope at the closing
            // brace, and all three must go with it.
            QCOMPARE(g_liveEntries, 3);
        }
        QCOMPARE(g_liveEntries, 0);
    }

    void theImportListTellsItsStepWhenTheSelectionChanges() {
        ImportSelectAddressList list;
        list.Fill(3, 0, 2);
        list.InsertItem(std::make_unique<CAddressEntry>("ann", "a@example.org", 6));
        int told = 0;
        // Set after the insertion, so only the selection can raise the counter. The check asks for
        // more than zero because one selection may report several changes.
        list.onItemChanged = [&told] { ++told; };
        list.SelectRow(0);
        QVERIFY(told > 0);
    }
};

QTEST_MAIN(AddressListsTest)
#include "AddressListsTest.moc"
