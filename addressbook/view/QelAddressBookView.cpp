/*
 * Shows the address book as a list with buttons and menus, and runs the dialogs and wizards that
 * change it. Buttons, menu commands, double clicks and Enter lead to the same handlers, which run
 * their dialog through RunBusy and then mostly call Refresh. Refresh recounts whether some row can
 * be invited, kept in m_hasCandidate, and UpdateCommands derives the enabled state of commands and
 * buttons from that flag, the rows and the selection. The constructor builds controls, then menus,
 * then fills the list. While the view lives it can serve as the store's address book port, through
 * which look-ups walk its list.
 */
#include "addressbook/view/QelAddressBookView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "addressbook/dialogs/ConfirmDeleteDlg.h"
#include "addressbook/dialogs/EditEntryDlg.h"
#include "addressbook/dialogs/NewGroupDlg.h"
#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "addressbook/lists/MainAddressList.h"
#include "addressbook/wizards/AddContactFrame.h"
#include "addressbook/wizards/ImportAddressBookFrame.h"
#include "addressbook/wizards/NotifyContactsFrame.h"
#include "addressbook/wizards/rules/NotifyRuns.h"
#include "app/model/AddressBookStore.h"
#include "app/model/AddressEntry.h"
#include "app/read/update/QelUpdate.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "foundation/BitmapIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "security/ui/ProxyAccessDlg.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

// The list and each button made in BuildControls have a row here; the header picture and the
// legend text have none. The table is handed over before any of these controls exist.
constexpr ControlTableEntry kControls[] = {
    {kBookList, 0, 0, 0, 0, 0, 0, 0},
    {kBookImport, 0, 2170, 2171, 2172, 2173, 1, 0},
    {kBookAddNew, 0, 2174, 2175, 2176, 2177, 1, 0},
    {kBookAddGroup, 0, 2178, 2179, 2180, 2181, 1, 0},
    {kBookUpdate, 0, 2182, 2183, 2184, 2185, 1, 0},
    {kBookEdit, 0, 2186, 2187, 2188, 2189, 0, 0},
    {kBookDelete, 0, 2190, 2191, 2192, 2193, 0, 0},
    {kBookNotify, 0, 2194, 2195, 2196, 2197, 0, 0},
};

// A control id and its tip. The text is read as Latin-1, so it has to stay within that character
// set.
struct ToolTip {
    int id;
    const char* text;
};
constexpr ToolTip kToolTips[] = {
    {kBookList, "Displays a list of nicknames and email groups in your Vantrel Address Book"},
    {kBookImport,
     "Adds entries from your email program's address book to the Vantrel Address Book"},
    {kBookAddNew, "Opens a window where you can add new contact to the Address Book"},
    {kBookAddGroup, "Opens a window where you select contacts to include in a new email group"},
    {kBookUpdate, "Checks for Orvek Signatures for all inactive entries in the Address Book"},
    {kBookEdit, "Opens the selected nickname or email group entry for changes"},
    {kBookDelete, "Deletes the selected nickname or email group entry from the Address Book"},
    {kBookNotify, "Sends information about Vantrel to contacts without a Orvek Signature"},
};

// Margins of the layout, in pixels.
constexpr int kRightMargin = 7;
constexpr int kBottomMargin = 6;
constexpr int kButtonGap = 4;
constexpr int kListTop = 46;
// Kept free between the lower edge of the list and the top of the Delete button.
constexpr int kListAboveButtons = 48;

// Runs wizard Frame modally over the view, on the view's main list.
template <typename Frame>
QelAddressBookView::WizardRunner Wizard() {
    // The frame is built anew for each run, and the main list is asked for at that moment, so the
    // runner holds no pointer to a view or a list between runs.
    return [](QelAddressBookView* view) {
        Frame wizard(view, view->GetMainAddressList());
        wizard.DoModal();
    };
}

// A local static behind a function, here and in the two below, is created on first use and does
// not depend on the start-up order of other files. The reference lets the setters replace the very
// runner that RunWizard and UpdateCommands use.
QelAddressBookView::WizardRunner& AddContactRunner() {
    static QelAddressBookView::WizardRunner runner = Wizard<CAddContactFrame>();
    return runner;
}
QelAddressBookView::WizardRunner& ImportRunner() {
    static QelAddressBookView::WizardRunner runner = Wizard<CQelImportAddressBookFrame>();
    return runner;
}
QelAddressBookView::WizardRunner& NotifyRunner() {
    static QelAddressBookView::WizardRunner runner = Wizard<CQelNotifyContactsFrame>();
    return runner;
}

// The cast is unchecked: callers must first make sure that the event is a key press or release. Qt
// reports the main key as Key_Return and the one on the keypad as Key_Enter.
bool IsEnterKey(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// Registers a factory under the view's id; no view is made until the factory is called.
void QelAddressBookView::Register() {
    RegisterMailView(kViewAddressBook,
                     [](QWidget* parent) { return new QelAddressBookView(parent); });
}

// Swaps the new runner in and returns the old one, so a caller can put it back later. The runner
// is shared by all views of this class. An empty one disables the command, but only from the next
// UpdateCommands on. The two setters below work the same way.
QelAddressBookView::WizardRunner QelAddressBookView::SetAddContactRunner(WizardRunner runner) {
    std::swap(AddContactRunner(), runner);
    return runner;
}
QelAddressBookView::WizardRunner QelAddressBookView::SetImportRunner(WizardRunner runner) {
    std::swap(ImportRunner(), runner);
    return runner;
}
QelAddressBookView::WizardRunner QelAddressBookView::SetNotifyRunner(WizardRunner runner) {
    std::swap(NotifyRunner(), runner);
    return runner;
}

// The order matters: BuildMenus and BuildControls create what InitialUpdate fills, connects and
// lays out, and InitialUpdate uses m_list without a check.
QelAddressBookView::QelAddressBookView(QWidget* parent)
    : VantrelFormView(parent, kViewAddressBook, -1) {
    SetControlTable(kControls);
    m_contextHelpFile = HelpFileOfSetting(kConfigHelpAddress);
    m_indexHelpFile = HelpFileOfSetting(kConfigHelpIndex);
    BuildControls();
    BuildMenus();
    InitialUpdate();
}

QelAddressBookView::~QelAddressBookView() {
    // The store outlives the view at exit and in tests: it only loses its
    // list, and its look-ups answer "not found" until another list comes.
    if (CAddressBookStore* store = GetAddressBookStore()) {
        // Another view may have become the port since, and its registration must survive the end
        // of this one.
        if (store->GetAddressBookPort() == this) {
            store->SetAddressBookPort(nullptr);
        }
    }
    // The list goes first, while the view can still hear its last changes.
    delete std::exchange(m_list, nullptr);
}

void QelAddressBookView::BuildControls() {
    // One row per button: its id, its caption with the shortcut letter after the ampersand, and
    // the handler that the matching menu command also calls.
    const struct {
        int id;
        const char* text;
        void (QelAddressBookView::*handler)();
    } buttons[] = {
        {kBookImport, "&Import", &QelAddressBookView::OnImportAddress},
        {kBookAddNew, "Add &New", &QelAddressBookView::OnNewAddress},
        {kBookAddGroup, "Add G&roup", &QelAddressBookView::OnNewGroup},
        {kBookUpdate, "&Update Orvek Signatures", &QelAddressBookView::OnUpdateSignatures},
        {kBookNotify, "No&tify Contact(s)", &QelAddressBookView::OnNotifyContacts},
        {kBookEdit, "&Edit Selected", &QelAddressBookView::OnEditSelection},
        {kBookDelete, "&Delete Selected", &QelAddressBookView::OnDeleteSelection},
    };
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setText(QString::fromLatin1(b.text));
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    m_headerPicture = new QLabel(this);
    SetControlId(m_headerPicture, kBookHeaderPicture);
    // Clicks on the picture go through to whatever lies beneath it.
    m_headerPicture->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_list = new MainAddressList(this);
    SetControlId(m_list, kBookList);
    // Sends the list's key events through eventFilter first, where Enter is handled.
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnEditSelection(); });

    m_legendText = new QLabel(tr("= contact has been notified."), this);
    SetControlId(m_legendText, kBookLegendText);
    m_legendText->setFont(ThemeFont(0));
    // Layout centres the label by its height and never sizes it, so its size has to be settled
    // here.
    m_legendText->adjustSize();

    // Comes after all controls are made, since FindControl can only find those that exist. An id
    // without a control is passed over.
    for (const ToolTip& t : kToolTips) {
        if (QWidget* w = FindControl(this, t.id)) {
            w->setToolTip(QString::fromLatin1(t.text));
        }
    }
}

// Each command is added under an id, and UpdateCommands finds its action again by that id. A
// command that has to be greyed therefore needs a row in the table there as well.
void QelAddressBookView::BuildMenus() {
    auto* file = new QMenu(tr("&File"), this);
    AddViewCommand(file, tr("&New Address..."), ID_BOOK_NEW_ADDRESS, QKeySequence(tr("Ctrl+N")),
                   &QelAddressBookView::OnNewAddress);
    AddViewCommand(file, tr("New &Group..."), ID_BOOK_NEW_GROUP, {},
                   &QelAddressBookView::OnNewGroup);
    file->addSeparator();
    AddViewCommand(file, tr("&Import Address..."), ID_BOOK_IMPORT, {},
                   &QelAddressBookView::OnImportAddress);
    AddMenu(file);

    auto* edit = new QMenu(tr("&Edit"), this);
    AddViewCommand(edit, tr("&Edit Selection..."), ID_BOOK_EDIT, {},
                   &QelAddressBookView::OnEditSelection);
    AddViewCommand(edit, tr("&Delete Selection..."), ID_BOOK_DELETE, QKeySequence(Qt::Key_Delete),
                   &QelAddressBookView::OnDeleteSelection);
    edit->addSeparator();
    AddViewCommand(edit, tr("Select &All"), ID_BOOK_SELECT_ALL, QKeySequence(tr("Ctrl+A")),
                   &QelAddressBookView::OnSelectAll);
    AddMenu(edit);

    auto* tools = new QMenu(tr("&Tools"), this);
    AddViewCommand(tools, tr("&Update Orvek Signatures..."), ID_BOOK_UPDATE, {},
                   &QelAddressBookView::OnUpdateSignatures);
    AddViewCommand(tools, tr("&Notify Contact(s)..."), ID_BOOK_NOTIFY, {},
                   &QelAddressBookView::OnNotifyContacts);
    tools->addSeparator();
    AddSharedCommands(tools, true, true);
    AddViewCommand(tools, tr("&Proxy Settings ..."), ID_BOOK_PROXY_SETTINGS, {},
                   &QelAddressBookView::OnProxySettings);
    AddMenu(tools);

    auto* help = new QMenu(tr("&Help"), this);
    AddViewCommand(help, tr("&Get Latest Version"), ID_BOOK_GET_LATEST_VERSION, {},
                   &QelAddressBookView::OnGetLatestVersion);
    AddHelpCommands(help);
    AddMenu(help);
    // States are worked out again as a menu opens, because some of them, such as whether the
    // signature manager is available, change without any signal from the list.
    for (QMenu* menu : Menus()) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    }

    // The standard Select All of the edit commands.
    AddViewCommand(nullptr, tr("Select All"), ID_BOOK_STANDARD_SELECT_ALL, {},
                   &QelAddressBookView::OnSelectAll);

    AddViewSwitches(kViewAddressBook);
}

// Fills the list, then connects its signals, then loads the pictures and lays out. Connecting
// after Fill keeps the initial rows from setting off a recount each; the one Refresh near the end
// does the first count for all of them.
void QelAddressBookView::InitialUpdate() {
    QelFormView::OnInitialUpdate();
    CreateBitmapButtons();
    LayoutToolbarButtons();

    // The whole book, contacts and groups; the list becomes the one the
    // store's look-ups walk.
    CAddressBookStore* store = GetAddressBookStore();
    if (store != nullptr && store->GetAddressBookPort() != nullptr) {
        // Another list held the book: its hidden entries are its own.
        store->SetAddressBookPort(nullptr);
    }
    m_list->Fill(3, kFilterContacts | kFilterGroups, 2);
    // Becomes the port only once the list is filled, so look-ups through it do not meet a
    // half-filled list.
    if (store != nullptr) {
        store->SetAddressBookPort(this);
    }
    QItemSelectionModel* selection = m_list->selectionModel();
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { UpdateCommands(); });
    QAbstractItemModel* rows = m_list->model();
    // New rows can only add candidates; removed rows may take the last one.
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // The search starts at the first new row but may run on past the last. With rows 4
                // to 6 inserted, a hit at 5 sets the flag; a hit at 9 is an older row and leaves
                // the flag as it was.
                const int found = FirstCandidateFrom(first);
                m_hasCandidate = m_hasCandidate || (found >= 0 && found <= last);
                UpdateCommands();
            });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { Refresh(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
    // The first row is selected so that Edit and Delete have something to act on from the start.
    // An empty list does not take the focus.
    if (m_list->GetItemCount() > 0) {
        m_list->SelectRow(0);
        m_list->setFocus();
    }

    m_headerBitmap = LoadThemeBitmap(kBitmapAddressBookHeader);
    m_legendBitmap = LoadThemeBitmap(kBitmapNotifiedLegend);
    m_headerPicture->setPixmap(m_headerBitmap);
    // Sized in device-independent units, so a high-resolution bitmap is not shown too large. A
    // missing bitmap shrinks the label to nothing.
    m_headerPicture->resize(
        m_headerBitmap.isNull() ? QSize(0, 0) : m_headerBitmap.deviceIndependentSize().toSize());
    // Layout returns early until this is set, so resize events that come sooner have no effect.
    // The bitmaps have to be loaded before it runs, as it uses their sizes.
    m_initialised = true;
    m_laidOut = true;
    Refresh();
    Layout();
}

// Null once the destructor has taken the list away.
IMainAddressList* QelAddressBookView::GetMainAddressList() {
    return m_list != nullptr ? m_list->Rows() : nullptr;
}

// Answers hints sent to the views. For the list request, `object` is the address of the caller's
// pointer, which is filled in; for a changed entry, it is the entry itself and may be null.
void QelAddressBookView::OnUpdate(int hint, void* object) {
    if (hint == kHintGetMainAddressList && object != nullptr) {
        *static_cast<IMainAddressList**>(object) = GetMainAddressList();
    }
    if (hint == kHintAddressEntryChanged) {
        // The entry is where its maker put it (a row, the hidden entries, or
        // a dialog's own keeping); only what is shown changes.
        m_list->viewport()->update();
        // Only this entry changed: the count can change only when its
        // standing differs from what the view holds. A candidate is counted
        // anew rather than taken on trust, since it may be no row at all.
        const auto* entry = static_cast<const CAddressEntry*>(object);
        // Recounts in three cases: no entry is named, a candidate appears while the flag is false,
        // or an entry that is no candidate may have been the last one while the flag is true. When
        // both agree, the flag already holds and the walk over the rows is saved.
        if (entry == nullptr || IsInvitationCandidate(*entry) != m_hasCandidate) {
            RecountCandidates();
        }
        UpdateCommands();
    }
    update();
}

// Hands the entry to the list, which owns it from then on. The returned pointer is only borrowed;
// it is read before the move, which empties `entry`. A null entry is accepted and gives null.
CAddressEntry* QelAddressBookView::AdoptEntry(std::unique_ptr<CAddressEntry> entry) {
    if (!entry) {
        return nullptr;
    }
    CAddressEntry* kept = entry.get();
    m_list->AdoptEntry(std::move(entry));
    m_list->viewport()->update();
    UpdateCommands();
    return kept;
}

bool QelAddressBookView::HasCandidate() const {
    return FirstCandidateFrom(0) >= 0;
}

// Walks the rows from `first`, with a negative start taken as 0, and stops at the first candidate.
// Returns -1 when there is none or when `first` lies past the end. Rows without an entry are
// skipped.
int QelAddressBookView::FirstCandidateFrom(int first) const {
    for (int row = std::max(0, first); row < m_list->GetItemCount(); ++row) {
        const CAddressEntry* entry = m_list->GetEntryAt(row);
        if (entry != nullptr && IsInvitationCandidate(*entry)) {
            return row;
        }
    }
    return -1;
}

// The full update, for when rows or entries may have changed. It can walk the whole list, so
// events that change only the selection call UpdateCommands alone, which reads the stored flag.
void QelAddressBookView::Refresh() {
    RecountCandidates();
    UpdateCommands();
}

void QelAddressBookView::RecountCandidates() {
    // The list pointer is already null while the destructor deletes the list, and signals from
    // that deletion can still arrive here.
    m_hasCandidate = m_list != nullptr && HasCandidate();
}

void QelAddressBookView::UpdateCommands() {
    if (m_list == nullptr) {
        return;
    }
    const int rows = m_list->GetItemCount();
    const size_t selected = m_list->GetSelectedRows().size();
    const bool candidate = m_hasCandidate;
    // One row per command, with the button that mirrors it or 0 for none, so menu and button
    // cannot disagree. With 3 of 10 rows selected, Delete and Select All are on and Edit is off.
    // An empty runner turns its command off.
    const struct {
        int command;
        int button;
        bool on;
    } states[] = {
        {ID_BOOK_NEW_ADDRESS, kBookAddNew, static_cast<bool>(AddContactRunner())},
        {ID_BOOK_IMPORT, kBookImport, static_cast<bool>(ImportRunner())},
        {ID_BOOK_NEW_GROUP, kBookAddGroup, true},
        {ID_BOOK_EDIT, kBookEdit, selected == 1},
        {ID_BOOK_DELETE, kBookDelete, selected >= 1},
        {ID_BOOK_SELECT_ALL, 0, rows > 0},
        {ID_BOOK_STANDARD_SELECT_ALL, 0, rows > 0},
        {ID_BOOK_UPDATE, kBookUpdate, rows > 0},
        {ID_BOOK_NOTIFY, kBookNotify, candidate && static_cast<bool>(NotifyRunner())},
        {ID_SIG_MANAGER, 0, IsSigManagerAvailable()},
    };
    for (const auto& s : states) {
        if (QAction* action = Action(s.command))
            action->setEnabled(s.on);
        if (s.button != 0) {
            if (QWidget* button = FindControl(this, s.button))
                button->setEnabled(s.on);
        }
    }
}

void QelAddressBookView::RunWizard(const WizardRunner& runner) {
    if (!runner) {
        return;
    }
    const WizardRunner run = runner;  // the maker may be replaced meanwhile
    RunBusy([this, &run] { run(this); });
    // The wizard works on the view's own list, so the rows are repainted and the candidates
    // counted again whatever its outcome.
    m_list->viewport()->update();
    Refresh();
}

void QelAddressBookView::OnNewAddress() {
    RunWizard(AddContactRunner());
}

void QelAddressBookView::OnImportAddress() {
    RunWizard(ImportRunner());
}

void QelAddressBookView::OnNotifyContacts() {
    // Counts anew instead of trusting the stored flag, so the wizard does not start without anyone
    // to notify.
    RecountCandidates();
    if (m_hasCandidate) {
        RunWizard(NotifyRunner());
    }
}

void QelAddressBookView::OnNewGroup() {
    RunBusy([this] {
        CNewGroupDlg dialog(this);
        if (dialog.exec() == QDialog::Accepted) {
            // The dialog stored the group and told the views; the row is the
            // list's from here on.
            AdoptEntry(dialog.TakeCreatedGroup());
        }
    });
    // Also runs after a cancelled dialog, where it merely confirms the present state.
    Refresh();
}

void QelAddressBookView::OnEditSelection() {
    // Double clicks and Enter arrive here without passing an enabled button or command, so the
    // selection is checked again: with none or several rows selected, nothing happens.
    const std::vector<int> rows = m_list->GetSelectedRows();
    if (rows.size() != 1) {
        return;
    }
    CAddressEntry* entry = m_list->GetEntryAt(rows.front());
    if (entry == nullptr) {
        return;
    }
    RunBusy([this, entry] {
        // The same dialog serves both kinds of entry; the template decides whether it edits a
        // group or a contact.
        CEditEntryDlg dialog(this, entry,
                             entry->IsGroup() ? kEditGroupTemplate : kEditContactTemplate,
                             m_list->Rows());
        dialog.exec();
    });
    m_list->Touch();
    m_list->viewport()->update();
    Refresh();
}

void QelAddressBookView::OnDeleteSelection() {
    // The dialog gets the list itself and not a copy of the selection, so there must be a selected
    // row before it opens.
    if (m_list->GetSelectedRows().empty()) {
        return;
    }
    RunBusy([this] {
        CConfirmDeleteDlg dialog(this, m_list);
        dialog.exec();
    });
    Refresh();
}

void QelAddressBookView::OnSelectAll() {
    if (m_list->GetItemCount() == 0) {
        return;
    }
    m_list->selectAll();
    m_list->viewport()->update();
}

void QelAddressBookView::OnUpdateSignatures() {
    // The button's state serves as the condition: UpdateCommands enables it only while the list
    // has rows. In Qt a button also counts as disabled while a parent widget is disabled.
    QWidget* button = FindControl(this, kBookUpdate);
    if (button == nullptr || !button->isEnabled()) {
        return;
    }
    RunBusy([this] {
        CUpdateSignaturesDlg dialog(this, m_list->GetItemCount(), kUpdateModeAddressBook);
        dialog.SetMainList(m_list->Rows());
        dialog.exec();
    });
    m_list->viewport()->update();
    Refresh();
}

void QelAddressBookView::OnGetLatestVersion() {
    RunBusy([this] {
        CQelUpdate update(this);
        update.FetchDownloadSite();
        update.OpenSite();
    });
}

void QelAddressBookView::OnProxySettings() {
    RunBusy([this] {
        // The dialog belongs to the top-level window and is not given the list, so no refresh
        // follows.
        CProxyAccessDlg dialog(window());
        dialog.exec();
    });
}

// Places everything from the current size, the buttons from right to left since each takes its
// position from the one before. In a view of 800 by 600 with a Delete button of 100 by 24, the
// button's top is 600 - 6 - 24 = 570 and its left edge 800 - 7 - 100 = 693; an Edit button 90 wide
// then starts at 599.
void QelAddressBookView::Layout() {
    if (!m_initialised) {
        return;
    }
    QWidget* del = FindControl(this, kBookDelete);
    QWidget* edit = FindControl(this, kBookEdit);
    QWidget* notify = FindControl(this, kBookNotify);
    if (del == nullptr || edit == nullptr || notify == nullptr) {
        return;
    }
    const int buttonTop = height() - kBottomMargin - del->height();
    del->move(width() - kRightMargin - del->width(), buttonTop);
    edit->move(del->x() - kButtonGap - edit->width(), height() - kBottomMargin - edit->height());
    notify->move(edit->x() - kButtonGap - notify->width(),
                 height() - kBottomMargin - notify->height());

    const int label = LabelColumnWidth();
    const int listLeft = label + 6;
    // The 13 is the gap of 6 to the left of the list plus the right margin of 7. With a label
    // column of 120 in a width of 800, the list starts at 126, is 667 wide and ends at 793. Widths
    // and heights below zero are cut to 0 in a very small window.
    const int listWidth = std::max(0, width() - (label + 13));
    const int listBottom = buttonTop - kListAboveButtons;
    m_list->setGeometry(listLeft, kListTop, listWidth, std::max(0, listBottom - kListTop));

    // The legend at the bottom left, beside the buttons: its image, then its
    // text, on the buttons' middle line.
    const int middle = buttonTop + del->height() / 2;
    const QSize legend =
        m_legendBitmap.isNull() ? QSize(0, 0) : m_legendBitmap.deviceIndependentSize().toSize();
    // Only remembered here; paintEvent draws the image at this point. With the button top at 570
    // and a height of 24, the middle is 582, and an image 16 high starts at 574.
    m_legendAt = QPoint(listLeft, middle - legend.height() / 2);
    m_legendText->move(listLeft + legend.width() + 4, middle - m_legendText->height() / 2);
    // The header picture sits in the label column, beside the toolbar row.
    m_headerPicture->move(std::max(0, (label - m_headerPicture->width()) / 2), kToolbarTop);
}

void QelAddressBookView::resizeEvent(QResizeEvent* event) {
    VantrelFormView::resizeEvent(event);
    Layout();
}

void QelAddressBookView::paintEvent(QPaintEvent* event) {
    VantrelFormView::paintEvent(event);
    // The legend image is painted on the view itself, not held by a label, after the base class
    // has painted what lies beneath.
    if (!m_legendBitmap.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(m_legendAt, m_legendBitmap);
    }
}

void QelAddressBookView::showEvent(QShowEvent* event) {
    VantrelFormView::showEvent(event);
    // Coming back in place of another view: the selected rows take the
    // focus colours again.
    Refresh();
    m_list->viewport()->update();
}

bool QelAddressBookView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list) {
        // The event type is tested before IsEnterKey, whose cast is valid for key events only.
        // Returning true keeps the press from the list's own key handling.
        if (event->type() == QEvent::KeyPress && IsEnterKey(event)) {
            return true;  // Enter acts on its release
        }
        if (event->type() == QEvent::KeyRelease && IsEnterKey(event)) {
            // While a key is held down, Qt can send repeated releases marked as auto-repeat. They
            // are swallowed without effect, so holding Enter opens the editor once, on the real
            // release.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                OnEditSelection();
            }
            return true;
        }
    }
    return VantrelFormView::eventFilter(watched, event);
}

}  // namespace vantrel
