#include "tests/app/model/ModelTestSupport.h"

#include "tests/support/TestEnvironment.h"

namespace vantrel::test {
namespace {

class TableAnswer final : public KeyLookupAnswer {
public:
    explicit TableAnswer(std::map<std::string, int> statuses) : statuses_(std::move(statuses)) {}
    bool IsResponseValid() const override { return true; }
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

unsigned ScriptedNotifier::Show(const Notice& notice) {
    shown.push_back(notice);
    if (answers.empty()) {
        return notice.fallback;
    }
    const unsigned answer = answers.front();
    answers.pop_front();
    return answer;
}

StoreFixture::StoreFixture() {
    previousClock = SetClock(&clock);
    SetAddressBookStore(std::make_unique<CAddressBookStore>(TestRoot() / "user.wab"));
    store().SetAddressBookPort(&list);
}

StoreFixture::~StoreFixture() {
    made.clear();
    SetAddressBookStore(nullptr);
    SetClock(previousClock);
}

CAddressEntry* StoreFixture::Add(const std::string& nickname, const std::string& email, int type) {
    auto entry = std::make_unique<CAddressEntry>(nickname, email, type);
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

Result ScriptedSignatureService::LookUpKey(const std::string&,
                                           std::unique_ptr<KeyLookupAnswer>& answer,
                                           ServiceErrorReply& reply) {
    ++lookups;
    Result rc = S_OK;
    if (!results.empty()) {
        rc = results.front();
        results.pop_front();
    }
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
    Result rc = S_OK;
    if (!results.empty()) {
        rc = results.front();
        results.pop_front();
    }
    status = noticeStatus;
    return rc;
}

}  // namespace vantrel::test
