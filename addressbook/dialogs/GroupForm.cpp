/*
 * Builds and runs the controls for choosing group members: a source list of contacts, a member
 * list, and the buttons that copy entries into the second list or delete them from it. The owning
 * dialog calls Build first, since it sets the pointers the other methods use without a check, then
 * Fill, and Layout on each resize. It reads the result through Members and empties both lists with
 * Clear when it closes. Nothing here writes to the address book.
 */
#include "addressbook/dialogs/GroupForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "addressbook/lists/AddressListBase.h"
#include "app/model/AddressEntry.h"
#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"

namespace vantrel {
namespace {

constexpr int kMargin = 15;
constexpr int kGap = 5;

QelBitmapButton* MakeButton(QWidget* parent, int id, const char* caption, uint32_t normal,
                            uint32_t pressed, uint32_t focused, uint32_t disabled) {
    auto* button = new QelBitmapButton(parent, id);
    SetControlId(button, id);
    // The bitmaps and the caption are set before SizeToContent, so that the size is taken from the
    // finished face.
    button->LoadBitmaps(normal, pressed, focused, disabled);
    button->SetFaceCaption(caption);
    button->SizeToContent();
    return button;
}

}  // namespace

void GroupForm::Build(QWidget* owner, AddressListBase* sourceList, AddressListBase* memberList) {
    dialog = owner;
    source = sourceList;
    members = memberList;
    SetControlId(source, kGroupSourceListId);
    SetControlId(members, kGroupMembersListId);
    nameLabel = new QLabel("&Group Name:", owner);
    name = new QLineEdit(owner);
    SetControlId(name, kGroupNameEditId);
    nameLabel->setBuddy(name);
    name->setToolTip("Type a name to represent this group of email addresses in the address book");
    source->setToolTip("Lists the address book contacts whom you can add to the email group");
    members->setToolTip("Lists the contacts you've selected to include in the new email group");
    add = MakeButton(owner, kGroupAddButtonId, "Add", kBitmapAddButton, kBitmapAddButtonPressed,
                     kBitmapAddButtonFocused, kBitmapAddButtonDisabled);
    add->setToolTip("Adds the selected contact to the email group");
    remove = MakeButton(owner, kGroupRemoveButtonId, "Remove", kBitmapRemoveButton,
                        kBitmapRemoveButtonPressed, kBitmapRemoveButtonFocused,
                        kBitmapRemoveButtonDisabled);
    remove->setToolTip("Removes the selected contact from the email group");
    note = new QLabel(
        "Inactive contacts (indicated in a dimmed state), can be added to groups, but cannot "
        "receive Vantrels until a Orvek Signature is posted by the contact.",
        owner);
    SetControlId(note, kGroupNoteId);
    note->setWordWrap(true);
    // The handlers capture this form by address, so it must stay where it is while the dialog
    // lives; a copy of the form would not receive the clicks. With owner as context, Qt drops the
    // connections when the dialog is destroyed.
    QObject::connect(add, &QPushButton::clicked, owner, [this] { AddSelected(); });
    QObject::connect(remove, &QPushButton::clicked, owner, [this] { RemoveSelected(); });
    QObject::connect(source, &QAbstractItemView::doubleClicked, owner, [this] { AddSelected(); });
    QObject::connect(members, &QAbstractItemView::doubleClicked, owner,
                     [this] { RemoveSelected(); });
}

void GroupForm::Fill() {
    source->Fill(2, kFilterContacts, 1);
    members->Fill(2, 0, 1);
    // Each call to Fill connects these handlers again, so it is meant to run once after Build.
    QObject::connect(source->selectionModel(), &QItemSelectionModel::selectionChanged, dialog,
                     [this] { UpdateButtons(); });
    QObject::connect(members->selectionModel(), &QItemSelectionModel::selectionChanged, dialog,
                     [this] { UpdateButtons(); });
    UpdateButtons();
}

void GroupForm::AddSelected() {
    for (int row : source->GetSelectedRows()) {
        const CAddressEntry* entry = source->GetEntryAt(row);
        // Groups are skipped, so a group cannot become a member of another group. Each copy is
        // inserted before the next row is tested, so of two selected contacts with the same name
        // and e-mail only the first is added.
        if (entry == nullptr || entry->IsGroup() || !entry->IsUniqueByNameAndEmail(members)) {
            continue;
        }
        members->InsertItem(std::make_unique<CAddressEntry>(*entry, false));
    }
    UpdateButtons();
}

void GroupForm::RemoveSelected() {
    // Going backwards relies on GetSelectedRows returning ascending rows. For rows 1 and 3,
    // removing 3 first leaves row 1 in place; removing 1 first would move the old row 3 to 2, and
    // the next delete would hit the wrong member.
    const std::vector<int> rows = members->GetSelectedRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        members->DeleteItem(*row);
    }
    UpdateButtons();
}

void GroupForm::UpdateButtons() {
    add->setEnabled(!source->GetSelectedRows().empty());
    remove->setEnabled(!members->GetSelectedRows().empty());
}

void GroupForm::Layout(int cx, int cy, const QWidget* okButton) {
    nameLabel->adjustSize();
    nameLabel->move(kMargin, kMargin + 3);
    const int editLeft = kMargin + nameLabel->width() + kGap;
    name->setGeometry(editLeft, kMargin, std::max(60, cx - kMargin - editLeft), 22);
    const int listsTop = kMargin + 22 + kGap;
    // The two lists share the height left after the button row. With OK at 380 and Add 24 high,
    // bottom is 370, listsTop 42 and buttonRow 34, so each list gets (370 - 42 - 34) / 2 = 147.
    // The source then spans 42 to 189, Add starts at 194, and the members run from 223 to exactly
    // 370.
    const int bottom = okButton != nullptr ? okButton->geometry().top() - 2 * kGap : cy - 50;
    const int buttonRow = add->height() + 2 * kGap;
    const int listHeight = std::max(30, (bottom - listsTop - buttonRow) / 2);
    const int width = cx - 2 * kMargin;
    source->setGeometry(kMargin, listsTop, width, listHeight);
    add->move(kMargin, listsTop + listHeight + kGap);
    remove->move(add->geometry().right() + 1 + 4, add->y());
    members->setGeometry(kMargin, add->geometry().bottom() + 1 + kGap, width, listHeight);
    if (okButton != nullptr) {
        // The note sits beside the buttons, not above them, so its width must end short of OK.
        const int noteRight = okButton->x() - kGap;
        const int noteTop = members->geometry().bottom() + 1 + kGap;
        note->setGeometry(kMargin, noteTop, std::max(50, noteRight - kMargin),
                          std::max(20, cy - noteTop - 4));
    }
}

// The pointers belong to the member list and are good only while its rows exist, so callers must
// use or copy them before Clear. Rows without an entry are left out, so the result holds no nulls.
std::vector<const CAddressEntry*> GroupForm::Members() const {
    std::vector<const CAddressEntry*> out;
    for (int row = 0; row < members->GetItemCount(); ++row) {
        if (const CAddressEntry* entry = members->GetEntryAt(row)) {
            out.push_back(entry);
        }
    }
    return out;
}

void GroupForm::Clear() {
    source->DeleteAllItems();
    members->DeleteAllItems();
}

}  // namespace vantrel
