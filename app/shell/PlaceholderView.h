// The page shown for a mail view this version does not have yet: the theme's
// background, the view's name, and the shared commands in its menus.
#pragma once

#include "app/shell/VantrelFormView.h"

namespace vantrel {

class PlaceholderView : public VantrelFormView {
    Q_OBJECT

public:
    PlaceholderView(QWidget* parent, int viewId);
    int ViewId() const { return m_viewId; }
    // Hint 32 (a message was opened) brings the Read page forward.
    void OnUpdate(int hint, void* object) override;
    // File, Open (Compose and Read): the document's open flow; when a
    // message opened, the Read page.
    void OnFileOpen();

private:
    int m_viewId;
};

}  // namespace vantrel
