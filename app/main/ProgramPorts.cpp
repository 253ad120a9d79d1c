/*
 * Installs the program's ports for its lifetime. The constructor makes the ports, sets the
 * revocation list path, sweeps old temporary folders and then fills the global slots, remembering
 * what most of them held; the destructor undoes this in reverse order.
 */
#include "app/main/ProgramPorts.h"

#include "app/model/SignatureLookupRequest.h"
#include "app/ports/WidgetNotifier.h"
#include "app/ports/WidgetRelayPort.h"
#include "app/ports/WidgetWaitBox.h"
#include "app/seams/AskRelayPort.h"
#include "app/seams/SignatureService.h"
#include "app/seams/WaitBoxPort.h"
#include "foundation/files/TempFiles.h"
#include "platform/XdgFolders.h"
#include "security/crypto/CryptoLibrary.h"
#include "security/transport/ProxyLoginPrompt.h"
#include "security/ui/ProxyLoginPromptUi.h"

namespace vantrel {

CProgramPorts::CProgramPorts()
    : m_notifier(std::make_unique<CWidgetNotifier>()),
      m_relay(std::make_unique<CWidgetRelayPort>()),
      m_waitBox(std::make_unique<CWidgetWaitBox>()),
      m_proxy(std::make_unique<CProxyLoginPromptUi>()),
      m_signatures(std::make_unique<CExchangeSignatureService>()) {
    // Before any certificate is checked: the list of revoked server keys
    // the data folder keeps.
    const std::filesystem::path data =
        platform::ProfileFolder(static_cast<int>(platform::ProfileFolderKind::Data));
    // Without the check an empty folder would give the relative path "Revocation.lis", looked up
    // in the working directory.
    SetRevocationListPath(data.empty() ? std::string() : (data / "Revocation.lis").string());
    SweepAbandonedTempFolders();
    m_previousNotifier = SetNotifier(m_notifier.get());
    m_previousRelay = SetAskRelayPort(m_relay.get());
    m_previousWaitBox = SetWaitBoxPort(m_waitBox.get());
    SetProxyLoginPrompt(m_proxy.get());
    m_previousSignatures = SetSignatureService(m_signatures.get());
}

// The slots are reset before the members are destroyed, so none is left pointing at a dead port.
// They are restored unconditionally, so nested objects must end in reverse order of creation.
CProgramPorts::~CProgramPorts() {
    SetSignatureService(m_previousSignatures);
    SetProxyLoginPrompt(nullptr);
    SetWaitBoxPort(m_previousWaitBox);
    SetAskRelayPort(m_previousRelay);
    SetNotifier(m_previousNotifier);
    SetRevocationListPath("");
}

}  // namespace vantrel
