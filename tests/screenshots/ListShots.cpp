// A list of address-book entries with its header, sort mark and row images,
// one row selected.
#include <QHeaderView>
#include <QVBoxLayout>

#include "app/model/AddressEntry.h"
#include "foundation/ui/list/ListBase.h"
#include "platform/qt/QtStrings.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Draws a small address list in a plain window, sorted one way or the other. SampleAddressList
// supplies the column titles, widths and image size that ListBase asks for. AddressList sets up
// the columns, inserts five entries, sorts by clicking the header and then selects a row.
class SampleAddressList final : public ListBase {
public:
    const char* GetListName() const override { return "ScreenshotAddressList"; }
    QString GetColumnTitle(int column) const override {
        // Column 0 takes string 5505, column 1 takes 5506, and any other column takes 5507.
        return LoadQString(column == 0 ? 5505 : column == 1 ? 5506 : 5507);
    }
    int GetColumnWidth(int column) const override { return column == 0 ? 110 : 150; }
    bool IsImageColumn(int column) const override { return column == 0; }
    QSize GetImageInfo(int) const override { return QSize(18, 16); }
};

std::unique_ptr<QWidget> AddressList(bool ascending) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Address list"));
    auto* list = new SampleAddressList();
    // Giving the layout the window as its parent installs it there, and addWidget then makes the
    // list a child of the window. Both are deleted with the window.
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(list);
    window->resize(520, 210);
    list->InitColumns(3, 2);

    struct {
        const char* nickname;
        const char* email;
        int type;
        bool active;
        bool invited;
    } rows[] = {
        {"Ann Lee", "ann.lee@example.org", kEntryTypeContact, true, false},
        {"Project team", "", kEntryTypeGroup, false, false},
        {"Bob Stone", "bob@example.com", kEntryTypeContact, false, true},
        {"Carla Diaz", "carla.diaz@example.net", kEntryTypeContact, false, false},
        {"Dan Wu", "dan@example.org", kEntryTypeContact, true, false},
    };
    for (const auto& r : rows) {
        auto entry = std::make_unique<CAddressEntry>(r.nickname, r.email, r.type);
        if (r.active) {
            entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
        }
        if (r.invited) {
            entry->SignatureInfo().StampNotified();
        }
        CListItem::InsertInto(list, std::move(entry));
    }
    list->OnColumnClick(1);  // nickname, descending
    // A second click on the same column turns the order round, so the ascending picture needs two
    // clicks.
    if (ascending) {
        list->OnColumnClick(1);
    }
    // Done after sorting, so both pictures mark the second row from the top and not the same
    // entry.
    list->SelectRow(1);
    list->setFocus();
    return window;
}

VANTREL_SCREENSHOT("address-list-descending", [] { return AddressList(false); });
VANTREL_SCREENSHOT("address-list-ascending", [] { return AddressList(true); });

}  // namespace
