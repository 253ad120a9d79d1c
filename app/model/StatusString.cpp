/*
 * Links a typed recipient text to an address-book entry, either by looking it up or by making a
 * hidden contact for it.
 */
#include "app/model/StatusString.h"

#include <memory>

#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/seams/ViewHub.h"
#include "foundation/files/EmailSyntax.h"

namespace vantrel {

bool CStatusString::IsValidAddress() const {
    return CheckEmailSyntax(text) == S_OK;
}

CAddressEntry* CStatusString::LookUpEntry() {
    // Reset first, so a miss or an absent store cannot leave an earlier find behind.
    entry = nullptr;
    const CAddressBookStore* store = GetAddressBookStore();
    if (store != nullptr && store->FindEntryByEmail(*this) == -1) {
        store->FindEntryByNickname(*this);
    }
    return entry;
}

Result CStatusString::CreateHiddenEntry(std::string_view draftId) {
    CAddressBookStore* store = GetAddressBookStore();
    if (store == nullptr) {
        return E_FAIL;
    }
    // Without an '@', find gives npos and the whole text becomes the base.
    const std::string base = text.substr(0, text.find('@'));
    std::string nickname = base;
    for (int n = 1;; ++n) {
        // A separate probe keeps the search from touching this object's entry. For "ann@..." with
        // ann and ann1 taken, the loop tries ann, ann1 and settles on ann2.
        CStatusString probe(nickname);
        if (store->FindEntryByNickname(probe) == -1) {
            break;
        }
        nickname = base + std::to_string(n);
    }
    auto made = std::make_unique<CAddressEntry>(nickname, text, kEntryTypeContact);
    const Result rc = made->Save();
    if (rc != S_OK) {
        return rc;  // not stored: no entry to keep
    }
    // Adopted only after a successful save. The move empties made, so the code below uses kept.
    CAddressEntry* kept = store->AdoptHiddenEntry(std::move(made));
    if (ViewHub* hub = GetViewHub()) {
        hub->UpdateAllViews(kHintAddressEntryChanged, kept);
    }
    kept->AddDate(draftId);
    entry = kept;
    return S_OK;
}

}  // namespace vantrel
