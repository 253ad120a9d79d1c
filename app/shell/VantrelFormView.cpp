/*
 * Gives the mail views their shared menu entries, shortcuts and handlers. A derived view calls the
 * Add methods to build its actions; each action carries its command id as data, which is how
 * FindCommand locates it again. The auto-add switch is one process-wide flag behind all views,
 * backed by the settings store. Work that needs the busy guard goes through the shell document
 * when there is one and runs directly otherwise.
 */
#include "app/shell/VantrelFormView.h"

#include <QAction>
#include <QMenu>

#include "app/seams/ShellDocument.h"
#include "app/shell/QelMainView.h"
#include "app/shell/SignatureManager.h"
#include "app/shell/dialogs/SmtpServerSetupDlg.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/Deployment.h"
#include "foundation/settings/SettingsStore.h"
#include "platform/qt/Opener.h"
#include "security/exchange/ServiceEndpoints.h"

namespace vantrel {

namespace {
bool g_autoAdd = false;

bool OpenWebLink(const QString& link) {
    return OpenLink(link) == OpenStatus::Opened;
}

// The download page is only the default handed to the settings read, for a deployment that does
// not name its own link.
QString DeploymentPage(const char* setting) {
    return QString::fromStdString(ReadDeploymentString(setting, ServiceBaseUrl() + "/download"));
}
}  // namespace

VantrelFormView::VantrelFormView(QWidget* parent, int dialogId, int backgroundBitmapId)
    : QelFormView(parent, dialogId, backgroundBitmapId) {
    int flag = 0;
    // Each new view reloads the shared flag. A failed read (non-zero result) counts as off,
    // whatever the flag holds.
    g_autoAdd = ReadConfigFlag(kConfigAutoAddAddress, flag) == 0 && flag != 0;
}

VantrelFormView::~VantrelFormView() {
    WriteConfigFlag(kConfigAutoAddAddress, g_autoAdd);
}

bool VantrelFormView::IsSigManagerAvailable() {
    return IsSignatureManagerInstalled();
}

void VantrelFormView::OnSmtpSettings() {
    ShellDocument* document = GetShellDocument();
    const std::string from = document != nullptr ? document->CurrentFromAddress() : std::string();
    // The sender is captured by reference, so the dialog must run before this method returns; the
    // work cannot be queued for later.
    const auto run = [this, &from] {
        CSmtpServerSetupDlg dialog(this, QString::fromStdString(from));
        dialog.exec();
    };
    if (document != nullptr) {
        document->RunBusy(run);
    } else {
        run();
    }
}

bool VantrelFormView::OnSigManager() {
    return StartSignatureManager(false);
}

bool VantrelFormView::OnWebLink1() {
    return OpenWebLink(WebLink1());
}

bool VantrelFormView::OnWebLink2() {
    return OpenWebLink(WebLink2());
}

QString VantrelFormView::WebLink1() {
    return DeploymentPage(kWebLink1Setting);
}

QString VantrelFormView::WebLink2() {
    return DeploymentPage(kWebLink2Setting);
}

bool VantrelFormView::ToggleAutoAddAddresses() {
    SetAutoAddAddresses(!g_autoAdd);
    return g_autoAdd;
}

void VantrelFormView::SetAutoAddAddresses(bool value) {
    g_autoAdd = value;
    // Written at once, so a view constructed afterwards reads back the same value instead of
    // undoing the change.
    WriteConfigFlag(kConfigAutoAddAddress, value);
}

bool VantrelFormView::AutoAddAddresses() {
    return g_autoAdd;
}

void VantrelFormView::AddSharedCommands(QMenu* menu, bool withAutoAdd, bool longSmtpText) {
    QAction* smtp = menu->addAction(longSmtpText ? tr("&SMTP Settings...") : tr("&SMTP Setting"));
    smtp->setData(ID_SMTP_SETTINGS);
    connect(smtp, &QAction::triggered, this, [this] { OnSmtpSettings(); });

    QAction* manager = menu->addAction(tr("&Orvek Sig Manager"));
    manager->setData(ID_SIG_MANAGER);
    manager->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Z));
    // Decided once, when the menu is built, from the cached look-up.
    manager->setEnabled(IsSigManagerAvailable());
    connect(manager, &QAction::triggered, this, [this] { OnSigManager(); });

    if (withAutoAdd) {
        QAction* autoAdd = menu->addAction(tr("Auto A&dd Address(es)"));
        autoAdd->setData(ID_AUTO_ADD_ADDRESSES);
        autoAdd->setCheckable(true);
        // Another view may have toggled the shared flag since this menu was last open, so the
        // check mark is refreshed each time. Using the action as context ends the connection with
        // it.
        connect(menu, &QMenu::aboutToShow, autoAdd,
                [autoAdd] { autoAdd->setChecked(AutoAddAddresses()); });
        autoAdd->setChecked(AutoAddAddresses());
        // Qt flips the check mark before this runs; setting it from the toggled flag keeps the two
        // equal. setChecked does not emit triggered, so the handler cannot call itself.
        connect(autoAdd, &QAction::triggered, this,
                [autoAdd] { autoAdd->setChecked(ToggleAutoAddAddresses()); });
    }
}

void VantrelFormView::AddHelpCommands(QMenu* menu) {
    QAction* index = menu->addAction(tr("Help Index"));
    index->setData(ID_HELP_INDEX);
    connect(index, &QAction::triggered, this, [this] { OnHelpIndex(); });
    auto* context = new QAction(tr("Help"), this);
    context->setData(ID_HELP_CONTEXT);
    context->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works with the focus anywhere in the window, unlike the view commands below, which need
    // it inside the view.
    context->setShortcutContext(Qt::WindowShortcut);
    addAction(context);
    connect(context, &QAction::triggered, this, [this] { OnHelpContext(); });
    AddAccelerator(context);
}

QAction* VantrelFormView::AddViewCommand(QMenu* menu, const QString& text, int id,
                                         const QKeySequence& keys) {
    QAction* action = menu != nullptr ? menu->addAction(text) : new QAction(text, this);
    action->setData(id);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut limited to a widget and its children is matched against the widgets holding
        // the action, so a menu entry must be added to the view as well. With neither menu nor
        // keys the action is in no list, and only the returned pointer reaches it.
        addAction(action);
        AddAccelerator(action);
    }
    return action;
}

// Position i fixes both the key and the command: Read is i = 1, so Alt+2 and 32784. The own view
// is skipped without renumbering, so Read itself gets Alt+1, Alt+3 and Alt+4 with 32783, 32785 and
// 32786.
void VantrelFormView::AddViewSwitches(int ownViewId) {
    constexpr int kFirstSwitchCommand = 32783;
    const int views[] = {kViewCompose, kViewRead, kViewAddressBook, kViewDrafts};
    for (int i = 0; i < 4; ++i) {
        if (views[i] == ownViewId) {
            continue;
        }
        auto* action = new QAction(this);
        action->setData(kFirstSwitchCommand + i);
        action->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + i)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int target = views[i];
        connect(action, &QAction::triggered, this, [this, target] { SwitchMainView(target); });
        addAction(action);
        AddAccelerator(action);
    }
}

// Menus are searched first and the first match wins. Entries of submenus are not visited. An
// action without data reads as 0, so 0 is no usable command id.
QAction* VantrelFormView::FindCommand(int commandId) const {
    for (QMenu* menu : Menus()) {
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == commandId)
                return action;
        }
    }
    for (QAction* action : actions()) {
        if (action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

void VantrelFormView::RunBusy(const std::function<void()>& work) {
    if (ShellDocument* document = GetShellDocument()) {
        document->RunBusy(work);
    } else {
        work();
    }
}

void VantrelFormView::SwitchMainView(int viewId) {
    // Relies on the main view being the direct parent, as its constructor arranges; under another
    // parent the call does nothing.
    if (auto* main = qobject_cast<QelMainView*>(parentWidget())) {
        main->SwitchView(viewId);
    }
}

}  // namespace vantrel
