/*
 * Builds and runs the Drafts form: the list, its buttons, the legend and the menus. The
 * constructor creates the controls first, because the menus, layout and filling that follow work
 * on them. Changes of rows or selection reach UpdateCommands through the signals of the list's
 * models, and it takes the enabled states from DraftCommandsFor. The commands act on the selected
 * row's record, a pointer borrowed from the list, which can be gone once the row is removed.
 * Changes to the stored drafts come back through OnUpdate.
 */
#include "compose/drafts/QelDraftView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "addressbook/dialogs/UpdateSignaturesDlg.h"
#include "app/document/QelEmailDoc.h"
#include "app/drafts/DraftRows.h"
#include "app/message/MessageRecord.h"
#include "app/model/StatusStringArray.h"
#include "app/read/update/QelUpdate.h"
#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "app/shell/dialogs/SignaturePhraseDlg.h"
#include "compose/drafts/DraftMgrList.h"
#include "compose/drafts/rules/DraftRules.h"
#include "compose/send/QelMSFSend.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/BitmapStatic.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/strings/StringTable.h"
#include "security/keystore/PassPhraseSource.h"
#include "security/ui/ProxyAccessDlg.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

// Each entry is tied by its id to the control that BuildControls gives the same id with
// SetControlId. The list has a tip but no button pictures, hence its zeros.
constexpr ControlTableEntry kControls[] = {
    {kDraftsUpdate, kStrDraftsUpdateTip, kBitmapDraftsUpdateButton,
     kBitmapDraftsUpdateButtonPressed, kBitmapDraftsUpdateButtonFocused,
     kBitmapDraftsUpdateButtonDisabled, 1, 0},
    {kDraftsOpen, kStrOpenDraftTip, kBitmapOpenDraftButton, kBitmapOpenDraftButtonPressed,
     kBitmapOpenDraftButtonFocused, kBitmapOpenDraftButtonDisabled, 0, 0},
    {kDraftsSend, kStrSendSelectedTip, kBitmapSendSelectedButton, kBitmapSendSelectedButtonPressed,
     kBitmapSendSelectedButtonFocused, kBitmapSendSelectedButtonDisabled, 0, 0},
    {kDraftsDelete, kStrDeleteSelectedTip, kBitmapDeleteSelectedButton,
     kBitmapDeleteSelectedButtonPressed, kBitmapDeleteSelectedButtonFocused,
     kBitmapDeleteSelectedButtonDisabled, 0, 0},
    {kDraftsList, kStrDraftListTip, 0, 0, 0, 0, 0, 0},
};

constexpr int kDraftsViewForm = 104;
constexpr int kListTop = 46;
// The left insets count from the right edge of the label column, the right margins from the right
// edge of the view; LayoutControls adds the label width itself.
constexpr int kListLeftInset = 6;
constexpr int kListRightMargin = 13;
constexpr int kButtonRightMargin = 7;
constexpr int kButtonGap = 4;
constexpr int kLegendLeftInset = 13;
constexpr int kLegendBottomMargin = 8;
constexpr int kLegendGap = 5;

std::string Text(uint32_t id) {
    return std::string(LoadStringText(id));
}

// Separators count as blank too, so a To field of " ; , " names nobody, just like an empty one.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n;,") == std::string::npos;
}

// The recipients of each draft row, for the signature update's mode 0.
class DraftRowRecipients final : public DraftRecipientSource {
public:
    // The list is borrowed, not owned, so it must outlive this object; OnUpdateSignatures keeps
    // both within one dialog run.
    explicit DraftRowRecipients(DraftMgrList* list) : list_(list) {}
    int GetDraftCount() const override { return list_->GetItemCount(); }
    std::vector<CAddressEntry*> GetRecipientEntries(int row) override {
        std::vector<CAddressEntry*> entries;
        CMessageRecord* record = list_->RecordAt(row);
        // A row without a message record yields an empty list, not an error.
        if (record == nullptr) {
            return entries;
        }
        CStatusStringArray recipients;
        record->CollectRecipients(&recipients, true);
        for (int i = 0; i < recipients.GetSize(); ++i) {
            // Recipients without an address book entry are left out, so the result can be shorter
            // than the draft's recipient list. The pointers are borrowed and none of them is null.
            if (CAddressEntry* entry = recipients.GetAt(i).entry) {
                entries.push_back(entry);
            }
        }
        return entries;
    }

private:
    DraftMgrList* list_;
};

}  // namespace

// The maker keeps the bare document pointer and uses it each time a view is made, so the document
// must outlive the registration.
void QelDraftView::Register(QelEmailDoc* document) {
    RegisterMailView(kViewDrafts,
                     [document](QWidget* parent) { return new QelDraftView(document, parent); });
}

// The order matters. BuildControls creates m_list, which the later steps use without a null check;
// the columns are set up before FillList adds rows; sorting comes after filling; and
// UpdateCommands runs last, when rows, buttons and menu actions are all there.
QelDraftView::QelDraftView(QelEmailDoc* document, QWidget* parent)
    : VantrelFormView(parent, kDraftsViewForm, -1), m_document(document) {
    SetControlTable(kControls);
    m_contextHelpFile = HelpFileOfSetting(kConfigHelpDrafts);
    m_indexHelpFile = HelpFileOfSetting(kConfigHelpIndex);
    BuildControls();
    BuildMenus();
    QelFormView::OnInitialUpdate();
    m_list->InitColumns(3, kDraftColumnTo);
    // Until this is set LayoutControls returns at once, so a resize during the steps above moves
    // nothing. It has to be set before the call below, or that call would do nothing either.
    m_laidOut = true;
    CreateBitmapButtons();
    LayoutControls();
    FillList();
    m_list->SortItems(m_list->GetSortColumn());
    UpdateCommands();
}

// The list is a child widget, so Qt deletes it only after this destructor, when the QelDraftView
// part is already gone. A row or selection signal sent then would run UpdateCommands on a
// half-destroyed view; cutting both connections here prevents that.
QelDraftView::~QelDraftView() {
    // The list empties itself as it goes; the commands are not asked then.
    m_list->model()->disconnect(this);
    m_list->selectionModel()->disconnect(this);
}

// Every widget gets the view as its parent, which deletes it, so the members are plain pointers.
// The ids set here are what FindControl looks up later in UpdateCommands and LayoutControls.
void QelDraftView::BuildControls() {
    const struct {
        int id;
        const char* text;
        void (QelDraftView::*handler)();
    } buttons[] = {
        {kDraftsUpdate, "&Update", &QelDraftView::OnUpdateSignatures},
        {kDraftsOpen, "&Open Draft", &QelDraftView::OnOpenDraft},
        {kDraftsSend, "&Send Selected", &QelDraftView::OnSendSelected},
        {kDraftsDelete, "&Delete Selected", &QelDraftView::OnDeleteSelected},
    };
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setText(QString::fromLatin1(b.text));
        connect(button, &QPushButton::clicked, this, b.handler);
    }
    m_list = new DraftMgrList(this);
    SetControlId(m_list, kDraftsList);
    // Sends the list's key events through eventFilter first, where Return opens the draft.
    m_list->installEventFilter(this);
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OnOpenDraft(); });
    QAbstractItemModel* model = m_list->model();
    // These two signals share one signature, so one loop can connect both; modelReset has another
    // and is connected on its own below.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(model, signal, this, [this] { UpdateCommands(); });
    }
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateCommands(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });

    const struct {
        int iconId;
        uint32_t bitmap;
        int textId;
        const char* text;
    } legend[] = {
        {kDraftsLegendEncryptedIcon, kBitmapDraftEncrypted, kDraftsLegendEncryptedText,
         "= encrypted draft, requires a signature to open"},
        {kDraftsLegendPlainIcon, kBitmapDraftPlain, kDraftsLegendPlainText, "= unencrypted draft"},
        {kDraftsLegendAttachmentIcon, kBitmapDraftLegendAttachment, kDraftsLegendAttachmentText,
         "= attachment"},
    };
    // Index i joins icon and text into one legend line, and LayoutControls stacks the lines by the
    // same index: encrypted on top, plain in the middle, attachment at the bottom.
    for (size_t i = 0; i < 3; ++i) {
        m_legendIcons[i] = new CBitmapStatic(this);
        SetControlId(m_legendIcons[i], legend[i].iconId);
        m_legendIcons[i]->LoadBitmap(legend[i].bitmap);
        m_legendTexts[i] = new QLabel(QString::fromLatin1(legend[i].text), this);
        SetControlId(m_legendTexts[i], legend[i].textId);
        m_legendTexts[i]->setFont(ThemeFont(0));
        m_legendTexts[i]->adjustSize();
    }
    m_corner = new CBitmapStatic(this);
    SetControlId(m_corner, kDraftsCornerIcon);
    // The address book's header picture, in the label column.
    m_corner->LoadBitmap(kBitmapAddressBookHeader);
}

// The ids given to AddViewCommand are the ones UpdateCommands asks Action for, so an entry added
// under a new id stays enabled unless it is handled there as well.
void QelDraftView::BuildMenus() {
    auto* file = new QMenu(tr("&File"), this);
    AddViewCommand(file, tr("&Open Draft"), ID_DRAFTS_OPEN, QKeySequence(tr("Ctrl+O")),
                   &QelDraftView::OnOpenDraft);
    AddViewCommand(file, tr("&Send"), ID_DRAFTS_SEND, QKeySequence(Qt::CTRL | Qt::Key_Return),
                   &QelDraftView::OnSendSelected);
    AddViewCommand(file, tr("Delete"), ID_DRAFTS_DELETE, QKeySequence(Qt::Key_Delete),
                   &QelDraftView::OnDeleteSelected);
    AddMenu(file);
    auto* tools = new QMenu(tr("&Tools"), this);
    AddViewCommand(tools, tr("&Update Orvek Signatures"), ID_DRAFTS_UPDATE, {},
                   &QelDraftView::OnUpdateSignatures);
    tools->addSeparator();
    AddSharedCommands(tools, false, false);
    QAction* proxy = tools->addAction(tr("&Proxy Settings ..."));
    proxy->setData(ID_DRAFTS_PROXY);
    connect(proxy, &QAction::triggered, this, [this] {
        CProxyAccessDlg dialog(this);
        dialog.exec();
    });
    AddMenu(tools);
    auto* help = new QMenu(tr("&Help"), this);
    AddViewCommand(help, tr("Get Latest &Version"), ID_DRAFTS_LATEST_VERSION, {},
                   &QelDraftView::OnGetLatestVersion);
    AddHelpCommands(help);
    AddMenu(help);
    // Refreshes the states just before a menu opens. The loop has to come after the AddMenu calls,
    // since a menu added later would not be connected.
    for (QMenu* menu : Menus()) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    }
    AddViewSwitches(kViewDrafts);
}

void QelDraftView::FillList() {
    if (m_document != nullptr) {
        m_document->FillDraftList(m_list);
    }
}

// Receives the hints about the stored drafts; a hint not listed here is ignored.
void QelDraftView::OnUpdate(int hint, void* object) {
    switch (hint) {
        case kHintDraftStored: {
            // The hint carries the address of the sender's unique_ptr. Moving from it hands the
            // record to the list, so the sender must not use its pointer afterwards. With no
            // object, or an empty pointer, the whole list is emptied and read again from the
            // document.
            auto* stored = static_cast<std::unique_ptr<CMessageRecord>*>(object);
            if (stored != nullptr && *stored != nullptr) {
                CListItem::InsertInto(static_cast<DraftRows*>(m_list), std::move(*stored));
            } else {
                m_list->DeleteAllItems();
                FillList();
            }
            UpdateCommands();
            break;
        }
        case kHintDraftList:
            // Here the object is a request to be filled in: the sender reads the list pointer back
            // from it after the call.
            if (object != nullptr) {
                static_cast<DraftListRequest*>(object)->list = m_list;
            }
            break;
        case kHintDraftReplaced:
            // The row keeps its place and its record, so a repaint is enough; neither the order
            // nor the command states are worked out again.
            m_list->viewport()->update();
            break;
        default:
            break;
    }
}

CMessageRecord* QelDraftView::SelectedRecord() const {
    return m_list->RecordAt(m_list->GetSelectedRow());
}

// Can be called at any time, as controls and actions that are not found are skipped. Qt also
// ignores the shortcut of a disabled action, so these states decide whether Ctrl+O, Ctrl+Return
// and Delete do anything, not just how the menu looks.
void QelDraftView::UpdateCommands() {
    const DraftCommandState state =
        DraftCommandsFor(m_list->GetItemCount(), m_list->SelectedCount());
    for (int id : {kDraftsOpen, kDraftsSend, kDraftsDelete}) {
        if (QWidget* button = FindControl(this, id))
            button->setEnabled(state.buttons);
    }
    if (QWidget* update = FindControl(this, kDraftsUpdate))
        update->setEnabled(state.update);
    if (QAction* a = Action(ID_DRAFTS_UPDATE))
        a->setEnabled(state.update);
    if (QAction* a = Action(ID_DRAFTS_OPEN))
        a->setEnabled(state.openMenu);
    for (int id : {ID_DRAFTS_SEND, ID_DRAFTS_DELETE}) {
        if (QAction* a = Action(id))
            a->setEnabled(state.sendDelete);
    }
}

bool QelDraftView::AskPhrase(const CMessageRecord& record, uint32_t titleId, uint32_t headingId) {
    CSignaturePhraseDlg dialog(this, QString::fromStdString(record.m_from), titleId, headingId);
    return dialog.exec() == IDOK;
}

// Also reached by double click and by Return in the list, which don't depend on the button being
// enabled; with no selection it only forgets the phrase.
void QelDraftView::OnOpenDraft() {
    if (CMessageRecord* record = SelectedRecord()) {
        // The phrase is asked for encrypted drafts only. Cancelling it skips the whole block, so
        // there is no error box and the view stays where it is.
        if (!record->IsEncryptedDraft() || AskPhrase(*record, kOpenDraftTitle, kOpenDraftHeading)) {
            if (Failed(record->LoadDraft())) {
                ShowIconBox(this, kStrVantrelErrorCaption, kStrInvalidFileText, kMessageButtonOk,
                            kMessageIcon);
            } else {
                if (ViewHub* hub = GetViewHub()) {
                    // Compose gets the record before the view is switched. The record still
                    // belongs to the list, so it is only lent here.
                    hub->UpdateAllViews(kHintLoadIntoCompose, record);
                }
                SwitchMainView(kViewCompose);
            }
        }
    }
    // The key the phrase unlocked is needed no longer.
    ForgetPassPhrase();
}

// The selection is read before the busy part starts, and the lambda keeps the record pointer by
// value; the row must therefore stay in the list until the wizard has it.
void QelDraftView::OnSendSelected() {
    CMessageRecord* record = SelectedRecord();
    if (record == nullptr) {
        return;
    }
    RunBusy([this, record] {
        // Checked before the record is changed, so a draft without a recipient is turned away with
        // its document and stored mark untouched.
        if (IsBlank(record->m_to)) {
            ShowIconBox(this, kStrDraftNoToCaption, kStrDraftNoToText, kMessageButtonOk,
                        kMessageIcon);
            return;
        }
        // Both must be set before the wizard runs, because it is given this same record and not a
        // copy.
        record->SetDocument(m_document);
        record->m_storedDraft = 1;
        // The wizard's options step loads the whole draft first.
        RunSendWizard(this, record, m_document, kSendWizardWidth, kSendWizardHeight);
    });
}

// An encrypted draft is confirmed by its signature phrase, a plain one by a Yes/No question; in
// both cases, any other answer leaves the draft alone.
void QelDraftView::OnDeleteSelected() {
    CMessageRecord* record = SelectedRecord();
    if (record == nullptr) {
        return;
    }
    bool confirmed = false;
    if (record->IsEncryptedDraft()) {
        confirmed = AskPhrase(*record, kDeleteDraftTitle, kDeleteDraftHeading);
    } else {
        // The subject comes from the draft, so DraftQuestionSubject shortens it to 30 characters
        // and escapes it before it goes into the question text.
        const std::string text = FormatText(Text(kStrDeleteDraftQuestion),
                                            {DraftQuestionSubject(record->m_publicSubject)});
        confirmed = ShowIconBoxText(this, kStrDeleteDraftCaption, text,
                                    kMessageButtonYes | kMessageButtonNo,
                                    kMessageIcon) == kMessageButtonYes;
    }
    if (confirmed) {
        // The store removes the row, which deletes the record.
        record->DeleteDraft();
    }
    // The row may be gone by now, so the states are worked out afresh from the list. The record
    // pointer must not be used from here on.
    UpdateCommands();
}

void QelDraftView::OnUpdateSignatures() {
    if (m_list->GetItemCount() == 0) {
        return;
    }
    RunBusy([this] {
        // Declared before the dialog, which keeps using it through SetDrafts: locals are destroyed
        // in reverse order, so the source outlives the dialog.
        DraftRowRecipients recipients(m_list);
        CUpdateSignaturesDlg dialog(this, m_list->GetItemCount(), kUpdateModeDrafts);
        dialog.SetDrafts(&recipients);
        dialog.exec();
        // The rows are the same as before; only what they show may have changed, so they are
        // repainted and not filled again.
        m_list->viewport()->update();
    });
}

void QelDraftView::OnGetLatestVersion() {
    RunBusy([this] {
        CQelUpdate update(this);
        update.FetchDownloadSite();
        update.OpenSite();
    });
}

// Works from the bottom up: the legend's height fixes the row of buttons, and that fixes where the
// list ends. Each call starts from the current size of the view, so it can be repeated freely.
void QelDraftView::LayoutControls() {
    if (!m_laidOut) {
        return;
    }
    LayoutToolbarButtons();
    const int label = LabelColumnWidth();
    const int w = width();
    const int h = height();
    // Centres the picture in the label column; one wider than the column starts at 0 and not left
    // of the view.
    m_corner->move(std::max(0, (label - m_corner->width()) / 2), kToolbarTop);

    // The legend at the bottom left, the attachment sign lowest.
    int iconTop = h - kLegendBottomMargin;
    for (int i = 2; i >= 0; --i) {
        CBitmapStatic* icon = m_legendIcons[i];
        // A missing picture still takes 16 x 16, so the lines of the legend don't collapse onto
        // each other.
        const QSize size = icon->Bitmap().isNull() ? QSize(16, 16) : icon->Bitmap().size();
        iconTop -= size.height();
        icon->setGeometry(label + kLegendLeftInset, iconTop, size.width(), size.height());
        QLabel* text = m_legendTexts[i];
        text->adjustSize();
        // QRect's right() is the last pixel inside, so 1 is added to get the true edge before the
        // gap.
        text->move(icon->geometry().right() + 1 + kLegendGap,
                   iconTop + (size.height() - text->height()) / 2);
        iconTop -= kLegendGap;
    }
    // The loop also takes a gap off above the topmost icon; adding it back gives that icon's real
    // top.
    const int legendTop = iconTop + kLegendGap;

    // The list above the legend, the buttons right to left under it.
    int buttonHeight = 23;
    for (int id : {kDraftsOpen, kDraftsSend, kDraftsDelete}) {
        if (QWidget* b = FindControl(this, id))
            buttonHeight = std::max(buttonHeight, b->height());
    }
    // Leaves one gap above the buttons and one below. With legendTop 400 and buttons 23 high, the
    // list ends at 400 - 23 - 10 = 367, the buttons start at 372 and end at 395.
    const int listBottom = legendTop - buttonHeight - 2 * kLegendGap;
    // With a width of 800 and a label column of 100 the list starts at 106 and is 681 wide, ending
    // at 787, 13 short of the edge. In a very small view the sizes stop at 0 instead of turning
    // negative.
    m_list->setGeometry(label + kListLeftInset, kListTop,
                        std::max(0, w - kListRightMargin - label - kListLeftInset),
                        std::max(0, listBottom - kListTop));
    int right = w - kButtonRightMargin;
    const int buttonTop = listBottom + kLegendGap;
    // Goes from right to left, so Delete is outermost. With a width of 800 and buttons 90 wide
    // they land at 703, 609 and 515; a button that isn't found leaves no hole.
    for (int id : {kDraftsDelete, kDraftsSend, kDraftsOpen}) {
        if (QWidget* b = FindControl(this, id)) {
            b->move(right - b->width(), buttonTop);
            right -= b->width() + kButtonGap;
        }
    }
}

void QelDraftView::resizeEvent(QResizeEvent* event) {
    VantrelFormView::resizeEvent(event);
    LayoutControls();
}

// Only a press without modifiers is taken, which leaves Ctrl+Return to the Send command. Returning
// true keeps the key from the list as well; everything else goes on to the base class.
bool QelDraftView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            OnOpenDraft();
            return true;
        }
    }
    return VantrelFormView::eventFilter(watched, event);
}

}  // namespace vantrel
