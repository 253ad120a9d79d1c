// "Add Group": builds a new group from contacts picked out of the address
// book and stores it; the views learn of it through hint 1.
#pragma once

#include <memory>

#include "addressbook/dialogs/GroupForm.h"
#include "addressbook/lists/AddressLists.h"
#include "foundation/ui/resize/QelResizeDialog.h"

namespace vantrel {

inline constexpr int kGroupTemplate = 200;

class CNewGroupDlg : public QelResizeDialog {
    Q_OBJECT

public:
    explicit CNewGroupDlg(QWidget* parent);
    ~CNewGroupDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Resize(int cx, int cy) override;
    std::string GetResizeName() const override { return "AddGroupLists"; }

    GroupForm& Form() { return m_form; }
    // The group stored by the last OK (kept for the views told of it).
    const CAddressEntry* CreatedGroup() const { return m_created.get(); }
    // Hands the stored group over (to the address-book view's list).
    std::unique_ptr<CAddressEntry> TakeCreatedGroup() { return std::move(m_created); }

private:
    void UpdateOk();

    AddFromAddressList* m_source;
    AddToAddressList* m_members;
    GroupForm m_form;
    std::unique_ptr<CAddressEntry> m_created;
};

}  // namespace vantrel
