/*
 * Turns a parentless widget into a page of the wizard's frame and keeps its numbered tab in line
 * with it. The index and the previous step have to be set first; Create then takes the frame as
 * parent, builds the controls, stands the tab on the frame and lays out the buttons. Later
 * SetState shows or hides the page, while the tab stays visible because it is a sibling of the
 * page. A button click goes through OnCommand to OnOK or OnCancel, which pass the outcome to the
 * frame.
 */
#include "foundation/ui/wizard/QMSElement.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>

#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/QMSFileElement.h"
#include "foundation/ui/wizard/QMSFrame.h"
#include "foundation/ui/wizard/StepBorder.h"
#include "foundation/ui/wizard/WizardMessages.h"
#include "foundation/ui/wizard/rules/StepGeometry.h"
#include "platform/qt/WindowMessages.h"

namespace vantrel {

// The frame is only stored here and the base gets a null parent. Create does the parenting, and
// QMSFrame's destructor deletes a step that has not come that far.
QMSElement::QMSElement(QWidget* frame, int templateId, int width, int height, int captionId1,
                       int captionId2, int tabWidth, int tabHeight)
    : CQelDialog(nullptr, templateId, 0, true),
      m_templateId(templateId),
      m_frame(frame),
      m_width(width),
      m_height(height),
      m_tab(new CWizardStepTab(captionId1, captionId2, tabWidth, tabHeight)) {
    setWindowFlags(Qt::Widget);
    m_tab->SetLook(kTabLookCurrent);
}

// The tab may have been deleted already by the widget it stands on. The QPointer is null then, and
// deleting null does nothing.
QMSElement::~QMSElement() {
    delete m_tab.data();
}

void QMSElement::Create(QWidget* frame) {
    if (m_created) {
        return;
    }
    m_created = true;
    m_frame = frame;
    setParent(frame, Qt::Widget);
    CreateControls();
    // The tab stands on the frame, beside the tabs of the other steps.
    m_tab->setParent(frame);
    // The index must be set by now: 0 starts in the current look, later steps in the pending one.
    m_tab->SetLook(m_stepIndex == 0 ? kTabLookCurrent : kTabLookPending);
    const QSize tabSize = m_tab->GetSize();
    m_tab->resize(tabSize);
    PlaceTab();
    // setParent hides a widget, so the tab has to be shown again.
    m_tab->show();
    OnInitDialog();
}

bool QMSElement::OnInitDialog() {
    if (m_stepInitialised) {
        return true;
    }
    // Set before the resize, so that a resize event lays out the buttons. The direct call below
    // covers a resize that brings no event at once.
    m_stepInitialised = true;
    CQelDialog::OnInitDialog();
    resize(m_width, m_height);
    LayoutButtons();
    return true;
}

void QMSElement::Activate() {
    setFocus();
    raise();
}

void QMSElement::SetStepIndex(int index) {
    m_stepIndex = index;
    m_tab->SetNumber(index);
}

void QMSElement::SetPrevFileStep(QMSFileElement* fileStep) {
    m_prevFileStep = fileStep;
}

void QMSElement::SetPrevStep(QMSElement* step) {
    m_prevStep = step;
}

// The state number serves as the tab's look too. A step that is not current is both hidden and
// disabled, and OnCommand refuses clicks on either ground.
void QMSElement::SetState(int state) {
    m_state = state;
    m_tab->SetLook(state);
    RefreshTab();
    if (state == kStepCurrent) {
        show();
        setEnabled(true);
    } else {
        hide();
        setEnabled(false);
    }
    update();
}

QSize QMSElement::GetSize() const {
    return QSize(m_width, m_height);
}

StepTabRect QMSElement::GetTabRect() const {
    const QSize size = m_tab->GetSize();
    const QPoint tabScreen = m_tab->mapToGlobal(QPoint(0, 0));
    const QPoint stepScreen = mapToGlobal(QPoint(0, 0));
    return {size.width(), size.height(), stepScreen.x() - tabScreen.x(), tabScreen.y()};
}

// Counted from the page's left edge: a tab at screen x 300, 90 wide, over a page at 200 gives 300
// + 90 - 200 = 190.
int QMSElement::GetTabRight() const {
    const QPoint tabScreen = m_tab->mapToGlobal(QPoint(0, 0));
    const QPoint stepScreen = mapToGlobal(QPoint(0, 0));
    return tabScreen.x() + m_tab->GetSize().width() - stepScreen.x();
}

void QMSElement::OnResize(int, int) {}

void QMSElement::RefreshTab() {
    m_tab->update();
}

// A previous step wins over a previous file step. The result counts from that page's left edge and
// is used from this one's, so the pages must share the same x.
static int PreviousTabRight(const QMSElement* prevStep, const QMSFileElement* prevFileStep) {
    if (prevStep != nullptr) {
        return prevStep->GetTabRight();
    }
    if (prevFileStep != nullptr) {
        return prevFileStep->GetTabRight();
    }
    return 0;
}

// The position is in the frame's coordinates, so the tab must be the frame's child. A tab 40 high
// over a page at y 65 goes to y 25.
void QMSElement::PlaceTab() {
    const bool hasPrevious = m_prevStep != nullptr || m_prevFileStep != nullptr;
    const int left = StepTabLeft(hasPrevious, PreviousTabRight(m_prevStep, m_prevFileStep));
    m_tab->move(x() + left, y() - m_tab->height());
}

void QMSElement::keyPressEvent(QKeyEvent* event) {
    auto* frame = qobject_cast<CQelDialog*>(m_frame);
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier &&
        m_helpFilePath.isEmpty() && frame != nullptr) {
        frame->OnHelp();
        event->accept();
        return;
    }
    CQelDialog::keyPressEvent(event);
}

void QMSElement::moveEvent(QMoveEvent* event) {
    CQelDialog::moveEvent(event);
    if (m_created) {
        PlaceTab();
    }
}

void QMSElement::resizeEvent(QResizeEvent* event) {
    CQelDialog::resizeEvent(event);
    if (m_stepInitialised) {
        LayoutButtons();
    }
}

void QMSElement::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Draw(painter);
}

// The gap comes from the same StepTabLeft call as in PlaceTab, so the opening in the border lies
// under the tab.
void QMSElement::Draw(QPainter& painter) {
    const bool hasPrevious = m_prevStep != nullptr || m_prevFileStep != nullptr;
    const int gap = StepTabLeft(hasPrevious, PreviousTabRight(m_prevStep, m_prevFileStep));
    const int tabWidth = m_tab->GetSize().width();

    DrawStepBorder(painter, rect(), gap, tabWidth, hasPrevious);
    RefreshTab();
}

// Gives the button its id and caption; faces, click and place come from LayoutButtons. That
// records the ids once, so a button added after the first layout is not picked up.
QelBitmapButton* QMSElement::AddStepButton(int controlId, const QString& caption) {
    auto* button = new QelBitmapButton(this, controlId);
    SetControlId(button, controlId);
    button->setText(caption);
    return button;
}

QelBitmapButton* QMSElement::Button(int controlId) const {
    for (size_t i = 0; i < kStepButtons.size(); ++i) {
        if (kStepButtons[i].controlId == controlId) {
            return m_buttons[i];
        }
    }
    return nullptr;
}

// The first pass builds the bitmap buttons, later passes just move them. m_buttons shares its
// indexes with kStepButtons, and a filled slot keeps a button from being connected twice.
void QMSElement::LayoutButtons() {
    if (!m_buttonsRecorded) {
        m_buttonsRecorded = true;
        for (const StepButtonRow& row : kStepButtons) {
            if (qobject_cast<QAbstractButton*>(FindControl(this, row.controlId)) != nullptr) {
                m_present.push_back(row.controlId);
            }
        }
    }
    std::vector<ButtonBox> sizes;
    std::vector<QelBitmapButton*> buttons;
    // Walking backwards and inserting at the front leaves table order: 7501 and 2 are visited as
    // 2, 7501 and stored as 7501, 2.
    for (size_t i = m_present.size(); i-- > 0;) {
        const int id = m_present[i];
        size_t slot = 0;
        while (kStepButtons[slot].controlId != id) {
            ++slot;
        }
        if (m_buttons[slot] == nullptr) {
            QWidget* control = FindControl(this, id);
            auto* button = qobject_cast<QelBitmapButton*>(control);
            if (button == nullptr) {
                // A plain button in the template: the bitmap button takes its place.
                auto* plain = qobject_cast<QAbstractButton*>(control);
                button = AddStepButton(id, plain != nullptr ? plain->text() : QString());
                button->setGeometry(control->geometry());
                control->hide();
                // Detached at once, so that a later search by id finds the new button and not this
                // one.
                control->setParent(nullptr);
                control->deleteLater();
            }
            const StepButtonRow& row = kStepButtons[slot];
            button->LoadBitmaps(row.normal, row.selected, row.focused, row.disabled);
            button->SizeToContent();
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
            m_buttons[slot] = button;
        }
        buttons.insert(buttons.begin(), m_buttons[slot]);
    }
    for (QelBitmapButton* button : buttons) {
        sizes.push_back({0, 0, button->width(), button->height()});
    }
    const std::vector<ButtonBox> placed = LayoutStepButtons(width(), height(), sizes);
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->move(placed[i].left, placed[i].top);
    }
}

bool QMSElement::OnCommand(int controlId) {
    if (!isEnabled() || isHidden()) {
        return false;
    }
    if (controlId == kStepContinueId || controlId == 1) {
        OnOK();
        return true;
    }
    if (controlId == 2 || controlId == 7009) {
        OnCancel();
        return true;
    }
    return false;
}

void QMSElement::OnOK() {
    SendWindowMessage(m_frame, WM_WIZARD_NEXT, 0, 1);
}

void QMSElement::OnCancel() {
    if (auto* frame = qobject_cast<QMSFrame*>(m_frame)) {
        frame->Cancel();
    } else if (m_frame == nullptr) {
        // A step shown on its own closes as a dialog does.
        CQelDialog::OnCancel();
    }
}

// With noSize a control 30 wide in a box from 10 to 110 goes to x 80 when fromRight is set, and
// one 20 high between 20 and 60 is centred at 20 + (40 - 20) / 2 = 30. Without noSize it fills the
// box and both flags are ignored.
bool QMSElement::PlaceControl(int left, int top, int right, int bottom, bool noSize, int controlId,
                              QRect* placed, bool fromRight, bool centreVertically) {
    QWidget* control = FindControl(this, controlId);
    if (control == nullptr) {
        return false;
    }
    if (noSize) {
        int x = fromRight ? right - control->width() : left;
        int y = centreVertically ? top + (bottom - top - control->height()) / 2 : top;
        control->move(x, y);
    } else {
        control->setGeometry(left, top, right - left, bottom - top);
    }
    if (placed != nullptr) {
        *placed = control->geometry();
    }
    return true;
}

bool QMSElement::AnchorControl(QWidget* control, int edges, int margin) {
    if (control == nullptr || control->parentWidget() != this) {
        return false;
    }
    QRect r = control->geometry();
    if (edges & 8) {
        // The left edge stays, so the control stretches. QRect's right is the last pixel inside,
        // hence the extra 1: width 450 and margin 0 give 427, which ends the control at 450 - 22 =
        // 428.
        r.setRight(width() - margin - 22 - 1);
    }
    if (edges & 2) {
        r.setBottom(height() - margin - 12 - 1);
    }
    control->setGeometry(r);
    return true;
}

}  // namespace vantrel
