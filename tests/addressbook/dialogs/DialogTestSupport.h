// What the address-book dialog tests share: a fresh store with a main list
// loaded from it, and a click on a dialog's button by id.
#pragma once

#include <QTest>
#include <memory>

#include "addressbook/lists/MainAddressList.h"
#include "foundation/ui/layout/ControlId.h"
#include "tests/app/model/ModelTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace vantrel::test {

struct BookFixture {
    BookFixture() {
        EnterFreshEnvironment();
        fx = std::make_unique<StoreFixture>();
    }
    ~BookFixture() {
        main.reset();
        fx.reset();
        LeaveEnvironment();
    }
    // Loads the main list from the file, as the address-book view does.
    void LoadMain() {
        main = std::make_unique<MainAddressList>();
        fx->store().SetAddressBookPort(nullptr);
        main->Fill(3, kFilterContacts | kFilterGroups, 2);
        port.list = main.get();
        fx->store().SetAddressBookPort(&port);
    }
    CAddressEntry* Row(const std::string& nickname) {
        for (int row = 0; row < main->GetItemCount(); ++row) {
            if (main->GetEntry(row)->GetDisplayNickname() == nickname)
                return main->GetEntry(row);
        }
        return nullptr;
    }
    struct Port final : AddressBookPort {
        IMainAddressList* GetMainAddressList() override { return list; }
        IMainAddressList* list = nullptr;
    } port;
    ScriptedNotifier notifier;
    std::unique_ptr<StoreFixture> fx;
    std::unique_ptr<MainAddressList> main;
};

inline void ClickButton(QWidget* dialog, int id) {
    QWidget* button = FindControl(dialog, id);
    QVERIFY2(button != nullptr, "no such button");
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace vantrel::test
