// The named address lists: each is an AddressListBase that keeps its column
// layout under its own name, for the window that shows it.
#pragma once

#include <functional>

#include "addressbook/lists/AddressListBase.h"

namespace vantrel {

#define VANTREL_NAMED_ADDRESS_LIST(ClassName)                           \
    class ClassName : public AddressListBase {                          \
    public:                                                             \
        using AddressListBase::AddressListBase;                         \
        const char* GetListName() const override { return #ClassName; } \
    };

// The New Group dialog: the address book side and the members side.
VANTREL_NAMED_ADDRESS_LIST(AddFromAddressList)
VANTREL_NAMED_ADDRESS_LIST(AddToAddressList)
// The Edit Group dialog.
VANTREL_NAMED_ADDRESS_LIST(EditFromAddressList)
VANTREL_NAMED_ADDRESS_LIST(EditToAddressList)
// The Lookup Address dialog.
VANTREL_NAMED_ADDRESS_LIST(LookupAddressList)
// The Confirm Delete dialog.
VANTREL_NAMED_ADDRESS_LIST(DeleteAddressList)
// The import wizard's last step.
VANTREL_NAMED_ADDRESS_LIST(ImportAddressCompleteList)
// The notify wizard.
VANTREL_NAMED_ADDRESS_LIST(NotifySelectAddressList)
VANTREL_NAMED_ADDRESS_LIST(NotifyStatusAddressList)

#undef VANTREL_NAMED_ADDRESS_LIST

// The import wizard's choice of contacts: tells its step when the selection
// changes, so that it refreshes its count and buttons.
class ImportSelectAddressList : public AddressListBase {
public:
    explicit ImportSelectAddressList(QWidget* parent = nullptr);
    const char* GetListName() const override { return "ImportSelectAddressList"; }
    std::function<void()> onItemChanged;
};

}  // namespace vantrel
