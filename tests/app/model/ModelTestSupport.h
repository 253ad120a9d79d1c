// What the model tests share: a scripted notifier, a fixed clock, a store on
// a fresh file with a plain main list, and a scripted signature service.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/model/AddressBookStore.h"
#include "app/model/EntryList.h"
#include "app/seams/Clock.h"
#include "app/seams/Notifier.h"
#include "app/seams/SignatureService.h"
#include "tests/support/ScriptedNotifier.h"

namespace vantrel::test {

// The application store on a fresh file, walking `list`.
struct StoreFixture {
    StoreFixture();
    ~StoreFixture();
    CAddressBookStore& store() { return *GetAddressBookStore(); }
    // A stored contact or group; its id is set.
    CAddressEntry* Add(const std::string& nickname, const std::string& email,
                       int type = kEntryTypeContact);
    // Empties the list and loads it again from the file.
    void Reload(int filter = kFilterContacts | kFilterGroups);

    CEntryList list;
    FixedClock clock{SystemTime{2026, 12, 6, 19, 5, 30, 15, 250}};
    const Clock* previousClock;
    std::vector<std::unique_ptr<CAddressEntry>> made;
};

// Key look-ups answered from a table of statuses; a queue of results for the
// exchanges (0 when empty).
class ScriptedSignatureService final : public SignatureService {
public:
    ScriptedSignatureService() { previous_ = SetSignatureService(this); }
    ~ScriptedSignatureService() override { SetSignatureService(previous_); }
    Result LookUpKey(const std::string& address, std::unique_ptr<KeyLookupAnswer>& answer,
                     ServiceErrorReply& error) override;
    Result SendStatusNotice(const std::string& text, const std::string& email,
                            int& status) override;

    std::map<std::string, int> statuses;
    std::deque<Result> results;
    ServiceErrorReply error;
    int noticeStatus = 0;
    int lookups = 0;
    int notices = 0;

private:
    Result NextResult();  // the next queued result, 0 when none is left
    SignatureService* previous_;
};

}  // namespace vantrel::test
