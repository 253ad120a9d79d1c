// The two proxy dialogs as users see them, with values stored.
#include "security/transport/ProxySettings.h"
#include "security/ui/ProxyAccessDlg.h"
#include "security/ui/ProxyLoginDlg.h"
#include "tests/screenshots/Screenshots.h"

using namespace vantrel;

namespace {

// Both dialogs are built only after the same server, port 3128, user and password have gone
// through CProxySettings. Each factory stores them again for itself, so neither shot depends on
// the other having run first.
void StoreSample() {
    std::string server = "proxy.example.com", user = "alice", password = "s3cret";
    CProxySettings().SetSettings(&server, 3128, &user, &password);
}

}  // namespace

VANTREL_SCREENSHOT("proxy-access", [] {
    StoreSample();
    return std::unique_ptr<QWidget>(std::make_unique<CProxyAccessDlg>());
});
VANTREL_SCREENSHOT("proxy-login", [] {
    StoreSample();
    return std::unique_ptr<QWidget>(std::make_unique<CProxyLoginDlg>());
});
