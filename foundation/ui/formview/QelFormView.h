// The themed base of the mail views: a page of controls on the theme's
// background, bitmap buttons and tooltips from a control table, a row of
// toolbar buttons, a placing helper for the views' own layout, the view's
// menu and shortcuts, and the two help commands.
#pragma once

#include <QBrush>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/Rect.h"
#include "foundation/ui/dialogs/ControlTableEntry.h"

class QAction;
class QMenu;

namespace vantrel {

class QelBitmapButton;

// Commands of the two help entries.
inline constexpr int ID_HELP_INDEX = 32800;
inline constexpr int ID_HELP_CONTEXT = 32809;

// Flags of PlaceControl, with the values of the window-position flags.
inline constexpr unsigned kPlaceNoSize = 0x0001;
inline constexpr unsigned kPlaceNoMove = 0x0002;
inline constexpr unsigned kPlaceNoZOrder = 0x0004;

// The top of the toolbar row and the gap after each button.
inline constexpr int kToolbarTop = 8;
inline constexpr int kToolbarGap = 1;

// The size of the buffer the read view collects control texts into.
inline constexpr int kFormViewTextLimit = 26000;

class QelFormView : public QWidget {
    Q_OBJECT

public:
    // `backgroundBitmapId` -1 paints the theme's brush 2; any other id the
    // pattern of that theme bitmap.
    QelFormView(QWidget* parent, int dialogId, int backgroundBitmapId);
    ~QelFormView() override;

    // Turns on the control table's tooltips. Derived views call it first in
    // their own initial update, then CreateBitmapButtons.
    virtual void OnInitialUpdate();
    // Every table row with all four faces set gets a bitmap button in place
    // of the view's control of that id (the same id, text and position),
    // sized to its normal face. Always true.
    virtual bool CreateBitmapButtons();
    // Lines up the table's toolbar controls from the label column + 2 at y 8,
    // each 1 pixel after the previous one. False at the first missing
    // control (those already moved stay).
    virtual bool LayoutToolbarButtons();

    // Moves and sizes control `controlId` as the flags allow (with
    // `fromRight`, x is its right edge); with `insertAfter` and without
    // kPlaceNoZOrder it goes just below that sibling. Its rectangle, in
    // global coordinates, goes to `outRect` when given. False when the view
    // has no such control.
    bool PlaceControl(int x, int y, int cx, int cy, unsigned flags, int controlId, Rect* outRect,
                      QWidget* insertAfter, bool fromRight);

    const ControlTableEntry* FindControlEntry(int controlId) const;
    // The tooltip of a control from its table row; empty when it has none.
    QString ToolTipText(int controlId) const;

    // The help commands: open the index or the context help file. Each
    // returns the opener's result (above 32 is success) after showing
    // "Unable to find help file" or "Unable to display help" when it failed.
    int OnHelpIndex();
    int OnHelpContext();

    int DialogId() const { return m_dialogId; }
    int BackgroundBitmapId() const { return m_backgroundBitmapId; }
    const QBrush& BackgroundBrush() const { return m_backgroundBrush; }
    const std::vector<QelBitmapButton*>& Buttons() const { return m_buttons; }
    int TextLimit() const { return m_textLimit; }

    // The view's menu (its pull-down menus, in menu-bar order) and its
    // shortcuts, made by the derived view; the frame shows them while the
    // view is the current one.
    const QList<QMenu*>& Menus() const { return m_menus; }
    const QList<QAction*>& Accelerators() const { return m_accelerators; }

    // Set by derived views after their first layout.
    bool m_laidOut = false;
    // The files the help commands open (settings items of the views).
    QString m_contextHelpFile;
    QString m_indexHelpFile;

protected:
    void SetControlTable(std::span<const ControlTableEntry> table) { m_controlTable = table; }
    std::span<const ControlTableEntry> ControlTable() const { return m_controlTable; }
    void AddMenu(QMenu* menu);
    void AddAccelerator(QAction* action);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::span<const ControlTableEntry> m_controlTable;
    std::vector<QelBitmapButton*> m_buttons;
    QList<QMenu*> m_menus;
    QList<QAction*> m_accelerators;
    QBrush m_backgroundBrush;
    int m_dialogId;
    int m_backgroundBitmapId;
    int m_textLimit = kFormViewTextLimit;
    bool m_tooltips = false;
};

}  // namespace vantrel
