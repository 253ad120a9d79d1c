// The base of the four mail views (Compose, Read, Address Book, Drafts):
// the commands they share (SMTP settings, the signature manager, the two web
// links, the auto-add switch) and the message-body control printing reads.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <functional>

#include "foundation/ui/formview/QelFormView.h"

class QTextEdit;

namespace vantrel {

// Commands of the shared entries.
inline constexpr int ID_SMTP_SETTINGS = 32823;
inline constexpr int ID_SIG_MANAGER = 32782;
inline constexpr int ID_WEB_LINK1 = 32787;
inline constexpr int ID_WEB_LINK2 = 32788;
inline constexpr int ID_AUTO_ADD_ADDRESSES = 32825;
// File, Open of the Compose and Read views.
inline constexpr int ID_FILE_OPEN = 57601;

// The deployment settings that name the two web links.
inline constexpr const char* kWebLink1Setting = "WebLink1";
inline constexpr const char* kWebLink2Setting = "WebLink2";

class VantrelFormView : public QelFormView {
    Q_OBJECT

public:
    VantrelFormView(QWidget* parent, int dialogId, int backgroundBitmapId);
    ~VantrelFormView() override;

    // Whether the signature manager is installed (looked up once per run).
    static bool IsSigManagerAvailable();

    // Runs the SMTP Server Setup dialog for the document's sender under the
    // document's busy guard. A view whose fields hold the sender stores them
    // into the document first.
    virtual void OnSmtpSettings();
    // Starts the signature manager; false when it is missing or fails.
    bool OnSigManager();
    // Open the two web links of the deployment; false when the opener
    // refused or failed.
    bool OnWebLink1();
    bool OnWebLink2();

    // The auto-add switch (settings item 19), kept process-wide.
    static bool ToggleAutoAddAddresses();
    static void SetAutoAddAddresses(bool value);
    static bool AutoAddAddresses();

    // The view's message-body control; none in the base.
    virtual QTextEdit* GetBodyControl() const { return nullptr; }
    // A hint of the document's views (see ViewHub); most views ignore most.
    virtual void OnUpdate(int /*hint*/, void* /*object*/) {}

    // The web links' addresses: the deployment settings "WebLink1" and
    // "WebLink2", else the download page of the deployment's own service.
    static QString WebLink1();
    static QString WebLink2();

protected:
    // Adds the shared entries to `menu`: SMTP settings, the signature
    // manager (greyed when missing), and, with `withAutoAdd`, the auto-add
    // switch with its check mark.
    void AddSharedCommands(QMenu* menu, bool withAutoAdd, bool longSmtpText);
    // Adds the two help entries (Help Index, and F1 for the context help).
    void AddHelpCommands(QMenu* menu);

    // A command of the view: an entry of `menu` (a bare action of the view
    // when null) with the command id as its data; with `keys`, a shortcut
    // while the focus is in the view.
    QAction* AddViewCommand(QMenu* menu, const QString& text, int id, const QKeySequence& keys);
    template <class View>
    QAction* AddViewCommand(QMenu* menu, const QString& text, int id, const QKeySequence& keys,
                            void (View::*handler)()) {
        QAction* action = AddViewCommand(menu, text, id, keys);
        if (handler != nullptr) {
            connect(action, &QAction::triggered, static_cast<View*>(this), handler);
        }
        return action;
    }
    // Alt+1 to Alt+4 (commands 32783 to 32786) switch to the other mail
    // views than `ownViewId`.
    void AddViewSwitches(int ownViewId);
    // The action of `commandId` in the view's menus or among its own
    // actions; null for none.
    QAction* FindCommand(int commandId) const;
    // Runs `work` under the document's busy guard (at once without a
    // document).
    void RunBusy(const std::function<void()>& work);
    // Shows mail view `viewId` of the main view the view lives in.
    void SwitchMainView(int viewId);
};

}  // namespace vantrel
