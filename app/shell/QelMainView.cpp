/*
 * Builds the navigation bar and the four mail pages as children of one widget and keeps one page
 * current. Registered factories are consulted once, in the constructor, so a later registration
 * does not reach an existing main view. OnInitialUpdate picks the first page through SwitchView,
 * which hands the page's menus and shortcuts to the host, shows it, hides the others and updates
 * the bar. Hidden pages stay alive, so a switch rebuilds nothing.
 */
#include "app/shell/QelMainView.h"

#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/seams/ShellDocument.h"
#include "app/shell/QelLeftNavBarView.h"
#include "app/shell/VantrelFormView.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel {

namespace {
constexpr int kMainViewBrush = 6;

// Compose, Read, Address Book, Drafts: their ids and child ids.
constexpr std::array<int, 4> kViewIds = {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts};
// Parallel to kViewIds and not in numeric order: index 0 is Compose with child id 3, index 1 is
// Read with child id 2. Reordering one array means reordering the other.
constexpr std::array<int, 4> kChildIds = {kComposeViewChildId, kReadViewChildId,
                                          kAddressBookViewChildId, kDraftsViewChildId};

// A function-local static is built on first use, so registrations made during static
// initialisation work in whatever order the source files run.
QMap<int, MailViewFactory>& Factories() {
    static QMap<int, MailViewFactory> factories;
    return factories;
}

int IndexOf(int viewId) {
    for (size_t i = 0; i < kViewIds.size(); ++i) {
        if (kViewIds[i] == viewId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
}  // namespace

void RegisterMailView(int viewId, MailViewFactory factory) {
    if (factory) {
        Factories().insert(viewId, std::move(factory));
    } else {
        Factories().remove(viewId);
    }
}

QelMainView::QelMainView(QWidget* parent, MainViewHost* host) : QWidget(parent), m_host(host) {
    // Qt no longer clears the background, so paintEvent fills the top band and the children have
    // to cover the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (size_t i = 0; i < kViewIds.size(); ++i) {
        const MailViewFactory factory = Factories().value(kViewIds[i]);
        VantrelFormView* view = factory ? factory(this) : nullptr;
        if (view == nullptr) {
            // Only where the program's views are not linked in (the shell's
            // own tests): the themed page without controls.
            view = new VantrelFormView(this, kViewIds[i], -1);
            view->m_laidOut = true;
        }
        view->setParent(this);
        SetControlId(view, kChildIds[i]);
        // An explicit hide keeps Qt from showing the page along with its parent.
        view->hide();
        m_views[i] = view;
    }
    m_navBar = new QelLeftNavBarView(this, this);
    SetControlId(m_navBar, kNavBarChildId);
    m_navBar->show();
}

QelMainView::~QelMainView() = default;

QString QelMainView::ViewTitle(int viewId) {
    switch (viewId) {
        case kViewCompose:
            return tr("Compose");
        case kViewRead:
            return tr("Read");
        case kViewAddressBook:
            return tr("Address Book");
        case kViewDrafts:
            return tr("Drafts");
        default:
            return {};
    }
}

VantrelFormView* QelMainView::View(int viewId) const {
    const int index = IndexOf(viewId);
    return index < 0 ? nullptr : m_views[static_cast<size_t>(index)];
}

void QelMainView::OnInitialUpdate() {
    LayoutChildren();
    const ShellDocument* document = GetShellDocument();
    const bool pending = document != nullptr && document->HasPendingOpenRequest();
    SwitchView(m_messageShown || pending ? kViewRead : kViewCompose);
}

int QelMainView::SwitchView(int viewId) {
    const int previous = m_currentViewId;
    // An unknown id leaves the current view in place just as a repeated one does, and the host is
    // not called.
    if (viewId == m_currentViewId || IndexOf(viewId) < 0) {
        m_switching = false;
        return previous;
    }
    m_switching = true;
    // Set before the host is called, so that CurrentView() already answers with the new page.
    m_currentViewId = viewId;
    for (VantrelFormView* view : m_views) {
        if (view == View(viewId)) {
            if (m_host != nullptr) {
                m_host->SetActiveViewAndMenu(view, view->Menus(), view->Accelerators());
            }
            view->show();
        } else {
            view->hide();
        }
    }
    m_navBar->SetCurrentView(viewId);
    m_switching = false;
    return previous;
}

void QelMainView::OnUpdate(int hint, void*) {
    if (hint == kHintMessageShown) {
        // Only remembered for OnInitialUpdate; a hint that comes later does not switch the view.
        m_messageShown = true;
    }
}

void QelMainView::LayoutChildren() {
    const int n = QelLeftNavBarView::NavigationWidth();
    // The clamp covers a window lower than the band: height 600 gives 595, height 3 gives 0.
    const int h = std::max(0, height() - kMainViewTopBand);
    m_navBar->setGeometry(0, kMainViewTopBand, n, h);
    for (VantrelFormView* view : m_views) {
        view->setGeometry(n, kMainViewTopBand, std::max(0, width() - n), h);
    }
}

void QelMainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void QelMainView::paintEvent(QPaintEvent*) {
    if (m_switching) {
        return;
    }
    QPainter painter(this);
    SelectThemePalette(false, &painter);
    painter.fillRect(QRect(0, 0, width(), kMainViewTopBand), HasThemeBrush(kMainViewBrush)
                                                                 ? ThemeBrush(kMainViewBrush)
                                                                 : palette().window());
}

}  // namespace vantrel
