// The address-book dialogs with rows: Lookup Address, Confirm Delete,
// Updating Signatures at 0, 50 and 100 %, Add Group, Edit Group and Edit
// Contact.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "addressbook/dialogs/ConfirmDeleteDlg.h"
#include "addressbook/dialogs/EditEntryDlg.h"
#include "addressbook/dialogs/LookupAddressDlg.h"
#include "addressbook/dialogs/NewGroupDlg.h"
#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "addressbook/lists/MainAddressList.h"
#include "app/model/AddressEntry.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

struct Person {
    const char* nickname;
    const char* email;
    bool active;
};
constexpr Person kPeople[] = {
    {"Ann Lee", "ann.lee@example.org", true},
    {"Bob Stone", "bob@example.net", false},
    {"Carla Diaz", "carla.diaz@example.com", true},
    {"Dev Patel", "dev@example.org", true},
};

std::unique_ptr<CAddressEntry> Contact(const Person& p) {
    auto entry = std::make_unique<CAddressEntry>(p.nickname, p.email, kEntryTypeContact);
    if (p.active) entry->SignatureInfo().flags |= ENTRY_FLAG_ACTIVE;
    return entry;
}

void AddPeople(AddressListBase* list) {
    for (const Person& p : kPeople) list->InsertItem(Contact(p));
}

void SelectFirst(AddressListBase* list) {
    list->selectionModel()->select(list->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The entries an edit dialog works on, alive as long as the harness runs.
std::vector<std::unique_ptr<CAddressEntry>>& Kept() {
    static std::vector<std::unique_ptr<CAddressEntry>> kept;
    return kept;
}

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
    auto team = std::make_unique<CAddressEntry>("Project team", "distribution list", kEntryTypeGroup);
    dlg->List()->InsertItem(std::move(team));
    dlg->m_toText = "Ann Lee; Carla Diaz";
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("confirm-delete", [] {
    auto* main = new MainAddressList();
    main->Fill(3, 0, 2);
    AddPeople(main);
    for (int row : {1, 3}) {
        main->selectionModel()->select(main->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    auto dlg = std::make_unique<CConfirmDeleteDlg>(nullptr, main);
    main->setParent(dlg.get());
    main->hide();
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("update-signatures-0", [] { return UpdateAt(0); });
VANTREL_SCREENSHOT("update-signatures-50", [] { return UpdateAt(60); });
VANTREL_SCREENSHOT("update-signatures-100", [] { return UpdateAt(120); });

VANTREL_SCREENSHOT("add-group", [] {
    auto dlg = std::make_unique<CNewGroupDlg>(nullptr);
    AddPeople(dlg->Form().source);
    dlg->Form().members->InsertItem(Contact(kPeople[0]));
    dlg->Form().name->setText("Project team");
    SelectFirst(dlg->Form().source);
    SelectFirst(dlg->Form().members);
    return std::unique_ptr<QWidget>(std::move(dlg));
});

VANTREL_SCREENSHOT("edit-group", [] {
    auto group = std::make_unique<CAddressEntry>("Project team", "distribution list", kEntryTypeGroup);
    group->AppendMember(Contact(kPeople[0]));
    group->AppendMember(Contact(kPeople[2]));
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
