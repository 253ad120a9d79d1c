/*
 * Builds a themed page out of its child controls and a control table that the derived view
 * supplies. The table drives three things, each by control id: which controls become bitmap
 * buttons, which are lined up as the toolbar row, and which tooltip a control shows. The table has
 * to be set before the buttons are made, and the buttons made before the toolbar is laid out,
 * because the row uses their final widths. Painting relies on a brush chosen once in the
 * constructor.
 */
#include "foundation/ui/formview/QelFormView.h"

#include <QAbstractButton>
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>

#include "foundation/ui/dialogs/ControlTableToolTip.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

namespace {
constexpr int kViewBrush = 2;

// A single zero id disqualifies the row from becoming a bitmap button; the row still counts for
// tooltips and the toolbar.
bool HasAllFaces(const ControlTableEntry& e) {
    return e.normalBitmapId != 0 && e.pressedBitmapId != 0 && e.focusedBitmapId != 0 &&
           e.disabledBitmapId != 0;
}
}  // namespace

QelFormView::QelFormView(QWidget* parent, int dialogId, int backgroundBitmapId)
    : QWidget(parent), m_dialogId(dialogId), m_backgroundBitmapId(backgroundBitmapId) {
    QPixmap pattern;
    // -1 is tested before the cast, which would turn it into a large unsigned id. A bitmap that
    // cannot be attached falls back to the theme brush as well.
    if (backgroundBitmapId != -1 &&
        AttachThemeBitmap(static_cast<uint32_t>(backgroundBitmapId), pattern)) {
        m_backgroundBrush = QBrush(pattern);
    } else {
        m_backgroundBrush = ThemeBrush(kViewBrush);
    }
    // paintEvent fills the whole rectangle itself, so Qt need not fill it first.
    setAutoFillBackground(false);
}

QelFormView::~QelFormView() {
    // The buttons are children and go with the view; the list only names
    // them.
    m_buttons.clear();
}

// Until this has run, event() leaves tooltip requests to QWidget and the table's tips stay off.
void QelFormView::OnInitialUpdate() {
    m_tooltips = true;
}

bool QelFormView::CreateBitmapButtons() {
    for (const ControlTableEntry& entry : m_controlTable) {
        if (!HasAllFaces(entry)) {
            continue;
        }
        const int id = static_cast<int>(entry.controlId);
        QWidget* existing = FindControl(this, id);
        // The cast gives null both for a missing control and for one of another class, so either
        // case creates a button. A bitmap button already there is kept and only gets its faces
        // reloaded.
        auto* button = qobject_cast<QelBitmapButton*>(existing);
        if (button == nullptr) {
            button = new QelBitmapButton(this);
            if (existing != nullptr) {
                // Takes the place of the plain control made for the id.
                if (auto* plain = qobject_cast<QAbstractButton*>(existing)) {
                    button->setText(plain->text());
                }
                button->move(existing->pos());
                // isVisibleTo asks whether the control would show once the view does; isVisible
                // would be false for every control while the view itself is still hidden.
                button->setVisible(existing->isVisibleTo(this));
                // deleteLater leaves the old control a child until the event loop runs. Clearing
                // its id makes FindControl reach the new button meanwhile, since id 0 is not
                // looked up.
                SetControlId(existing, 0);
                existing->deleteLater();
                existing->hide();
            }
            SetControlId(button, id);
        }
        button->LoadBitmaps(entry.normalBitmapId, entry.pressedBitmapId, entry.focusedBitmapId,
                            entry.disabledBitmapId);
        button->SizeToContent();
        m_buttons.push_back(button);
    }
    return true;
}

bool QelFormView::LayoutToolbarButtons() {
    // With a label column of 100 and buttons 24 wide, the left edges are 102, 127 and 152.
    int x = LabelColumnWidth() + 2;
    for (const ControlTableEntry& entry : m_controlTable) {
        if (entry.toolbarFlag == 0) {
            continue;
        }
        QWidget* control = FindControl(this, static_cast<int>(entry.controlId));
        if (control == nullptr) {
            return false;
        }
        control->move(x, kToolbarTop);
        x += control->width() + kToolbarGap;
    }
    return true;
}

bool QelFormView::PlaceControl(int x, int y, int cx, int cy, unsigned flags, int controlId,
                               Rect* outRect, QWidget* insertAfter, bool fromRight) {
    QWidget* control = FindControl(this, controlId);
    if (control == nullptr) {
        return false;
    }
    if (fromRight) {
        // A right edge needs the width the control will end up with: its present one when sizing
        // is off, else cx. For x 300 and cx 80 the left edge is 220.
        x -= (flags & kPlaceNoSize) != 0 ? control->width() : cx;
    }
    // stackUnder works only between siblings, hence the parent check.
    if ((flags & kPlaceNoZOrder) == 0 && insertAfter != nullptr && insertAfter != control &&
        insertAfter->parentWidget() == control->parentWidget()) {
        control->stackUnder(insertAfter);
    }
    // Starting from the present geometry keeps whichever half, position or size, the flags
    // exclude.
    QRect geometry = control->geometry();
    if ((flags & kPlaceNoMove) == 0) {
        geometry.moveTo(x, y);
    }
    if ((flags & kPlaceNoSize) == 0) {
        geometry.setSize(QSize(cx, cy));
    }
    control->setGeometry(geometry);
    if (outRect != nullptr) {
        // Read after the move, so it reports the final place; right and bottom are exclusive.
        const QPoint topLeft = control->mapToGlobal(QPoint(0, 0));
        *outRect = Rect{topLeft.x(), topLeft.y(), topLeft.x() + control->width(),
                        topLeft.y() + control->height()};
    }
    return true;
}

const ControlTableEntry* QelFormView::FindControlEntry(int controlId) const {
    // The qualified name selects the free function; unqualified, it would find this member
    // instead.
    return vantrel::FindControlEntry(m_controlTable, static_cast<uint32_t>(controlId));
}

QString QelFormView::ToolTipText(int controlId) const {
    return ControlTableToolTip(m_controlTable, static_cast<uint32_t>(controlId));
}

int QelFormView::OnHelpIndex() {
    return RunHelpCommand(this, m_indexHelpFile);
}

int QelFormView::OnHelpContext() {
    return RunHelpCommand(this, m_contextHelpFile);
}

void QelFormView::AddMenu(QMenu* menu) {
    // Only the pointer is kept, in call order; dropping the list does not delete the menu.
    m_menus.push_back(menu);
}

void QelFormView::AddAccelerator(QAction* action) {
    m_accelerators.push_back(action);
}

bool QelFormView::event(QEvent* event) {
    // Qt passes a tooltip event up from a child that has no tip of its own, so tips for the
    // controls are shown from here.
    if (event->type() == QEvent::ToolTip && m_tooltips) {
        ShowControlTableToolTip(this, static_cast<QHelpEvent*>(event), m_controlTable);
        return true;
    }
    if (event->type() == QEvent::WhatsThis) {
        // F1 reaches the views as the context help command, not as a help
        // request.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void QelFormView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SelectThemePalette(false, &painter);
    // The whole client area, the top-left corner included, with the view's
    // background: the pattern of its background bitmap, else the theme's
    // view brush.
    const bool hasBrush = m_backgroundBrush.style() != Qt::NoBrush;
    painter.fillRect(rect(), hasBrush ? m_backgroundBrush : palette().window());
}

}  // namespace vantrel
