// "Send by the relay instead?": the question a send asks after the user's
// SMTP server failed, from whatever thread the send runs on. The widgets
// install a port that shows the Error Sending dialog on the user-interface
// thread while the asking thread waits; tests install one that answers from
// a script.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "app/seams/Notifier.h"

namespace vantrel {

struct RelayQuestion {
    NoticeOwner owner = nullptr;  // the window the dialog belongs to; null: the main window
    std::string signature;        // the sending identity
    std::string server;           // the SMTP server that failed
    std::string errorText;        // what the server or the connection said
};

enum class RelayAnswer {
    kUseRelay,   // send again by the relay
    kKeepError,  // keep the SMTP error
    kCancelled,  // the send was cancelled while the question was open
};

class AskRelayPort {
public:
    virtual ~AskRelayPort() = default;
    // Asks and waits for the answer; returns kCancelled soon after `cancel`
    // is set (the question is then withdrawn).
    virtual RelayAnswer AskRelay(const RelayQuestion& question,
                                 const std::atomic<bool>* cancel) = 0;
};

// The process-wide port. Without one installed the answer is kKeepError.
AskRelayPort& GetAskRelayPort();
// Installs `port` (not owned; null restores the default) and returns the
// previous one.
AskRelayPort* SetAskRelayPort(AskRelayPort* port);

// How often a waiting thread looks at its cancel flag.
inline constexpr std::chrono::milliseconds kCancelPollInterval{50};

// Waits for `answer`, looking at `cancel` every kCancelPollInterval: the
// answer, or kCancelled once the flag is set.
RelayAnswer WaitForAnswer(std::future<RelayAnswer>& answer, const std::atomic<bool>* cancel);

}  // namespace vantrel
