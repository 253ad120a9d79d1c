/*
 * Runs the main window around the main view: its placement on the screen, the menus and shortcuts
 * of the active view, the lock-key panes and the files handed over from outside. LoadFrame sets
 * the geometry and the help file, CreateMainView fills the window, and ActivateFrame shows it in
 * the stored state. SetActiveViewAndMenu replaces m_accelerators, which decides who gets F1 and
 * which Alt keys the event filter takes. Closing the window saves the placement for the next
 * LoadFrame.
 */
#include "app/shell/QelMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>

#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/VantrelFormView.h"
#include "app/shell/dialogs/AboutDlg.h"
#include "app/shell/rules/HandedFile.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/HelpCommand.h"
#include "foundation/ui/messagebox/IconMessageBox.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kAppAboutCommand = 57664;
constexpr int kBorderHeight = 1;
// Parallel to kIndicatorTexts and to m_indicators: one index names the same pane in all three.
constexpr int kIndicatorIds[] = {kIndicatorCaps, kIndicatorNum, kIndicatorScroll,
                                 kIndicatorOverwrite};
constexpr const char* kIndicatorTexts[] = {"CAP", "NUM", "SCRL", "OVR"};

// A keyboard light's state from the kernel's LED class, where a keyboard
// with that light is attached; false otherwise.
bool LockLightOn(const char* suffix) {
    const QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*::") + QLatin1String(suffix)},
                                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // An entry is named like input3::capslock, one for each keyboard with that light. One lit
    // light is enough; a file that cannot be opened counts as off and the next is tried.
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed() != "0") {
            return true;
        }
    }
    return false;
}

}  // namespace

// The status bar's text while no menu hint stands in it.
constexpr char kIdleText[] = "Ready";

QelMainFrame::QelMainFrame(ShellDocument* document, QWidget* parent)
    : WindowMessageTarget<QMainWindow>(parent), m_document(document) {
    setObjectName(QStringLiteral("QelMainFrame"));
    setWindowTitle(QStringLiteral("Vantrel"));
    // Sees a key before the shortcuts do (AltAccelerator).
    QCoreApplication::instance()->installEventFilter(this);
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    for (size_t i = 0; i < std::size(kIndicatorIds); ++i) {
        auto* pane = new QLabel(QString::fromLatin1(kIndicatorTexts[i]), bar);
        pane->setObjectName(QStringLiteral("indicator%1").arg(kIndicatorIds[i]));
        pane->setAlignment(Qt::AlignCenter);
        // Each pane gets the same least width, that of "SCRL" plus 12, so they line up whatever
        // their text.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // The enabled state is the indicator: SetIndicator changes it and IndicatorOn reads it
        // back. A pane starts greyed, that is, off.
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
        m_indicators[i] = pane;
    }
    bar->showMessage(QString::fromLatin1(kIdleText));
    m_helpAction = new QAction(this);
    m_helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_helpAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_helpAction, &QAction::triggered, this, [this] { OnHelp(); });
    addAction(m_helpAction);
}

void QelMainFrame::LoadFrame() {
    std::string help;
    // When the setting cannot be read the help file is empty, whatever was left in the string.
    m_helpFile =
        ReadConfigString(kConfigHelpIndex, help) == 0 ? QString::fromStdString(help) : QString();
    const MinimumSize minimum = MinimumFrameSize();
    setMinimumSize(minimum.width, minimum.height);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Right and bottom lie one past the last pixel: left 0 and width 1920 give 1920, where
    // QRect::right() would give 1919. SavePlacement stores its rectangle the same way.
    const Rect available{area.left(), area.top(), area.left() + area.width(),
                         area.top() + area.height()};
    WindowPlacement stored;
    if (ReadStoredPlacement(stored)) {
        // Kept even if the rectangle is refused below: a window stored as maximized then opens
        // maximized, with the default size as its normal one.
        m_storedShow = stored.showCmd;
        if (IsPlacementUsable(stored, available, minimum)) {
            // setGeometry sets the area without the window manager's frame, which is also what
            // SavePlacement reads, so the window does not shift by the frame's size from run to
            // run.
            setGeometry(stored.normal.left, stored.normal.top, stored.normal.Width(),
                        stored.normal.Height());
            return;
        }
    }
    // The default: a comfortable size, centred on the screen.
    resize(std::min(std::max(minimum.width, 900), area.width()),
           std::min(std::max(minimum.height, 650), area.height()));
    // On a free area of 1920 by 1080, with a minimum below 900 by 650, the centre (959, 539) less
    // (450, 325) puts the window at (509, 214).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void QelMainFrame::ActivateFrame() {
    if (m_storedShow == kShowMaximized) {
        showMaximized();
    } else if (m_storedShow == kShowMinimized) {
        showMinimized();
    } else {
        show();
    }
    // The panes start off, so the lights are read once here.
    RefreshLockIndicators();
}

// Without any screen a size of 1024 by 768 is assumed, as in LoadFrame, so the minimum can still
// be worked out.
MinimumSize QelMainFrame::MinimumFrameSize() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableSize() : QSize(1024, 768);
    return MainFrameMinimumSize(area.width(), area.height(), kBorderHeight);
}

QelMainView* QelMainFrame::CreateMainView() {
    // Made once; later calls return the same view. The member is set before OnInitialUpdate, so
    // code run by it that asks again does not make a second view.
    if (m_mainView == nullptr) {
        m_mainView = new QelMainView(this, this);
        setCentralWidget(m_mainView);
        m_mainView->OnInitialUpdate();
    }
    return m_mainView;
}

// An empty list or a null view means "keep the present one": a caller may change the menus alone,
// the shortcuts alone or the active view alone.
void QelMainFrame::SetActiveViewAndMenu(VantrelFormView* view, const QList<QMenu*>& menus,
                                        const QList<QAction*>& accelerators) {
    if (!menus.isEmpty()) {
        QMenuBar* bar = menuBar();
        // Clearing takes the menus off the bar but does not delete them; the bar does not own the
        // menus added to it.
        bar->clear();
        for (QMenu* menu : menus) {
            bar->addMenu(menu);
            // The mnemonic mark is removed first, so "&Help" matches too.
            if (menu->title().remove(QLatin1Char('&')) == QLatin1String("Help")) {
                AddAboutCommand(menu);
            }
        }
    }
    if (!accelerators.isEmpty()) {
        // The former actions are taken off, or their shortcuts would go on working beside the new
        // ones. The list holds plain pointers, so a caller's actions have to live until another
        // list replaces them.
        for (QAction* action : m_accelerators) {
            removeAction(action);
        }
        m_accelerators = accelerators;
        addActions(m_accelerators);
    }
    // A view's own help command takes F1; the frame's serves otherwise.
    const QKeySequence f1(Qt::Key_F1);
    bool viewHelp = false;
    for (const QAction* action : m_accelerators) {
        viewHelp = viewHelp || action->shortcut() == f1;
    }
    // Two enabled actions with the same shortcut in one window are ambiguous to Qt, and F1 would
    // then trigger neither, so the frame's action is switched off while a view has its own.
    m_helpAction->setEnabled(!viewHelp);
    if (view != nullptr) {
        m_activeView = view;
    }
}

// The same Help menu comes back each time its view becomes active. The command id in the action's
// data shows that the entry is already there; an action without data reads as 0 and does not
// match.
void QelMainFrame::AddAboutCommand(QMenu* help) {
    for (const QAction* action : help->actions()) {
        if (action->data().toInt() == kAppAboutCommand) {
            return;
        }
    }
    help->addSeparator();
    QAction* about = help->addAction(tr("&About Vantrel..."));
    about->setData(kAppAboutCommand);
    connect(about, &QAction::triggered, this, &QelMainFrame::OnAppAbout);
}

void QelMainFrame::OnAppAbout() {
    RunAboutBox(this);
}

bool QelMainFrame::OnHelp() {
    RunHelpCommand(this, m_helpFile);
    return true;
}

// Opens a copy of the file, not the file itself. Gives -1 for an empty path or a failed copy, else
// 0, also when there is no document to open it.
int QelMainFrame::OnOpenHandedFile(const QString& path) {
    std::string copy;
    if (path.isEmpty() || CopyHandedFile(path.toStdString(), copy) != 0) {
        return -1;
    }
    if (m_document != nullptr) {
        m_document->OpenMessage(
            m_activeView ? static_cast<NoticeOwner>(m_activeView) : static_cast<NoticeOwner>(this),
            copy.c_str());
    }
    return 0;
}

void QelMainFrame::OnKeyCreated() {
    if (ViewHub* hub = GetViewHub()) {
        hub->UpdateAllViews(kHintIdentitiesChanged, nullptr);
    }
}

void QelMainFrame::BringForward() {
    // Raising does not restore a minimized window, so this comes first.
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

// An unknown id gives null, which SetIndicator ignores and IndicatorOn reports as off.
QLabel* QelMainFrame::Indicator(int id) const {
    for (size_t i = 0; i < std::size(kIndicatorIds); ++i) {
        if (kIndicatorIds[i] == id) {
            return m_indicators[i];
        }
    }
    return nullptr;
}

void QelMainFrame::SetIndicator(int id, bool on) {
    if (QLabel* pane = Indicator(id)) {
        pane->setEnabled(on);
    }
}

bool QelMainFrame::IndicatorOn(int id) const {
    const QLabel* pane = Indicator(id);
    return pane != nullptr && pane->isEnabled();
}

// Reads the three lock keys; the overwrite pane has no light and is left as it is.
void QelMainFrame::RefreshLockIndicators() {
    SetIndicator(kIndicatorCaps, LockLightOn("capslock"));
    SetIndicator(kIndicatorNum, LockLightOn("numlock"));
    SetIndicator(kIndicatorScroll, LockLightOn("scrolllock"));
}

// Works once per window. A minimized window writes nothing and still counts as saved, so the
// placement stored earlier remains.
void QelMainFrame::SavePlacement() {
    if (m_placementSaved || isMinimized()) {
        m_placementSaved = true;
        return;
    }
    m_placementSaved = true;
    WindowPlacement placement;
    // For a maximized window the rectangle it had before is stored, so that it can go back to that
    // size in the next run.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    placement.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
    placement.normal = Rect{normal.left(), normal.top(), normal.left() + normal.width(),
                            normal.top() + normal.height()};
    WriteStoredPlacement(placement);
}

void QelMainFrame::closeEvent(QCloseEvent* event) {
    SavePlacement();
    WindowMessageTarget<QMainWindow>::closeEvent(event);
}

void QelMainFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_CapsLock || event->key() == Qt::Key_NumLock ||
        event->key() == Qt::Key_ScrollLock) {
        RefreshLockIndicators();
    }
    WindowMessageTarget<QMainWindow>::keyPressEvent(event);
}

// The whole combination has to match: Alt+S finds an action with Alt+S, not one with Ctrl+Alt+S.
// Disabled actions are passed over, and the first match wins.
QAction* QelMainFrame::AltAccelerator(const QKeyEvent& key) const {
    if ((key.modifiers() & Qt::AltModifier) == 0)
        return nullptr;
    const QKeySequence pressed(key.keyCombination());
    for (QAction* action : m_accelerators) {
        if (action->isEnabled() && action->shortcuts().contains(pressed))
            return action;
    }
    return nullptr;
}

// Handles an Alt shortcut in two steps. Qt first sends ShortcutOverride; accepting it keeps the
// key from the shortcut system, where a menu mnemonic on the same letter could compete. The key
// then arrives as a KeyPress, and that triggers the action.
bool QelMainFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return WindowMessageTarget<QMainWindow>::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The check of the type above makes this cast valid; both kinds are QKeyEvent.
    auto* key = static_cast<QKeyEvent*>(event);
    // The filter sits on the application and sees the keys of every window; those of dialogs and
    // of objects that are not widgets go on untouched.
    if (widget == nullptr || widget->window() != this)
        return WindowMessageTarget<QMainWindow>::eventFilter(watched, event);
    QAction* action = AltAccelerator(*key);
    if (action == nullptr)
        return WindowMessageTarget<QMainWindow>::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Taken from the shortcuts: the key comes back as a key press.
        key->accept();
        return true;
    }
    // The key press ends here, so the focused widget does not also receive the letter.
    action->trigger();
    return true;
}

bool QelMainFrame::event(QEvent* event) {
    // The lock keys may have changed while another window had the keyboard, and no key press told
    // the frame.
    if (event->type() == QEvent::WindowActivate) {
        RefreshLockIndicators();
    }
    if (event->type() == QEvent::StatusTip &&
        static_cast<QStatusTipEvent*>(event)->tip().isEmpty()) {
        // A menu hint that ends gives the idle text back, not an empty bar.
        statusBar()->showMessage(QString::fromLatin1(kIdleText));
        return true;
    }
    return WindowMessageTarget<QMainWindow>::event(event);
}

}  // namespace vantrel
