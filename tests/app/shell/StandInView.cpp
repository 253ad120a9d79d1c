/*
 * Builds one configurable page that serves four mail view ids, with the id deciding its title,
 * help file and menus. Registration hands out a factory for each id, and the constructor does the
 * rest of the setup in one pass. Navigation goes through the parent widget when that is a
 * QelMainView, while File Open goes to the shared shell document. Opening a file never switches
 * the page directly: the switch waits for an update to arrive at OnUpdate.
 */
#include "tests/app/shell/StandInView.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/seams/ShellDocument.h"
#include "app/shell/QelMainView.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/theme/Theme.h"

namespace vantrel::test {

namespace {
// The commands of Compose, Read, Address Book and Drafts (Alt+1 to Alt+4).
constexpr int kCommandFirstView = 32783;

// Any id other than the first three falls to the Drafts item, so an unknown id is not reported.
int HelpItemOf(int viewId) {
    switch (viewId) {
        case kViewCompose:
            return kConfigHelpCompose;
        case kViewRead:
            return kConfigHelpRead;
        case kViewAddressBook:
            return kConfigHelpAddress;
        default:
            return kConfigHelpDrafts;
    }
}

// A failed read gives a null string, so a missing setting leaves the help file name empty and the
// view is still built.
QString SettingText(int item) {
    std::string text;
    return ReadConfigString(item, text) == 0 ? QString::fromStdString(text) : QString();
}
}  // namespace

void RegisterStandInViews() {
    for (int id : {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts}) {
        // The id is captured by value because the factory can be called after the loop variable is
        // gone.
        RegisterMailView(id, [id](QWidget* parent) { return new StandInView(parent, id); });
    }
}

StandInView::StandInView(QWidget* parent, int viewId)
    : VantrelFormView(parent, viewId, -1), m_viewId(viewId) {
    m_contextHelpFile = SettingText(HelpItemOf(viewId));
    m_indexHelpFile = SettingText(kConfigHelpIndex);

    auto* title = new QLabel(QelMainView::ViewTitle(viewId), this);
    title->setFont(ThemeFont(1));
    auto* text = new QLabel(tr("A stand-in of this view for the shell's tests."), this);
    text->setFont(ThemeFont(0));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch(1);

    const bool composeOrRead = viewId == kViewCompose || viewId == kViewRead;
    if (composeOrRead) {
        auto* file = new QMenu(tr("&File"), this);
        QAction* open = file->addAction(viewId == kViewRead ? tr("&Open Mail...") : tr("&Open..."));
        open->setShortcut(QKeySequence::Open);
        open->setData(ID_FILE_OPEN);
        connect(open, &QAction::triggered, this, &StandInView::OnFileOpen);
        AddMenu(file);
        AddAccelerator(open);
    }
    // Alt+1 to Alt+4 go to the four views, as the navigation bar does.
    auto* views = new QMenu(tr("&View"), this);
    // The order is fixed by the shortcuts: index i gives both the digit key and the command
    // number, so Read at index 1 gets Alt+2 and 32784.
    const int viewIds[] = {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts};
    for (int i = 0; i < 4; ++i) {
        const int target = viewIds[i];
        QAction* go = views->addAction(QLatin1Char('&') + QelMainView::ViewTitle(target));
        go->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)));
        go->setData(kCommandFirstView + i);
        connect(go, &QAction::triggered, this, [this, target] {
            // Under any other kind of parent the cast gives null and the shortcut does nothing.
            if (auto* mainView = qobject_cast<QelMainView*>(parentWidget())) {
                mainView->SwitchView(target);
            }
        });
        AddAccelerator(go);
    }
    AddMenu(views);
    auto* tools = new QMenu(tr("&Tools"), this);
    AddSharedCommands(tools, composeOrRead, composeOrRead);
    AddMenu(tools);
    auto* help = new QMenu(tr("&Help"), this);
    AddHelpCommands(help);
    AddMenu(help);
    m_laidOut = true;
}

void StandInView::OnUpdate(int hint, void*) {
    // The test for the Read id lets a single view make the switch, even if the other views receive
    // the same hint.
    if (hint == kHintMessageShown && m_viewId == kViewRead) {
        if (auto* mainView = qobject_cast<QelMainView*>(parentWidget())) {
            mainView->SwitchView(kViewRead);
        }
    }
}

void StandInView::OnFileOpen() {
    ShellDocument* document = GetShellDocument();
    if (document == nullptr) {
        return;
    }
    // Only a message that opened changes the page: the document's "message
    // shown" update switches to Read (OnUpdate); a refused or cancelled file
    // leaves the window where it was.
    document->OpenMessageCommand(this);
}

}  // namespace vantrel::test
