// The program's one top-level window: hosts the main view, keeps its
// placement between runs and its minimum size, shows the keyboard
// indicators in its status bar, opens the help document on F1, opens the
// files other instances hand over, and tells the views when the signature
// manager made a key.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <array>

class QMenu;

#include "app/shell/QelMainView.h"
#include "app/shell/rules/WindowPlacement.h"
#include "platform/qt/WindowMessageHandler.h"

namespace vantrel {

class ShellDocument;

// Update hint of the views: the identities on this machine changed.
inline constexpr int kHintIdentitiesChanged = 2048;

// The status bar's panes after the message pane.
inline constexpr int kIndicatorCaps = 59137;
inline constexpr int kIndicatorNum = 59138;
inline constexpr int kIndicatorScroll = 59139;
inline constexpr int kIndicatorOverwrite = 59140;

class QelMainFrame : public WindowMessageTarget<QMainWindow>, public MainViewHost {
    Q_OBJECT

public:
    explicit QelMainFrame(ShellDocument* document, QWidget* parent = nullptr);

    // Reads the help setting and the stored placement; called once before
    // the window is first shown.
    void LoadFrame();
    // Shows the window as the stored placement says (maximised when it was).
    void ActivateFrame();

    // Makes the main view inside the frame and shows its first view.
    QelMainView* CreateMainView();
    QelMainView* MainView() const { return m_mainView; }

    // A view switch: the view's menus become the frame's menu bar, its
    // shortcuts the frame's, and the view the active one.
    void SetActiveViewAndMenu(VantrelFormView* view, const QList<QMenu*>& menus,
                              const QList<QAction*>& accelerators) override;
    QWidget* ActiveView() const { return m_activeView; }

    // F1 where the shown view has no help command of its own: opens the
    // help document of settings item 11.
    bool OnHelp();
    // Help, About: the About box over the frame.
    void OnAppAbout();
    // Copies `path` into a private temporary file and asks the document to
    // open the copy. 0, or -1 when the file could not be read or copied
    // (nothing is shown then).
    int OnOpenHandedFile(const QString& path);
    // The signature manager made a key: hint 2048 to every view.
    void OnKeyCreated();
    // Brings the window forward (restored when minimised).
    void BringForward();

    // The indicator panes' state.
    void SetIndicator(int id, bool on);
    bool IndicatorOn(int id) const;
    // Reads the keyboard's lock lights, where the system shows them.
    void RefreshLockIndicators();

    // The smallest size on the window's screen.
    MinimumSize MinimumFrameSize() const;
    QString HelpFile() const { return m_helpFile; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // The shown view's Alt keys come before the menu bar's and the buttons'
    // mnemonics, as an accelerator table does: in Compose, Alt+T attaches
    // though "&Tools" and "A&ttach" name T as well.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shown view's enabled command on `key` when it holds Alt, else null.
    QAction* AltAccelerator(const QKeyEvent& key) const;
    void SavePlacement();
    void AddAboutCommand(QMenu* help);
    QLabel* Indicator(int id) const;

    ShellDocument* m_document;
    QWidget* m_activeView = nullptr;
    QelMainView* m_mainView = nullptr;
    QList<QAction*> m_accelerators;
    QAction* m_helpAction = nullptr;
    QString m_helpFile;
    int m_storedShow = kShowNormal;
    bool m_placementSaved = false;
    std::array<QLabel*, 4> m_indicators{};
};

}  // namespace vantrel
