// The address-book dialogs with rows: Lookup Address, Confirm Delete,
// Updating Signatures at 0, 50 and 100 %, Add Group, Edit Group and Edit
// Contact; and the Address Book view itself.
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <cctype>

#include "addressbook/dialogs/ConfirmDeleteDlg.h"
#include "addressbook/dialogs/EditEntryDlg.h"
#include "addressbook/dialogs/LookupAddressDlg.h"
#include "addressbook/dialogs/NewGroupDlg.h"
#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "addressbook/lists/MainAddressList.h"
#include "addressbook/view/QelAddressBookView.h"
#include "app/model/AddressEntry.h"
#include "app/shell/QelMainView.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Builds the address-book windows with sample entries already in them and registers each under a
// picture name with VANTREL_SCREENSHOT. Every callback makes its window, fills it and returns it
// as a unique_ptr, so the caller owns it. The dialogs take their rows from kPeople, which Contact
// turns into newly allocated entries. Entries that a dialog only points to are stored in Kept
// before that dialog is made. The main-window pictures use BookFrame, to which FullBook adds
// thirty entries.
struct Person {
    const char* nickname;
    const char* email;
    bool active;
};
// Callbacks below pick people by position: 0 and 2 become group members, and 1, the only one
// without the active flag, is the contact being edited. A new order here changes those pictures.
constexpr Person kPeople[] = {
    {"Ann Lee", "ann.lee@example.org", true},
    {"Bob Stone", "bob@example.net", false},
    {"Carla Diaz", "carla.diaz@example.com", true},
    {"Dev Patel", "dev@example.org", true},
};

// Each call allocates a separate entry, so the same person can stand in two lists at once with
// each list owning its own copy.
std::unique_ptr<CAddressEntry> Contact(const Person& p) {
    auto entry = std::make_unique<CAddressEntry>(p.nickname, p.email, kEntryTypeContact);
    if (p.active)
        entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    return entry;
}

void AddPeople(AddressListBase* list) {
    for (const Person& p : kPeople)
        list->InsertItem(Contact(p));
}

// The Rows flag widens the one index to its whole row. Select adds to what is already selected and
// clears nothing. Call it after the list has been filled, as there is no row 0 to select before
// that.
void SelectFirst(AddressListBase* list) {
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The entries an edit dialog works on, alive as long as the harness runs.
std::vector<std::unique_ptr<CAddressEntry>>& Kept() {
    // The vector holds pointers, so when it grows it moves the pointers and not the entries. Raw
    // pointers already given to earlier dialogs therefore stay valid.
    static std::vector<std::unique_ptr<CAddressEntry>> kept;
    return kept;
}

// `shown` is a count out of the 120 passed below, not a percentage: 0, 60 and 120 give 0, 50 and
// 100 %, which is why the "50" picture passes 60.
std::unique_ptr<QWidget> UpdateAt(int shown) {
    auto dlg = std::make_unique<CUpdateSignaturesDlg>(nullptr, 120, kUpdateModeAddressBook,
                                                      std::vector<std::string>{"me@example.org"});
    dlg->ShowAsAt(shown);
    return dlg;
}

}  // namespace

VANTREL_SCREENSHOT("lookup-address", [] {
    auto dlg = std::make_unique<CLookupAddressDlg>(nullptr, true);
    AddPeople(dlg->List());
    // A group carries "distribution list" in the place where a contact has its email address.
    auto team =
        std::make_unique<CAddressEntry>("Project team", "distribution list", kEntryTypeGroup);
    dlg->List()->InsertItem(std::move(team));
    dlg->m_toText = "Ann Lee; Carla Diaz";
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("confirm-delete", [] {
    auto* main = new MainAddressList();
    main->Fill(3, 0, 2);
    AddPeople(main);
    // Select without Clear lets the second pass keep what the first one selected, so rows 1 and 3
    // end up selected together. This happens before the dialog is constructed from the list.
    for (int row : {1, 3}) {
        main->selectionModel()->select(main->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    auto dlg = std::make_unique<CConfirmDeleteDlg>(nullptr, main);
    // The list was created without a parent and the dialog is built on a pointer to it. As a child
    // it is deleted together with the dialog.
    main->setParent(dlg.get());
    // Qt shows child widgets along with their parent unless they were hidden explicitly, so
    // without this the list would appear on top of the dialog.
    main->hide();
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("update-signatures-0", [] { return UpdateAt(0); });
VANTREL_SCREENSHOT("update-signatures-50", [] { return UpdateAt(60); });
VANTREL_SCREENSHOT("update-signatures-100", [] { return UpdateAt(120); });

VANTREL_SCREENSHOT("add-group", [] {
    auto dlg = std::make_unique<CNewGroupDlg>(nullptr);
    AddPeople(dlg->Form().source);
    // This is a second entry for Ann, apart from the one in the source list, so she appears on
    // both sides.
    dlg->Form().members->InsertItem(Contact(kPeople[0]));
    dlg->Form().name->setText("Project team");
    SelectFirst(dlg->Form().source);
    SelectFirst(dlg->Form().members);
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("edit-group", [] {
    auto group =
        std::make_unique<CAddressEntry>("Project team", "distribution list", kEntryTypeGroup);
    group->AppendMember(Contact(kPeople[0]));
    group->AppendMember(Contact(kPeople[2]));
    // The dialog gets a raw pointer, so the group needs its lasting owner first; back() is then
    // the group just pushed. Unlike in add-group, the members list is not filled here: its rows
    // have to come from the group itself.
    Kept().push_back(std::move(group));
    auto dlg = std::make_unique<CEditEntryDlg>(nullptr, Kept().back().get(), kEditGroupTemplate);
    AddPeople(dlg->Form().source);
    SelectFirst(dlg->Form().source);
    SelectFirst(dlg->Form().members);
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("edit-contact", [] {
    Kept().push_back(Contact(kPeople[1]));
    return std::unique_ptr<QWidget>(
        std::make_unique<CEditEntryDlg>(nullptr, Kept().back().get(), kEditContactTemplate));
});

// The Address Book view in the main window: empty, with 30 rows of every
// status, and with a selection.
namespace {

class BookFrame : public QMainWindow, public MainViewHost {
public:
    // Registers the view, creates the main view, runs its initial update, switches to the address
    // book and only then fetches the view. FullBook uses `view` without a check, so the cast at
    // the end has to succeed for its pictures.
    BookFrame() {
        setWindowTitle(QStringLiteral("Vantrel"));
        QelAddressBookView::Register();
        auto* main = new QelMainView(this, this);
        // The main window takes ownership of its central widget, so the plain `new` above needs no
        // delete.
        setCentralWidget(main);
        resize(820, 640);
        main->resize(820, 620);
        main->OnInitialUpdate();
        main->SwitchView(kViewAddressBook);
        view = qobject_cast<QelAddressBookView*>(main->View(kViewAddressBook));
    }
    void SetActiveViewAndMenu(VantrelFormView*, const QList<QMenu*>& menus,
                              const QList<QAction*>&) override {
        // Menus of the view shown before are taken off first; otherwise each switch would add its
        // menus to the old ones.
        menuBar()->clear();
        for (QMenu* menu : menus)
            menuBar()->addMenu(menu);
    }
    // Not owned: it points into the widget tree below this frame and must not be used after the
    // frame is gone.
    QelAddressBookView* view = nullptr;
};

// Combines ten first names with three last names, so n runs from 0 to 29. The tenth of each run (n
// = 9, 19, 29) becomes a group instead, which leaves 27 contacts and the groups "Lee family",
// "Stone family" and "Diaz family".
std::unique_ptr<BookFrame> FullBook() {
    auto frame = std::make_unique<BookFrame>();
    const char* first[] = {"Ann",   "Bob", "Carla", "Dev", "Eve",
                           "Farid", "Gus", "Hana",  "Ivo", "Jun"};
    const char* last[] = {"Lee", "Stone", "Diaz"};
    int n = 0;
    for (const char* l : last) {
        for (const char* f : first) {
            const std::string nickname = std::string(f) + " " + l;
            std::string email = std::string(f) + "." + l + "@example.org";
            for (char& c : email)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (n % 10 == 9) {
                auto group = std::make_unique<CAddressEntry>(std::string(l) + " family",
                                                             "distribution list", kEntryTypeGroup);
                frame->view->AdoptEntry(std::move(group));
            } else {
                auto entry = std::make_unique<CAddressEntry>(nickname, email, kEntryTypeContact);
                // The remainder of n by 3 spreads the statuses: 0 is active, 2 is notified, 1 is
                // neither. With the groups taken out, nine contacts fall to each.
                if (n % 3 == 0)
                    entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
                if (n % 3 == 2)
                    entry->SignatureInfo().notified = 1;
                frame->view->AdoptEntry(std::move(entry));
            }
            ++n;
        }
    }
    frame->view->List()->SelectRow(0);
    return frame;
}

}  // namespace

VANTREL_SCREENSHOT("address-book-view-empty",
                   [] { return std::unique_ptr<QWidget>(std::make_unique<BookFrame>()); });

VANTREL_SCREENSHOT("address-book-view-full", [] { return std::unique_ptr<QWidget>(FullBook()); });

VANTREL_SCREENSHOT("address-book-view-selection", [] {
    auto frame = FullBook();
    MainAddressList* list = frame->view->List();
    // FullBook leaves row 0 selected, and the loop below only adds rows, so without this row 0
    // would stay selected beside 1, 2 and 4.
    list->clearSelection();
    for (int row : {1, 2, 4}) {
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Comes after the last change of selection, so that the commands are worked out for the three
    // selected rows.
    frame->view->UpdateCommands();
    list->setFocus();  // the rows as the user working in the list sees them
    return std::unique_ptr<QWidget>(std::move(frame));
});
