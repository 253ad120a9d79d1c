// The main window's one view: the navigation bar on the left and the four
// mail views (Compose, Read, Address Book, Drafts), of which exactly one is
// shown. A switch hands the frame the shown view's menu and shortcuts.
//
// The mail views come from factories their folders register
// (RegisterMailView) before the main view is made; the program registers
// all four, and a view without one is an empty themed page.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QMenu;

namespace vantrel {

class QelLeftNavBarView;
class VantrelFormView;

// The view ids.
inline constexpr int kViewCompose = 101;
inline constexpr int kViewRead = 102;
inline constexpr int kViewAddressBook = 103;
inline constexpr int kViewDrafts = 104;

// The update hint of an opened message.
inline constexpr int kHintMessageShown = 32;

// The child ids of the views and the bar.
inline constexpr int kReadViewChildId = 2;
inline constexpr int kComposeViewChildId = 3;
inline constexpr int kAddressBookViewChildId = 4;
inline constexpr int kDraftsViewChildId = 5;
inline constexpr int kNavBarChildId = 6;

// The band above the views and the bar.
inline constexpr int kMainViewTopBand = 5;

// What the main view needs of the frame around it.
class MainViewHost {
public:
    virtual ~MainViewHost() = default;
    // `view` became the shown view: the frame shows its menus and takes its
    // shortcuts.
    virtual void SetActiveViewAndMenu(VantrelFormView* view, const QList<QMenu*>& menus,
                                      const QList<QAction*>& accelerators) = 0;
};

using MailViewFactory = std::function<VantrelFormView*(QWidget* parent)>;
// Registers the maker of a mail view (kViewCompose to kViewDrafts); a null
// factory takes it back.
void RegisterMailView(int viewId, MailViewFactory factory);

class QelMainView : public QWidget {
    Q_OBJECT

public:
    explicit QelMainView(QWidget* parent = nullptr, MainViewHost* host = nullptr);
    ~QelMainView() override;

    // Lays out the children and shows the first view: Read when a message
    // was shown or the document keeps an open request, else Compose.
    void OnInitialUpdate();
    // Shows view `viewId` and hides the others; the same id changes
    // nothing. Returns the view shown before (-1 before the first switch).
    int SwitchView(int viewId);
    // Hint 32 marks that a message was shown; other hints are ignored.
    void OnUpdate(int hint, void* object);
    // Places the bar and the views in the client area.
    void LayoutChildren();

    int CurrentViewId() const { return m_currentViewId; }
    bool MessageShown() const { return m_messageShown; }
    bool IsSwitching() const { return m_switching; }
    // The view of id kViewCompose to kViewDrafts (null for another id).
    VantrelFormView* View(int viewId) const;
    VantrelFormView* CurrentView() const { return View(m_currentViewId); }
    QelLeftNavBarView* NavigationBar() const { return m_navBar; }

    // The view's name as the navigation bar shows it.
    static QString ViewTitle(int viewId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MainViewHost* m_host;
    // Compose, Read, Address Book, Drafts.
    std::array<VantrelFormView*, 4> m_views{};
    QelLeftNavBarView* m_navBar = nullptr;
    int m_currentViewId = -1;
    bool m_switching = false;
    bool m_messageShown = false;
};

}  // namespace vantrel
