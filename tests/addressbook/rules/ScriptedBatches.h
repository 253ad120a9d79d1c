// A batch exchange for the tests of the Updating Signatures walk: records
// the addresses of each exchange and answers every address with a usable
// key, or fails while `fail` is set or from exchange `failFrom` (1 the
// first) on.
#pragma once

#include <string>
#include <vector>

#include "addressbook/rules/SignatureUpdateWalk.h"

namespace vantrel::test {

class AllUsable final : public KeyLookupAnswer {
public:
    explicit AllUsable(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}
    bool IsResponseValid() const override { return true; }
    std::optional<int> FindRecipientKeyStatus(std::string_view address) const override {
        for (const auto& a : addresses_) {
            if (a == address)
                return 1;
        }
        return std::nullopt;
    }

private:
    std::vector<std::string> addresses_;
};

class ScriptedBatches final : public BatchLookupPort {
public:
    Result LookUpBatch(const std::string& identity, const std::vector<std::string>& addresses,
                       std::unique_ptr<KeyLookupAnswer>& answer) override {
        identities.push_back(identity);
        sizes.push_back(static_cast<int>(addresses.size()));
        if (fail || (failFrom > 0 && static_cast<int>(sizes.size()) >= failFrom))
            return E_FAIL;
        answer = std::make_unique<AllUsable>(addresses);
        return S_OK;
    }
    bool fail = false;
    int failFrom = 0;
    std::vector<int> sizes;
    std::vector<std::string> identities;
};

}  // namespace vantrel::test
