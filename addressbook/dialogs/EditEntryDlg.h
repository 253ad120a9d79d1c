// Edits one entry chosen in the address-book view: a group's name and
// members (dialog 200, "Edit Group") or a contact's nickname (dialog 201,
// "Edit Contact"; its e-mail is shown but cannot be changed). The entry is
// rewritten in place, so it keeps its id, its memberships and its signature
// state; a duplicate name or a refused rewrite keeps the dialog open and the
// entry as it was.
#pragma once

#include "addressbook/dialogs/GroupForm.h"
#include "addressbook/lists/AddressLists.h"
#include "addressbook/rules/EntryEdit.h"
#include "foundation/ui/resize/QelResizeDialog.h"

class QLabel;
class QLineEdit;

namespace vantrel {

inline constexpr int kEditGroupTemplate = 200;
inline constexpr int kEditContactTemplate = 201;
inline constexpr int kContactEmailEditId = 4048;
inline constexpr int kContactNicknameEditId = 4047;

class CEditEntryDlg : public QelResizeDialog {
    Q_OBJECT

public:
    // `entry` is a row of the main list `mainList` (both not owned).
    CEditEntryDlg(QWidget* parent, CAddressEntry* entry, int dialogId,
                  IListRows* mainList = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Resize(int cx, int cy) override;
    std::string GetResizeName() const override { return "EditContact"; }

    int DialogId() const { return m_dialogId; }
    GroupForm& Form() { return m_form; }
    QLineEdit* NicknameEdit() const { return m_nickname; }
    QLineEdit* EmailEdit() const { return m_email; }
    // What the last OK did.
    EditOutcome LastOutcome() const { return m_outcome; }

private:
    void UpdateOk();
    void ShowDuplicate();

    CAddressEntry* m_entry;
    int m_dialogId;
    IListRows* m_mainList;
    EditOutcome m_outcome = EditOutcome::Unchanged;
    GroupForm m_form;
    QLabel* m_emailLabel = nullptr;
    QLabel* m_nicknameLabel = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_nickname = nullptr;
};

}  // namespace vantrel
