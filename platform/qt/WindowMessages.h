// Posting and sending window messages.
//
// Targets are objects that derive from WindowMessageHandler (usually through
// WindowMessageTarget<Base>). A target that is gone, or null, is skipped: the
// calls then report failure and nothing is delivered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/qt/WindowMessageEvent.h"

class QObject;

namespace vantrel {

// Queues the message for `target`; it is handled later on the target's
// thread. Messages posted from one thread to one target arrive in the order
// they were posted. False when the target is null or gone. Any thread.
bool PostWindowMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam);

// On the target's own thread: handles the message at once and returns the
// handler's answer. From another thread a send never blocks: the message is
// posted instead and the answer is 0. 0 as well for a null or gone target.
LResult SendWindowMessage(QObject* target, uint32_t message, WParam wParam, LParam lParam);

// The time-limited send of tickers and progress reports. On the target's own
// thread it is SendWindowMessage (true, with the answer in `result`). From
// another thread it queues the message, at most one at a time for the same
// target and message: while one is still outstanding (the target is busy or
// hung), a further send only replaces the parameters the target will see
// and returns false, as a send that timed out; the queue of a hung target
// never grows. The caller never waits.
bool SendWindowMessageTimeout(QObject* target, uint32_t message, WParam wParam, LParam lParam,
                              LResult* result = nullptr);

// How many time-limited sends are queued and not yet delivered (diagnostics).
size_t OutstandingLimitedSends();

}  // namespace vantrel
