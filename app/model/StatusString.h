// A recipient text paired with its address-book entry.
#pragma once

#include <string>
#include <string_view>

#include "foundation/ResultCodes.h"

namespace vantrel {

class CAddressEntry;

class CStatusString {
public:
    CStatusString() = default;
    explicit CStatusString(std::string_view text) : text(text) {}
    CStatusString(std::string_view text, CAddressEntry* entry) : text(text), entry(entry) {}

    // The text passes the e-mail syntax check.
    bool IsValidAddress() const;

    // Finds the entry the text names (by e-mail, then by nickname, hidden
    // entries included) and keeps it in `entry`; null when there is none.
    // Only reads the address book: for callers that must never change it,
    // such as a row being painted.
    CAddressEntry* LookUpEntry();

    // Makes a hidden contact for this address, which the book does not know:
    // the nickname is the text before the '@', followed by 1, 2, ... while
    // that nickname is taken; the entry is saved hidden, announced with
    // hint 1, given `draftId` in its date list and kept in `entry`. The
    // result of the save (E_FAIL without a store; `entry` then stays null).
    Result CreateHiddenEntry(std::string_view draftId);

    std::string text;                // an e-mail address or a nickname as typed
    CAddressEntry* entry = nullptr;  // not owned
};

}  // namespace vantrel
