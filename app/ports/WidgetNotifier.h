// The program's notifier: the model's boxes and questions shown as the
// program's message boxes, over the owner window (the active window when the
// model names none).
#pragma once

#include "app/seams/Notifier.h"

namespace vantrel {

class CWidgetNotifier final : public Notifier {
public:
    unsigned Show(const Notice& notice) override;
    // Runs the events already waiting, so that the windows stay painted
    // while a look-up waits for the server.
    void PumpEvents(NoticeOwner owner, int maxEvents) override;
};

}  // namespace vantrel
