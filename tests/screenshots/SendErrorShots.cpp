// The Error Sending dialog with the server's answer, and with a server that
// did not answer.
#include "app/ports/SendErrorDlg.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

VANTREL_SCREENSHOT("send-error-reply", [] {
    return std::unique_ptr<QWidget>(std::make_unique<CSendErrorDlg>(
        nullptr, "ann@example.org", "smtp.example.org",
        "550 5.7.1 Relaying denied <bob@example.net>: sender address rejected"));
});
VANTREL_SCREENSHOT("send-error-unavailable", [] {
    return std::unique_ptr<QWidget>(
        std::make_unique<CSendErrorDlg>(nullptr, "ann@example.org", "smtp.example.org", "  "));
});
