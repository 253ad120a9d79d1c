// What the running program installs for the pieces below the widgets before
// start-up: the notifier, the relay question, the wait box and the proxy
// login prompt on the user-interface thread, the signature server's key
// look-ups and contact notices for the address book, the revocation list the
// certificate checks read, and the sweep of private temporary folders that
// ended runs left behind. Each is taken back when this object ends.
#pragma once

#include <memory>

namespace vantrel {

class AskRelayPort;
class CProxyLoginPromptUi;
class CWidgetNotifier;
class CWidgetRelayPort;
class CWidgetWaitBox;
class Notifier;
class SignatureService;
class WaitBoxPort;

class CProgramPorts {
public:
    CProgramPorts();
    ~CProgramPorts();
    CProgramPorts(const CProgramPorts&) = delete;
    CProgramPorts& operator=(const CProgramPorts&) = delete;

    CWidgetRelayPort& RelayPort() { return *m_relay; }
    CProxyLoginPromptUi& ProxyPrompt() { return *m_proxy; }

private:
    std::unique_ptr<CWidgetNotifier> m_notifier;
    std::unique_ptr<CWidgetRelayPort> m_relay;
    std::unique_ptr<CWidgetWaitBox> m_waitBox;
    std::unique_ptr<CProxyLoginPromptUi> m_proxy;
    std::unique_ptr<SignatureService> m_signatures;
    Notifier* m_previousNotifier = nullptr;
    AskRelayPort* m_previousRelay = nullptr;
    WaitBoxPort* m_previousWaitBox = nullptr;
    SignatureService* m_previousSignatures = nullptr;
};

}  // namespace vantrel
