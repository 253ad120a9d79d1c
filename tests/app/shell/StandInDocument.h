// The shell's document seam for the views' tests: nothing to open, busy
// work run at once and counted, and the sender read from the e-mail
// document when the test gives one.
#pragma once

#include <functional>
#include <string>

#include "app/document/QelEmailDoc.h"
#include "app/seams/ShellDocument.h"

namespace vantrel::test {

class StandInDocument : public ShellDocument {
public:
    Result OpenMessage(NoticeOwner, const char*) override { return E_FAIL; }
    void OpenPendingMessage() override {}
    bool HasPendingOpenRequest() const override { return false; }
    std::string CurrentFromAddress() const override {
        return email != nullptr ? email->CurrentFromAddress() : std::string();
    }
    void RunBusy(const std::function<void()>& work) override {
        ++busy;
        work();
    }
    int OpenMessageCommand(void*) override { return ++opens, -1; }

    const QelEmailDoc* email = nullptr;
    int busy = 0;
    int opens = 0;
};

}  // namespace vantrel::test
