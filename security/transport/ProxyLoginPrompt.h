// How an HTTP client asks the user for the proxy user name and password.
//
// The clients run on worker threads; the login dialog lives on the
// user-interface thread. The widget side registers an implementation that
// hands the question to that thread and waits for the answer; tests register
// one that answers directly. Without a registered prompt the clients do not
// ask and report the proxy's refusal.
#pragma once

#include <string>

namespace vantrel {

class IProxyLoginPrompt {
public:
    virtual ~IProxyLoginPrompt() = default;
    // user and password hold the stored credentials on entry and the typed
    // ones on return. False when the user cancelled.
    virtual bool AskProxyLogin(std::string& user, std::string& password) = 0;
};

// Process-wide; null removes it. The caller keeps the prompt alive while it
// is registered.
void SetProxyLoginPrompt(IProxyLoginPrompt* prompt);
IProxyLoginPrompt* RegisteredProxyLoginPrompt();

}  // namespace vantrel
