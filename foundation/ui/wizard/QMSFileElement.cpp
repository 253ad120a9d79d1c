/*
 * Dresses a file dialog as a wizard page: margins around the dialog's controls leave room for the
 * row of tabs and the painted border. PlaceTabs rebuilds the row when the index, the siblings or
 * the layout change, and it borrows the tabs of steps that are not pages of a frame yet. Tab
 * positions are handed on as distances from the page's left edge, which is also what QMSElement
 * uses when this page comes before it.
 */
#include "foundation/ui/wizard/QMSFileElement.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QPainter>
#include <QTreeView>

#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/wizard/QMSElement.h"
#include "foundation/ui/wizard/StepBorder.h"
#include "foundation/ui/wizard/rules/StepGeometry.h"

namespace vantrel {

namespace {
// Room between the page's border and the dialog's controls.
constexpr int kInnerPadding = 8;
}  // namespace

QMSFileElement::QMSFileElement(QWidget* frame, bool openDialog, const char* defaultExtension,
                               const char* fileName, int id, int captionId1, int captionId2,
                               int width, int height, int tabWidth, int tabHeight)
    : CQelFileDialog(frame, openDialog, defaultExtension, fileName,
                     OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, nullptr),
      m_frame(frame),
      m_width(width),
      m_height(height),
      m_id(id),
      m_tab(new CWizardStepTab(captionId1, captionId2, tabWidth, tabHeight, this)) {
    const QBrush wizard = ThemeBrush(3);
    // A theme that has no such brush leaves the dialog's own background.
    if (wizard.style() != Qt::NoBrush) {
        QPalette p = palette();
        p.setBrush(QPalette::Window, wizard);
        setPalette(p);
    }
    if (layout() != nullptr) {
        // Comes to 33 at the left, right and bottom and 73 at the top, which keeps the controls
        // inside the painted border.
        layout()->setContentsMargins(
            kFileStepMarginLeft + kInnerPadding, kFileStepMarginTop + kInnerPadding,
            kFileStepMarginRight + kInnerPadding, kFileStepMarginBottom + kInnerPadding);
    }
    m_tab->SetLook(kTabLookCurrent);
    m_tab->resize(m_tab->GetSize());
    m_tab->move(kFileStepMarginLeft, kFileStepMarginTop - m_tab->height());
}

QMSFileElement::~QMSFileElement() = default;

// The step is kept but not owned, so it must stay alive while this dialog places or paints tabs.
// Null is ignored.
void QMSFileElement::AddSiblingStep(QMSElement* step) {
    if (step != nullptr) {
        m_siblings.push_back(step);
        PlaceTabs();
    }
}

void QMSFileElement::SetStepIndex(int index) {
    m_stepIndex = index;
    m_tab->SetNumber(index);
    // The siblings are numbered on from this index, so their tabs have to be done again.
    PlaceTabs();
}

void QMSFileElement::PlaceTabs() {
    const int left = StepTabLeft(m_prevFileStep != nullptr,
                                 m_prevFileStep != nullptr ? m_prevFileStep->GetTabRight() : 0);
    m_tab->move(kFileStepMarginLeft + left, kFileStepMarginTop - m_tab->height());
    m_tab->raise();
    int right = GetTabRight();
    int number = m_stepIndex + 1;
    for (QMSElement* sibling : m_siblings) {
        CWizardStepTab* tab = sibling->Tab();
        // A created step has its tab on the frame, and taking it here would remove it from the
        // frame's row.
        if (sibling->IsCreated() || tab == nullptr) {
            continue;
        }
        tab->setParent(this);
        tab->SetNumber(number++);
        tab->SetLook(kTabLookPending);
        tab->resize(tab->GetSize());
        tab->move(kFileStepMarginLeft + StepTabLeft(true, right),
                  kFileStepMarginTop - tab->height());
        tab->show();
        // The next sibling starts from here, in page coordinates: a tab at x 150, 90 wide, gives
        // 150 + 90 - 25 = 215.
        right = tab->x() + tab->width() - kFileStepMarginLeft;
    }
}

int QMSFileElement::GetTabRight() const {
    return m_tab->x() + m_tab->GetSize().width() - kFileStepMarginLeft;
}

// A dialog of 500 by 340 holds a page of 450 by 250.
QRect QMSFileElement::PageRect() const {
    return rect().adjusted(kFileStepMarginLeft, kFileStepMarginTop, -kFileStepMarginRight,
                           -kFileStepMarginBottom);
}

void QMSFileElement::LayoutControls() {
    // The base goes first, so that its layout does not undo the changes below. A part that is not
    // found by its object name is skipped.
    CQelFileDialog::LayoutControls();
    // The page is small: the list takes the width of the places beside it
    // and the rows between, and shows whole columns (name, size, type).
    if (auto* places = findChild<QWidget*>(QStringLiteral("sidebar"))) {
        places->hide();
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->setVerticalSpacing(3);
    }
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        // Column 0 takes the spare width, and a stretched last section would compete with it.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (header->count() > 3) {
            details->setColumnHidden(3, true);  // the date does not fit the page
        }
    }
    // The page inside the margins is exactly the step's page size.
    const int w = std::max(m_width + kFileStepMarginLeft + kFileStepMarginRight, minimumWidth());
    // The dialog's minimum wins where it is larger. The size is set before centring, which depends
    // on it.
    const int h = std::max(m_height + kFileStepMarginTop + kFileStepMarginBottom, minimumHeight());
    resize(w, h);
    PlaceTabs();
    CenterOverOwner();
}

void QMSFileElement::paintEvent(QPaintEvent* event) {
    CQelFileDialog::paintEvent(event);
    QPainter painter(this);
    const QRect page = PageRect();
    const QBrush inner = ThemeBrush(0);
    // Filled before the border is drawn, as the fill would cover it otherwise.
    painter.fillRect(page, inner.style() == Qt::NoBrush ? palette().base() : inner);

    // The border of a step page, with the gap under the tab.
    const int gap = m_tab->x() - page.left();
    const int tabWidth = m_tab->width();
    DrawStepBorder(painter, page, gap, tabWidth, false);

    m_tab->update();
    for (QMSElement* sibling : m_siblings) {
        if (sibling != nullptr) {
            sibling->RefreshTab();
        }
    }
}

}  // namespace vantrel
