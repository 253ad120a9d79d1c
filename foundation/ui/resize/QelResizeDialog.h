// A themed dialog whose size the user changes by dragging the size grip in
// its bottom-right corner. The size is remembered per dialog name (client
// sizes, ResizeState.h) and restored, within the minimum and the screen, the
// next time. Subclasses place their controls in an overridden Resize.
//
// A subclass that wants sizing calls InitSizing from its OnInitDialog, after
// the base. Without it the dialog keeps its size: no grip, no sizing border,
// nothing stored.
#pragma once

#include <string>

#include "foundation/BitmapIds.h"
#include "foundation/ui/dialogs/QelDialog.h"
#include "foundation/ui/resize/rules/ResizeState.h"

namespace vantrel {

// The grip's control id.
inline constexpr int kSizeGripId = 0xFFFF;

class QelResizeDialog : public CQelDialog {
    Q_OBJECT

public:
    QelResizeDialog(QWidget* parent, int templateId, int brushIndex);
    QelResizeDialog(QWidget* parent, int brushIndex);
    ~QelResizeDialog() override;

    // Makes the dialog resizable: the grip, the stored size, the minimum.
    // Returns true.
    bool InitSizing();
    // Places the grip (cx - grip width, cy - grip height) and repaints the
    // caption. Overrides call the base first, then place their controls.
    virtual void Resize(int cx, int cy);
    // The name the size is stored under.
    virtual std::string GetResizeName() const;

    // The smallest size the user can give the dialog. Until a subclass sets
    // it, the dialog's size when sizing starts.
    void SetMinimumTrackSize(int width, int height);
    DialogSize MinimumTrackSize() const;

    bool SizingInitialised() const { return m_sizingInitialised; }
    bool Dragging() const { return m_dragging; }
    QWidget* Grip() const { return m_grip; }

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SaveSize();

    QWidget* m_grip = nullptr;
    int m_gripWidth = 0;
    int m_gripHeight = 0;
    QPoint m_dragOffset;
    DialogSize m_minimumSet;
    DialogSize m_minimum;
    bool m_dragging = false;
    bool m_sizingInitialised = false;
    bool m_shownOnce = false;
};

}  // namespace vantrel
