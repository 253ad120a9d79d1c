// The program's mail views, registered for the shots of the main window, so
// that they show what a user sees.
#pragma once

#include "addressbook/view/QelAddressBookView.h"
#include "app/read/QelReadView.h"
#include "compose/drafts/QelDraftView.h"
#include "compose/view/QelComposeView.h"

namespace vantrel::screenshots {

inline void RegisterProgramViews() {
    QelReadView::Register();
    QelComposeView::Register();
    QelAddressBookView::Register();
    QelDraftView::Register(nullptr);
}

}  // namespace vantrel::screenshots
