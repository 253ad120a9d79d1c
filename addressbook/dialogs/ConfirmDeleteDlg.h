// "Confirm Delete" (dialog 186): lists the entries selected in the address
// book's main list and deletes them when the user confirms.
//
// The dialog holds the chosen entries by id, not by row, so a row added to
// the main list while it is open (another window can add one) changes
// nothing; a row is removed only when its entry was deleted from the address
// book, and failures are reported once.
#pragma once

#include <vector>

#include "addressbook/lists/AddressLists.h"
#include "foundation/ui/resize/QelResizeDialog.h"
#include "platform/AddressBookFile.h"

namespace vantrel {

class MainAddressList;

inline constexpr int kConfirmDeleteTemplate = 186;
inline constexpr int kConfirmDeleteListId = 1241;
inline constexpr int kConfirmDeleteTextId = 1240;

class CConfirmDeleteDlg : public QelResizeDialog {
    Q_OBJECT

public:
    CConfirmDeleteDlg(QWidget* parent, MainAddressList* list);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Resize(int cx, int cy) override;
    std::string GetResizeName() const override { return "ConfirmDelete"; }

    DeleteAddressList* List() const { return m_list; }
    // Entries the last OK could not delete.
    int FailedCount() const { return m_failed; }

private:
    DeleteAddressList* m_list;
    QWidget* m_text;
    MainAddressList* m_main;
    std::vector<platform::EntryId> m_ids;
    int m_failed = 0;
};

}  // namespace vantrel
