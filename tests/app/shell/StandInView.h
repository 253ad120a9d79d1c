// A stand-in mail view for the shell's own tests, registered in place of the
// four real views (which live above the shell): the theme's background, the
// view's name, the shared commands in its menus, File Open for Compose and
// Read, and Alt+1 to Alt+4.
#pragma once

#include "app/shell/VantrelFormView.h"

namespace vantrel::test {

// Registers the stand-in for all four view ids.
void RegisterStandInViews();

class StandInView : public VantrelFormView {
    Q_OBJECT

public:
    StandInView(QWidget* parent, int viewId);
    int ViewId() const { return m_viewId; }
    // Hint 32 (a message was opened) brings the Read page forward.
    void OnUpdate(int hint, void* object) override;
    // File, Open (Compose and Read): the document's open flow; when a
    // message opened, the Read page.
    void OnFileOpen();

private:
    int m_viewId;
};

}  // namespace vantrel::test
