/*
 * Backs the model tests with a throwaway store and a signature service that answers from a script.
 * StoreFixture puts its own clock and a store under the test root in place, points the store at
 * `list`, and undoes this when it goes. ScriptedSignatureService counts every call and takes its
 * results from one queue shared by look-ups and notices, in call order.
 */
#include "tests/app/model/ModelTestSupport.h"

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {
namespace {

class TableAnswer final : public KeyLookupAnswer {
public:
    explicit TableAnswer(std::map<std::string, int> statuses) : statuses_(std::move(statuses)) {}
    bool IsResponseValid() const override { return true; }
    // An address that is not in the table gives no value, which differs from a status of 0.
    std::optional<int> FindRecipientKeyStatus(std::string_view address) const override {
        auto it = statuses_.find(std::string(address));
        if (it == statuses_.end()) {
            return std::nullopt;
        }
        return it->second;
    }

private:
    std::map<std::string, int> statuses_;
};

}  // namespace

StoreFixture::StoreFixture() {
    previousClock = SetClock(&clock);
    SetAddressBookStore(std::make_unique<CAddressBookStore>(TestRoot() / "user.wab"));
    store().SetAddressBookPort(&list);
}

StoreFixture::~StoreFixture() {
    // The store is dropped in the destructor body, while `list`, which it was pointed at, still
    // exists.
    made.clear();
    SetAddressBookStore(nullptr);
    SetClock(previousClock);
}

CAddressEntry* StoreFixture::Add(const std::string& nickname, const std::string& email, int type) {
    auto entry = std::make_unique<CAddressEntry>(nickname, email, type);
    // An entry that cannot be stored is dropped and the caller gets null. Otherwise `made` owns
    // it, and the pointer stays good as the vector grows.
    if (entry->Store() != S_OK) {
        return nullptr;
    }
    made.push_back(std::move(entry));
    return made.back().get();
}

void StoreFixture::Reload(int filter) {
    list.Clear();
    store().ImportAll(&list, filter);
}

Result ScriptedSignatureService::NextResult() {
    if (results.empty()) {
        return S_OK;
    }
    const Result rc = results.front();
    results.pop_front();
    return rc;
}

Result ScriptedSignatureService::LookUpKey(const std::string&,
                                           std::unique_ptr<KeyLookupAnswer>& answer,
                                           ServiceErrorReply& reply) {
    ++lookups;
    const Result rc = NextResult();
    // Any other result leaves both `answer` and `reply` as the caller passed them.
    if (rc == S_OK) {
        answer = std::make_unique<TableAnswer>(statuses);
    } else if (rc == E_SERVICE_ERROR_REPLY) {
        reply = error;
    }
    return rc;
}

Result ScriptedSignatureService::SendStatusNotice(const std::string&, const std::string&,
                                                  int& status) {
    ++notices;
    const Result rc = NextResult();
    // Set whatever the result, so a failed notice carries a status too.
    status = noticeStatus;
    return rc;
}

}  // namespace vantrel::test
