/*
 * Gives dialogs their shared behaviour: background brush, one-time initialisation, centring, table
 * tooltips, F1 help and a bottom-right button row. The first setVisible(true) runs OnInitDialog,
 * sizes a window that has no explicit size, and repeats the centring if the size changed after it.
 * Closing through reject() goes to the virtual OnCancel, which ends the dialog through QDialog's
 * own reject, so a subclass overrides OnCancel to step in.
 */
#include "foundation/ui/dialogs/QelDialog.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "foundation/ui/dialogs/ControlTableToolTip.h"
#include "foundation/ui/dialogs/DialogTheme.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/theme/ThemedCaption.h"
#include "platform/qt/QtStrings.h"

namespace vantrel {

// A linear search; the returned pointer points into the caller's table and is valid only as long
// as that is.
const ControlTableEntry* FindControlEntry(std::span<const ControlTableEntry> table,
                                          uint32_t controlId) {
    for (const ControlTableEntry& entry : table) {
        if (entry.controlId == controlId) {
            return &entry;
        }
    }
    return nullptr;
}

CQelDialog::CQelDialog(QWidget* parent, int templateId, int brushIndex, bool tooltips)
    : WindowMessageTarget<QDialog>(parent),
      m_tooltips(tooltips),
      m_brushIndex(brushIndex),
      m_templateId(templateId),
      m_centringParent(parent) {
    ApplyBrush();
}

CQelDialog::CQelDialog(QWidget* parent, int brushIndex, bool tooltips)
    : CQelDialog(parent, 0, brushIndex, tooltips) {}

CQelDialog::CQelDialog(QWidget* parent) : CQelDialog(parent, 0, 0, true) {}

void CQelDialog::ApplyBrush() {
    const QBrush brush = DialogBrush(m_brushIndex);
    if (brush.style() == Qt::NoBrush) {
        return;
    }
    // Labels, check boxes and the like are transparent and show this brush;
    // edits and lists keep their own base colour.
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, brush);
    setPalette(palette);
    setAutoFillBackground(true);
}

bool CQelDialog::OnInitDialog() {
    CenterWindow(m_centringParent);
    return true;
}

void CQelDialog::OnOK() {
    accept();
}

void CQelDialog::OnCancel() {
    // The qualified call matters: reject() is overridden to call OnCancel, so an unqualified one
    // would recurse without end.
    QDialog::reject();
}

void CQelDialog::reject() {
    OnCancel();
}

void CQelDialog::setVisible(bool visible) {
    if (visible && !m_initialised) {
        // The flag is set before the call, so a setVisible(true) from inside OnInitDialog does not
        // run it again.
        m_initialised = true;
        // Only a centring done inside OnInitDialog counts for the second pass; an earlier
        // CenterWindow call is forgotten.
        m_centred = false;
        OnInitDialog();
        if (isWindow()) {
            // Qt sets WA_Resized once a widget has been given a size explicitly; such a size is
            // kept.
            if (!testAttribute(Qt::WA_Resized)) {
                adjustSize();
            }
            // Centred while its controls were still being sized: centre the
            // final size, unless the dialog placed itself since.
            if (m_centred && pos() == m_centredGeometry.topLeft() &&
                size() != m_centredGeometry.size()) {
                // Without this, a dialog centred at 200 by 100 and then grown to 300 by 200 would
                // sit 50 pixels too far right and down.
                CenterWindow(m_centredOver);
            }
        }
    }
    WindowMessageTarget<QDialog>::setVisible(visible);
}

const ControlTableEntry* CQelDialog::FindToolTip(uint32_t controlId) const {
    return FindControlEntry(m_controlTable, controlId);
}

QString CQelDialog::ToolTipText(uint32_t controlId) const {
    return ControlTableToolTip(m_controlTable, controlId);
}

void CQelDialog::AlignButtonsBottomRight(std::span<const int> controlIds) {
    if (controlIds.empty()) {
        return;
    }
    Rect placed;
    bool havePlaced = false;
    for (size_t i = controlIds.size(); i-- > 0;) {
        Rect own;
        if (!GetControlRect(this, controlIds[i], own)) {
            // An id whose rectangle cannot be read is skipped without leaving a gap in the row.
            continue;
        }
        if (!havePlaced) {
            // In a dialog of 400 by 300 with buttons of 75 by 23, the last one lands at left 299,
            // top 263, and the one before it at left 220.
            MoveControlTo(this, controlIds[i], width() - 26 - own.Width(),
                          height() - 14 - own.Height());
        } else {
            MoveControlTo(this, controlIds[i], placed.left - 4 - own.Width(), placed.top);
        }
        havePlaced = GetControlRect(this, controlIds[i], placed);
    }
}

bool CQelDialog::OnHelp() {
    RunHelpCommand(this, m_helpFilePath);
    return true;
}

void CQelDialog::CenterWindow(QWidget* over) {
    if (!isWindow()) {
        return;
    }
    QRect area;
    if (over != nullptr) {
        area = over->window()->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) {
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_centred = true;
    m_centredOver = over;
    // The position is read back, not computed, so that setVisible compares with the place the
    // dialog really got.
    m_centredGeometry = QRect(pos(), size());
}

bool CQelDialog::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_tooltips) {
        ShowControlTableToolTip(this, static_cast<QHelpEvent*>(event), m_controlTable);
        return true;
    }
    if (event->type() == QEvent::ActivationChange) {
        // The caption is painted from m_captionActive, so the new state is stored first and then
        // just the band is repainted.
        m_captionActive = isActiveWindow();
        update(0, 0, width(), kThemedBandHeight);
    }
    return WindowMessageTarget<QDialog>::event(event);
}

void CQelDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintThemedCaption(painter, this, m_captionActive);
}

void CQelDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        event->accept();
        return;
    }
    WindowMessageTarget<QDialog>::keyPressEvent(event);
}

void CQelDialog::AddOkCancelBitmapButtons(const uint32_t (&okFaces)[4], const char* okName,
                                          const uint32_t (&cancelFaces)[4]) {
    constexpr int kOk = 1;
    constexpr int kCancel = 2;
    const struct {
        int id;
        const uint32_t* faces;
        const char* name;
    } buttons[] = {{kOk, okFaces, okName}, {kCancel, cancelFaces, "Cancel"}};
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setAccessibleName(QString::fromLatin1(b.name));
        button->LoadBitmaps(b.faces[0], b.faces[1], b.faces[2], b.faces[3]);
        // Sizing comes before AlignButtonsBottomRight, which places each button by its current
        // width and height.
        button->SizeToContent();
        if (b.id == kOk) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
        } else {
            connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
        }
    }
    const int ids[] = {kOk, kCancel};
    AlignButtonsBottomRight(ids);
}

}  // namespace vantrel
