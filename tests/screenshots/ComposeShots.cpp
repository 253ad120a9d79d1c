// The compose view's dialogs: Edit Email ID.
#include "compose/view/EmailIdDlg.h"
#include "security/keystore/AddressFiles.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

VANTREL_SCREENSHOT("compose-edit-email-id", [] {
    (void)WriteEmailIdFile("ann.smith@example.org",
                           "\n\nAnn Smith\nSales Director, Example Ltd.\n+44 20 7946 0000");
    auto dlg = std::make_unique<CEmailIdDlg>(nullptr);
    dlg->SetAddress(QStringLiteral("ann.smith@example.org"));
    return std::unique_ptr<QWidget>(std::move(dlg));
});
