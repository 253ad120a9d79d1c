// The program's wait box for the logic's WaitBoxPort: a modeless
// CWaitMessageBox over the owner window (the active window when none is
// named). Used on the user-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/seams/WaitBoxPort.h"
#include "foundation/ui/messagebox/WaitMessageBox.h"

namespace vantrel {

class CWidgetWaitBox final : public WaitBoxPort {
public:
    ~CWidgetWaitBox() override;
    void Open(NoticeOwner owner, const std::string& caption, const std::string& text) override;
    void Close() override;
    // Shows the box while the events run for `milliseconds`.
    void ShowFor(NoticeOwner owner, const std::string& caption, const std::string& text,
                 int milliseconds) override;

    // The box shown now, or null.
    CWaitMessageBox* Box() const { return m_box.data(); }

private:
    QPointer<CWaitMessageBox> m_box;
};

}  // namespace vantrel
