// The Address Book view: every contact and group of the user's address book
// in the main address list (status, nickname, e-mail), and the commands that
// manage them (new contact, new group, edit, delete, import, signature
// update, invitations).
//
// The view owns the main address list that the address-book store searches:
// it is the store's AddressBookPort from its first update until it goes. New
// entries reach the list only through AdoptEntry (or the store's
// HandOverEntry); the document's hint 1 only repaints, so an entry the store
// or a dialog already holds is never owned twice. The store itself belongs
// to the program's start-up and shut-down; the view only takes its list
// away from it.
#pragma once

#include <QPixmap>
#include <functional>
#include <memory>

#include "app/seams/AddressBookPort.h"
#include "app/shell/VantrelFormView.h"

class QLabel;

namespace vantrel {

class CAddressEntry;
class MainAddressList;

// The view's controls.
inline constexpr int kBookHeaderPicture = 1244;
inline constexpr int kBookList = 1070;
inline constexpr int kBookImport = 1071;
inline constexpr int kBookAddNew = 1072;
inline constexpr int kBookAddGroup = 1073;
inline constexpr int kBookUpdate = 1074;
inline constexpr int kBookEdit = 1075;
inline constexpr int kBookDelete = 1076;
inline constexpr int kBookNotify = 1077;
inline constexpr int kBookLegendText = 5039;

// The view's commands.
inline constexpr int ID_BOOK_NEW_ADDRESS = 32801;
inline constexpr int ID_BOOK_NEW_GROUP = 32802;
inline constexpr int ID_BOOK_EDIT = 32803;
inline constexpr int ID_BOOK_DELETE = 32804;
inline constexpr int ID_BOOK_IMPORT = 32805;
inline constexpr int ID_BOOK_UPDATE = 32806;
inline constexpr int ID_BOOK_NOTIFY = 32807;
inline constexpr int ID_BOOK_SELECT_ALL = 32827;
inline constexpr int ID_BOOK_STANDARD_SELECT_ALL = 57642;
inline constexpr int ID_BOOK_GET_LATEST_VERSION = 32831;
inline constexpr int ID_BOOK_PROXY_SETTINGS = 6256;
inline constexpr int ID_BOOK_SWITCH_COMPOSE = 32783;
inline constexpr int ID_BOOK_SWITCH_READ = 32784;
inline constexpr int ID_BOOK_SWITCH_DRAFTS = 32786;

// The hint by which a caller asks for the main list: the object is an
// IMainAddressList** the view fills.
inline constexpr int kHintGetMainAddressList = 256;

class QelAddressBookView : public VantrelFormView, public AddressBookPort {
    Q_OBJECT

public:
    explicit QelAddressBookView(QWidget* parent = nullptr);
    // Takes the list away from the store (when it is still the store's
    // list); the store stays open.
    ~QelAddressBookView() override;

    // Registers the view's maker for kViewAddressBook.
    static void Register();

    // The three wizards the view starts (add a contact, import, notify
    // contacts); each runs modally over the view and reports through the
    // address book. The real wizards unless replaced; an empty runner
    // disables its command. Each setter returns the previous runner.
    using WizardRunner = std::function<void(QelAddressBookView* view)>;
    static WizardRunner SetAddContactRunner(WizardRunner runner);
    static WizardRunner SetImportRunner(WizardRunner runner);
    static WizardRunner SetNotifyRunner(WizardRunner runner);

    // AddressBookPort: the main list.
    IMainAddressList* GetMainAddressList() override;

    // Hint 1 repaints the rows (the entry is already where it belongs);
    // hint 256 hands out the main list; every hint repaints the view.
    void OnUpdate(int hint, void* object) override;

    // The hand-over of a new entry: a hidden one into the hidden entries,
    // any other as a new row. Where the list keeps it (null for none).
    CAddressEntry* AdoptEntry(std::unique_ptr<CAddressEntry> entry);

    // The commands.
    void OnNewAddress();
    void OnNewGroup();
    void OnEditSelection();
    void OnDeleteSelection();
    void OnSelectAll();
    void OnImportAddress();
    void OnUpdateSignatures();
    void OnNotifyContacts();
    void OnGetLatestVersion();
    void OnProxySettings();

    MainAddressList* List() const { return m_list; }
    bool IsInitialised() const { return m_initialised; }
    // The command's action in the view's menus (null for none).
    QAction* Action(int commandId) const { return FindCommand(commandId); }
    // Enables the buttons and the commands by the rows and the selection.
    void UpdateCommands();
    // The same after a change of the entries' states (a signature found, an
    // invitation sent).
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void InitialUpdate();
    void Layout();
    void RunWizard(const WizardRunner& runner);
    bool HasCandidate() const;
    // The first invitation candidate at or after `first`, or -1.
    int FirstCandidateFrom(int first) const;
    // Looks again at every row for a candidate, then updates the commands.
    void RecountCandidates();

    MainAddressList* m_list = nullptr;
    QLabel* m_legendText = nullptr;
    QLabel* m_headerPicture = nullptr;
    QPixmap m_headerBitmap;
    QPixmap m_legendBitmap;
    QPoint m_legendAt;
    bool m_initialised = false;
    // Whether a row is an invitation candidate (kept, so that a new row
    // costs no walk of the whole list).
    bool m_hasCandidate = false;
};

}  // namespace vantrel
