#include "foundation/ui/thread/qt/WindowTickReceiver.h"

#include "platform/qt/WindowMessages.h"

namespace vantrel {

bool WindowTickReceiver::SendTimeout(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // The layer checks under its lock that the window is still alive, so a
    // receiver that outlives its window never reaches it.
    return SendWindowMessageTimeout(m_window, message, wParam, lParam);
}

}  // namespace vantrel
