// The navigation bar down the left of the main window: four bitmap buttons
// (Compose, Read, Address Book, Drafts) that switch the main view, and two
// decorations below them. From the keyboard: Tab gives it the focus, Up and
// Down move among the buttons, Space or Enter switches to the one focused.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <array>

namespace vantrel {

class QelMainView;

// Where the first button starts.
inline constexpr int kNavButtonsTop = 46;
// The bar's width when the theme's button bitmap is missing.
inline constexpr int kDefaultNavWidth = 40;

class QelLeftNavBarView : public QWidget {
    Q_OBJECT

public:
    explicit QelLeftNavBarView(QelMainView* mainView, QWidget* parent = nullptr);

    // The view whose button shows selected.
    void SetCurrentView(int viewId);
    int CurrentView() const { return m_currentView; }

    // The view id of the button at `point`, or 0 outside the buttons.
    int HitTest(const QPoint& point) const;
    // Button k (0 to 3) and the two decorations (4, 5).
    QRect ItemRect(int index) const { return m_rects[index]; }

    // The bar's width: that of the button bitmaps (40 without them).
    static int NavigationWidth();

    // The button (0 to 3) the keyboard is on.
    int FocusedButton() const { return m_focused; }

    // The top of the area the background fills (-1: all of it).
    int m_eraseTop = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Select(int viewId);
    void FocusCurrentButton();

    QelMainView* m_mainView;
    int m_currentView = -1;
    int m_focused = 0;
    std::array<QPixmap, 10> m_bitmaps;
    std::array<QRect, 6> m_rects;
};

}  // namespace vantrel
