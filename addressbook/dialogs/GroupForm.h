// The form New Group and Edit Group share: the group name, the address
// book's contacts on one side, the members on the other, and Add and Remove
// between them.
#pragma once

#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace vantrel {

class AddressListBase;
class CAddressEntry;
class QelBitmapButton;

inline constexpr int kGroupNameEditId = 1229;
inline constexpr int kGroupSourceListId = 1227;
inline constexpr int kGroupMembersListId = 1228;
inline constexpr int kGroupAddButtonId = 1202;
inline constexpr int kGroupRemoveButtonId = 1203;
inline constexpr int kGroupNoteId = 5066;
inline constexpr int kGroupMinWidth = 469;
inline constexpr int kGroupMinHeight = 319;
// The size a group form first opens at, with room for the note under the lists.
inline constexpr int kGroupDefaultWidth = 540;
inline constexpr int kGroupDefaultHeight = 420;

struct GroupForm {
    // Makes the controls on `dialog` around the two lists it owns.
    void Build(QWidget* dialog, AddressListBase* source, AddressListBase* members);
    // Loads the contacts (two columns, contacts only) and sets the members up
    // empty.
    void Fill();
    // Inserts a copy of each selected source contact not yet a member.
    void AddSelected();
    // Deletes the selected members, the highest row first.
    void RemoveSelected();
    // Add follows the source's selection, Remove the members'.
    void UpdateButtons();
    void Layout(int cx, int cy, const QWidget* okButton);
    std::vector<const CAddressEntry*> Members() const;
    void Clear();

    QWidget* dialog = nullptr;
    AddressListBase* source = nullptr;
    AddressListBase* members = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* name = nullptr;
    QelBitmapButton* add = nullptr;
    QelBitmapButton* remove = nullptr;
    QLabel* note = nullptr;
};

}  // namespace vantrel
