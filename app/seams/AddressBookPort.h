// What the address-book store and the message record need of the address-book
// windows: the main address list with its rows and its hidden entries. The
// address-book view answers with its main list; without a view there is none
// and every look-up answers "not found".
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/list/ListItem.h"

namespace vantrel {

class CAddressEntry;

// The list name of the main address list.
inline constexpr const char* kMainAddressListName = "MainAddressList";

// The main address list: visible rows of entries, and the hidden entries
// (made for unknown recipients) that take part in look-ups but are not shown.
class IMainAddressList : public IListRows {
public:
    // The entry of a visible row; null out of range.
    virtual CAddressEntry* GetEntry(int row) const = 0;
    virtual int GetHiddenCount() const = 0;
    virtual CAddressEntry* GetHiddenEntry(int index) const = 0;
    // Takes the entry into the hidden entries.
    virtual void AddHiddenEntry(std::unique_ptr<CAddressEntry> entry) = 0;
    // A number that changes whenever rows are added, removed, reordered or
    // their entries' addresses change, so that look-ups may keep an index of
    // the rows; 0 (the default) when the list does not count its changes and
    // every look-up walks the rows.
    virtual uint64_t GetChangeCount() const { return 0; }
};

class AddressBookPort {
public:
    virtual ~AddressBookPort() = default;
    // The main address list, or null when there is none.
    virtual IMainAddressList* GetMainAddressList() = 0;
};

}  // namespace vantrel
