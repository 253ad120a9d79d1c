/*
 * Forwards selection changes to onItemChanged, which is read at each change and so may be set
 * after construction.
 */
#include "addressbook/lists/AddressLists.h"

#include <QItemSelectionModel>

namespace vantrel {

ImportSelectAddressList::ImportSelectAddressList(QWidget* parent) : AddressListBase(parent) {
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (onItemChanged) {
            onItemChanged();
        }
    });
}

}  // namespace vantrel
