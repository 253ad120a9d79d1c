// The document's "update all views" as the program routes it: to the main
// view and then to each of its four mail views. The hints are kept in order.
#pragma once

#include <vector>

#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "app/shell/VantrelFormView.h"

namespace vantrel::test {

class MainViewHub : public ViewHub {
public:
    void UpdateAllViews(int hint, void* object) override {
        hints.push_back(hint);
        if (main == nullptr)
            return;
        main->OnUpdate(hint, object);
        for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
            if (VantrelFormView* view = main->View(id))
                view->OnUpdate(hint, object);
        }
    }

    QelMainView* main = nullptr;
    std::vector<int> hints;
};

}  // namespace vantrel::test
