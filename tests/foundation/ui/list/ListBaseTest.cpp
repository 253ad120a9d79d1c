// The list control: its sort-state machine, its saved layout, the stretch
// column, the header text fitting and the ownership of its rows.
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/list/ListBase.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/Registry.h"
#include "tests/support/TestEnvironment.h"

using namespace vantrel;

namespace {

// Drives a list control with rows of two known texts and compares the resulting row order, sort
// state, column widths and number of live rows with worked values. NamedList supplies the name
// under which a layout is stored, and a second list built with the same name picks that layout up.
// The theme is loaded once for the class, while each test runs between EnterFreshEnvironment and
// LeaveEnvironment. The counter below is shared by the rows of all tests, so rowsBelongToTheList
// relies on the earlier lists having destroyed theirs.
int g_liveRows = 0;

// A row with one sort text per column, counting the live rows.
class TextRow final : public CListItem {
public:
    TextRow(std::string a, std::string b) : texts_{std::move(a), std::move(b)} { ++g_liveRows; }
    ~TextRow() override { --g_liveRows; }
    std::string GetColumnText(int column, const IListRows*) const override { return Text(column); }
    std::string GetSortText(int column, const IListRows*) const override { return Text(column); }
    bool HasImage(int, const IListRows*) const override { return false; }
    std::string Text(int column) const {
        // The range check comes before the cast, because a negative column turned into size_t
        // would become a huge index. A column without a text answers with an empty string.
        return column >= 0 && column < 2 ? texts_[static_cast<size_t>(column)] : std::string();
    }

private:
    std::string texts_[2];
};

class NamedList final : public ListBase {
public:
    explicit NamedList(const char* name = "TestList") : name_(name) {}
    const char* GetListName() const override { return name_; }
    // Each column gets its own default (100, 101, 102), so a width taken from the wrong column
    // shows up in a comparison.
    int GetColumnWidth(int column) const override { return 100 + column; }

private:
    const char* name_;
};

// Reads one column's texts from the top row down, so the result is the current sort order. The
// cast to TextRow holds because Fill puts no other kind of row into a list.
std::vector<std::string> Column(const ListBase& list, int column) {
    std::vector<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        out.push_back(static_cast<const TextRow*>(list.GetItem(row))->Text(column));
    }
    return out;
}

// Rows go in one by one in the order given, which is the order the stability checks count on. Each
// row is handed over as a unique_ptr, so the caller keeps nothing to delete.
void Fill(ListBase& list, std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [a, b] : rows) {
        CListItem::InsertInto(&list, std::make_unique<TextRow>(a, b));
    }
}

void WriteState(std::string_view list, std::vector<int32_t> state) {
    // A state is the sort column, its direction and then one width per column, so five values
    // describe 5 - 2 = 3 columns. By default a failed QCOMPARE leaves just this helper: the test
    // is marked as failed but its caller runs on.
    QCOMPARE(WriteListControlState(list, state, static_cast<int>(state.size()) - 2), 0);
}

}  // namespace

class ListBaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LoadTheme()); }
    void init() { test::EnterFreshEnvironment(); }
    void cleanup() { test::LeaveEnvironment(); }

    void clicksFollowTheDirectionRule() {
        NamedList list;
        list.InitColumns(2, 1);
        Fill(list, {{"b", "y"}, {"a", "z"}, {"c", "x"}});
        QCOMPARE(list.GetSortColumn(), 0);
        // Column 0 is the sort column from the start, but with direction 0. The first click
        // therefore turns it to ascending, the second to descending and the third back to
        // ascending.
        QCOMPARE(list.GetSortDirection(0), 0);

        list.OnColumnClick(0);
        QCOMPARE(Column(list, 0), (std::vector<std::string>{"a", "b", "c"}));
        list.OnColumnClick(0);
        QCOMPARE(Column(list, 0), (std::vector<std::string>{"c", "b", "a"}));
        list.OnColumnClick(0);
        QCOMPARE(Column(list, 0), (std::vector<std::string>{"a", "b", "c"}));
        // A first click on column 1 sorts it by its own direction (descending).
        list.OnColumnClick(1);
        QCOMPARE(list.GetSortColumn(), 1);
        QCOMPARE(Column(list, 1), (std::vector<std::string>{"z", "y", "x"}));
        QCOMPARE(list.GetSortDirection(0), 1);  // column 0 keeps its last direction
        list.OnColumnClick(7);                  // out of range: nothing
        QCOMPARE(list.GetSortColumn(), 1);
    }

    void sortIsCaseSensitiveAndStable() {
        NamedList list;
        list.InitColumns(2, 1);
        Fill(list, {{"same", "1"}, {"Same", "2"}, {"same", "3"}, {"same", "4"}});
        // A record made by hand for column 0, direction 1, lets CompareItems be asked without a
        // click. Rows 0 and 2 compare as equal although their second texts differ, so just the
        // record's column counts.
        CColumnRecord ascending{0, 1, &list};
        QVERIFY(ListBase::CompareItems(list.GetItem(0), list.GetItem(1), ascending) != 0);
        QCOMPARE(ListBase::CompareItems(list.GetItem(0), list.GetItem(2), ascending), 0);
        list.OnColumnClick(0);  // ascending: lower case first, equal texts in their order
        QCOMPARE(Column(list, 1), (std::vector<std::string>{"1", "3", "4", "2"}));
        list.OnColumnClick(0);  // descending: equal texts still keep their order
        // The comparison is reversed, not the finished list: turning 1, 3, 4, 2 round would give
        // 2, 4, 3, 1, with the equal rows in the wrong order.
        QCOMPARE(Column(list, 1), (std::vector<std::string>{"2", "1", "3", "4"}));
    }

    void sortTextsOrderAsWordsDo() {
        // Letters are compared without case first, so "bob" comes before "Carl" although an
        // upper-case C has the smaller character code. Case decides between texts that are
        // otherwise the same, lower case first, and a text comes before a longer one that starts
        // with it.
        const struct {
            const char* a;
            const char* b;
            int order;
        } cases[] = {
            {"bob", "Carl", -1}, {"Ann", "ann", 1}, {"ann", "ann", 0},
            {"ann", "anna", -1}, {"Zed", "alf", 1}, {"a1", "a10", -1},
        };
        for (const auto& c : cases) {
            // The exact values -1, 0 and 1 are expected, not just the sign, and swapping the two
            // texts must negate the result.
            QCOMPARE(CompareSortTexts(c.a, c.b), c.order);
            QCOMPARE(CompareSortTexts(c.b, c.a), -c.order);
        }
    }

    void layoutRoundTripsUnderTheListName() {
        {
            // The inner scope destroys this list before its state is read, so the checks see what
            // outlives the list.
            NamedList list("RoundTrip");
            list.resize(400, 200);
            list.InitColumns(3, 2);
            list.SetColumnWidth(0, 150);
            list.SetColumnWidth(1, 60);
            list.OnColumnClick(1);
            list.OnColumnClick(1);  // column 1 ascending
        }
        // Two values for the sort and three widths. Filling with -1 makes a read that stores
        // nothing fail. The last width belongs to the stretch column and depends on the window, so
        // it is not compared.
        std::vector<int32_t> state(5, -1);
        QCOMPARE(ReadListControlState("RoundTrip", state, 3), 0);
        QCOMPARE(state[0], 1);
        QCOMPARE(state[1], 1);
        QCOMPARE(state[2], 150);
        QCOMPARE(state[3], 60);

        NamedList again("RoundTrip");
        again.InitColumns(3, 2);
        QCOMPARE(again.GetSortColumn(), 1);
        QCOMPARE(again.GetSortDirection(1), 1);
        QCOMPARE(again.GetCurrentColumnWidth(0), 150);
        QCOMPARE(again.header()->sectionSize(1), 60);
        // A name with nothing stored falls back to the defaults: sort column 0 and a width of 100
        // + 0.
        NamedList other("OtherList");
        other.InitColumns(3, 2);
        QCOMPARE(other.GetSortColumn(), 0);
        QCOMPARE(other.GetCurrentColumnWidth(0), 100);
    }

    void storedLayoutsAreCheckedBeforeUse() {
        // Column 7 of three is ignored with its direction; width 0 is the
        // default; widths out of bounds are clamped.
        WriteState("Odd", {7, 1, 0, -5, 999999});
        NamedList list("Odd");
        list.InitColumns(3, 0);
        QCOMPARE(list.GetSortColumn(), 0);
        QCOMPARE(list.GetSortDirection(0), 0);
        // The stored -5 is not raised to the minimum but replaced by the default, 100 + 1 = 101,
        // whereas 999999 is cut to the maximum.
        QCOMPARE(list.GetCurrentColumnWidth(1), 101);
        QCOMPARE(list.GetCurrentColumnWidth(2), kMaxStoredColumnWidth);
        WriteState("Odd2", {2, 5, 3, 50, 60});
        NamedList second("Odd2");
        second.InitColumns(3, 0);
        QCOMPARE(second.GetSortColumn(), 2);
        QCOMPARE(second.GetSortDirection(2), 1);  // any non-zero direction ends as 1
        // The stored width 3 is positive but too small, so it becomes the minimum and not the
        // default of 100.
        QCOMPARE(second.GetCurrentColumnWidth(0), kMinStoredColumnWidth);
    }

    void stretchColumnTakesTheRestButNeverLessThan65() {
        NamedList list("Stretch");
        list.resize(500, 200);
        list.show();
        list.InitColumns(3, 1);
        QCoreApplication::sendPostedEvents();
        // Columns 0 and 2 keep 100 and 102 pixels. The viewport's width is used instead of the 500
        // asked for, because a frame or scroll bar takes its share of the widget.
        const int expected = list.viewport()->width() - 100 - 102;
        QCOMPARE(list.GetCurrentColumnWidth(1), expected);
        QCOMPARE(list.header()->sectionSize(1), expected);

        NamedList narrow("Narrow");
        narrow.resize(150, 100);
        narrow.show();
        narrow.InitColumns(3, 2);
        QCoreApplication::sendPostedEvents();
        // The other two columns need 100 + 101 = 201 pixels, more than the 150 there are, so the
        // rest is negative and the lower limit of 65 applies.
        QCOMPARE(narrow.GetCurrentColumnWidth(2), 65);

        // Laid out on a hidden page, then shown at the window's width: the
        // stretch column takes the rest of the real width.
        narrow.resize(600, 100);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(narrow.GetCurrentColumnWidth(2), narrow.viewport()->width() -
                                                      narrow.GetCurrentColumnWidth(0) -
                                                      narrow.GetCurrentColumnWidth(1));
    }

    void titlesAreShortenedWithDots() {
        const QFontMetrics metrics(ThemeFont(1));
        const QString title = QStringLiteral("Email Address of the contact");
        // Measured with the font in use, so the expected cut does not depend on the machine's
        // fonts. The 4 spare pixels are meant to be too few for one more letter.
        const int width = metrics.horizontalAdvance(QStringLiteral("Email Ad...")) + 4;
        QCOMPARE(FitTextToWidth(metrics, title, 256, width), QStringLiteral("Email Ad..."));
        QCOMPARE(FitTextToWidth(metrics, QStringLiteral("Status"), 256, 400),
                 QStringLiteral("Status"));
        QCOMPARE(FitTextToWidth(metrics, title, 256, 3), title);  // not one character fits
        // The limit of 6 characters matters just when the title has to be cut: here all 28
        // characters come back. In the next check the three dots count towards the limit, which
        // leaves 3 letters.
        QCOMPARE(FitTextToWidth(metrics, title, 6, 400 /* fits */), title);
        QCOMPARE(FitTextToWidth(metrics, title, 6, width), QStringLiteral("Ema..."));
    }

    void rowsBelongToTheList() {
        QCOMPARE(g_liveRows, 0);
        {
            NamedList list;
            list.InitColumns(2, 0);
            Fill(list, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
            QCOMPARE(g_liveRows, 3);
            QVERIFY(list.DeleteItem(1));
            QCOMPARE(g_liveRows, 2);
            QVERIFY(!list.DeleteItem(5));
            // TakeItem passes ownership to the caller: the list drops to one row, but two rows
            // stay alive until `taken` goes out of scope.
            auto taken = list.TakeItem(0);
            QCOMPARE(list.GetItemCount(), 1);
            QCOMPARE(g_liveRows, 2);
        }
        QCOMPARE(g_liveRows, 0);
        // Without a list the row has no owner to go to. The call answers -1 and the row is
        // destroyed, as the counter shows on the next line.
        QCOMPARE(CListItem::InsertInto(nullptr, std::make_unique<TextRow>("x", "y")), -1);
        QCOMPARE(g_liveRows, 0);
    }

    void baseRowAnswersItsDefaults() {
        CListItem item;
        QCOMPARE(item.GetColumnText(4, nullptr), std::string("Column 4"));
        QCOMPARE(item.GetColumnText(5, nullptr), std::string("Unknown Col"));
        QVERIFY(item.HasImage(0, nullptr));
        QVERIFY(!item.HasImage(1, nullptr));
        // The base colours are theme colours 28 to 31.
        QCOMPARE(item.GetSelectedTextColour(), ThemeColourRef(28));
        QCOMPARE(item.GetSelectedBackColour(), ThemeColourRef(29));
        QCOMPARE(item.GetTextColour(), ThemeColourRef(30));
        QCOMPARE(item.GetBackColour(), ThemeColourRef(31));
        NamedList list;
        // InitColumns has not been called, so the width is 65 and not the 100 that NamedList would
        // give, and there is no column record.
        QCOMPARE(list.GetCurrentColumnWidth(0), 65);
        QCOMPARE(list.GetSortDirection(3), 0);
        QVERIFY(list.GetColumnRecord(0) == nullptr);
    }
};

QTEST_MAIN(ListBaseTest)
#include "ListBaseTest.moc"
