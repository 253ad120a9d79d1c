/*
 * Shows one received message and runs the commands on it: reply, forward, print, save, verify and
 * add the sender to the address book. A record arrives through OnUpdate, is copied into m_record
 * and shown by ShowRecord, which derives the status, then has UpdateControls fill and enable the
 * controls and LayoutHeader place them. That order matters, because the layout measures the texts
 * just set. m_record being null means that no message is open, and the message commands check for
 * it first. Replies leave through HandToCompose, and attachments are read from the record's
 * package file by the name shown in the list.
 */
#include "app/read/QelReadView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/read/AddToAddressBookDlg.h"
#include "app/read/ReadSaveDialogs.h"
#include "app/read/print/Printing.h"
#include "app/read/rules/ReadCommands.h"
#include "app/read/rules/ReadRules.h"
#include "app/read/update/QelUpdate.h"
#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/seams/ViewHub.h"
#include "app/shell/QelMainView.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/MarkupLabel.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/richedit/MessageTextCtrl.h"
#include "foundation/ui/theme/Theme.h"
#include "foundation/ui/thread/QelThread.h"
#include "foundation/ui/thread/qt/WindowTickReceiver.h"
#include "platform/qt/Opener.h"
#include "platform/qt/QtStrings.h"
#include "platform/strings/StringTable.h"
#include "security/package/PackageNames.h"
#include "security/package/PackageService.h"
#include "security/ui/ProxyAccessDlg.h"

namespace vantrel {
namespace {

// Each button has four bitmap numbers in a row, such as 2120 to 2123 for Open; the edits and the
// list have zeros. The ids must match those given to the controls in BuildControls.
constexpr ControlTableEntry kControls[] = {
    {kReadOpen, 0, 2120, 2121, 2122, 2123, 1, 0},
    {kReadReply, 0, 2124, 2125, 2126, 2127, 1, 0},
    {kReadReplyAll, 0, 2128, 2129, 2130, 2131, 1, 0},
    {kReadForward, 0, 2132, 2133, 2134, 2135, 1, 0},
    {kReadClear, 0, 2136, 2137, 2138, 2139, 1, 0},
    {kReadPrint, 0, 2140, 2141, 2142, 2143, 1, 0},
    {kReadAddToBook, 0, 2144, 2145, 2146, 2147, 0, 0},
    {kReadOpenSelected, 0, 2148, 2149, 2150, 2151, 0, 0},
    {kReadSaveSelected, 0, 2152, 2153, 2154, 2155, 0, 0},
    {kReadSaveAll, 0, 2156, 2157, 2158, 2159, 0, 0},
    {kReadTo, 0, 0, 0, 0, 0, 0, 0},
    {kReadCc, 0, 0, 0, 0, 0, 0, 0},
    {kReadBody, 0, 0, 0, 0, 0, 0, 0},
    {kReadAttachments, 0, 0, 0, 0, 0, 0, 0},
};

struct ToolTip {
    int id;
    const char* text;
};
// Looked up by control id in BuildControls, first for the buttons and then for the remaining
// controls, so the order of the rows does not matter.
constexpr ToolTip kToolTips[] = {
    {kReadOpen, "Opens a Vantrel message previously saved on your computer"},
    {kReadReply, "Opens the Compose window to write a response to the sender of this message"},
    {kReadReplyAll,
     "Opens the Compose window to write a response to all recipients of this message"},
    {kReadForward, "Forwards the current Vantrel message to another email address"},
    {kReadClear, "Clears the current Vantrel message from the Read Vantrel window"},
    {kReadPrint, "Prints the currently displayed Vantrel message"},
    {kReadAddToBook, "Adds the sender of this Vantrel message to the Address Book"},
    {kReadOpenSelected, "Opens the selected file in the Attached Files list"},
    {kReadSaveSelected, "Saves the selected file in unencrypted form in the location you specify"},
    {kReadSaveAll, "Saves all files in the Attached Files list in unencrypted form"},
    {kReadTo, "Displays the email addresses to which the Vantrel message was sent"},
    {kReadCc, "Displays the email addresses to which the Vantrel message was sent"},
    {kReadBody, "Displays the text that comprises the Vantrel message"},
    {kReadAttachments, "Lists the files that were encrypted and attached as part of this Vantrel"},
};

constexpr int kMarginRight = 7;
constexpr int kListHeight = 80;
constexpr int kMaxRecipientLines = 4;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Takes the text from the string table, or the fallback when the table gives an empty one. It
// returns a copy, so the result does not depend on the life of the view.
std::string Text(uint32_t id, std::string_view fallback = {}) {
    const std::string_view text = LoadStringText(id);
    return std::string(text.empty() ? fallback : text);
}

unsigned ShowBox(QWidget* owner, const std::string& caption, const std::string& text,
                 unsigned buttons, uint32_t icon = 0, NoticeKind kind = NoticeKind::IconBox) {
    Notice notice;
    notice.kind = kind;
    notice.owner = owner;
    notice.caption = caption;
    notice.text = text;
    notice.buttons = buttons;
    notice.iconBitmap = icon;
    // The answer when the box ends without a button: No for a question, otherwise OK. A Yes/No box
    // of the IconBox kind therefore returns OK when dismissed, which callers comparing with Yes
    // treat as a refusal.
    notice.fallback = kind == NoticeKind::Question ? kNoticeNo : kMessageButtonOk;
    return GetNotifier().Show(notice);
}

// Makes the To and Cc edits. Both scroll bars start switched off; LayoutHeader turns on the
// vertical one when the text needs more than four lines. The frame and the wide document margin
// are removed so that the height can be worked out from the line count.
QTextEdit* MakeRecipientEdit(QWidget* parent, int id) {
    auto* edit = new QTextEdit(parent);
    SetControlId(edit, id);
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFrameShape(QFrame::NoFrame);
    edit->document()->setDocumentMargin(1);
    return edit;
}

}  // namespace

void QelReadView::Register() {
    RegisterMailView(kViewRead, [](QWidget* parent) { return new QelReadView(parent); });
}

// The order matters. UpdateControls uses the controls from BuildControls and, through Action, the
// popup from BuildMenus, so both must exist before it. LayoutHeader comes last because it measures
// the finished texts and buttons.
QelReadView::QelReadView(QWidget* parent)
    : VantrelFormView(parent, kViewRead, -1), WindowMessageHandler(this) {
    SetControlTable(kControls);
    std::string help;
    // Zero means that the setting was read; otherwise the help path stays as it was.
    if (ReadConfigString(kConfigHelpRead, help) == 0)
        m_contextHelpFile = Q(help);
    if (ReadConfigString(kConfigHelpIndex, help) == 0)
        m_indexHelpFile = Q(help);
    BuildControls();
    BuildMenus();
    QelFormView::OnInitialUpdate();
    CreateBitmapButtons();
    LayoutToolbarButtons();
    m_statusText = Q(Text(kStrReadNoFileOpenAtStart, "<B>No File Open</B>"));
    m_iconClass = kIconNone;
    UpdateControls();
    LayoutHeader();
    // Until this is set, resizeEvent skips the layout, which would otherwise use controls that are
    // not made yet.
    m_laidOut = true;
}

QelReadView::~QelReadView() {
    // The ticker sends its ticks to this window, so it is stopped before anything else goes.
    // Dropping the record afterwards wipes its package file.
    StopTicker();
    DropRecord();
}

// Makes the child controls and gives each an id. The layout, the enabling code and the tool tips
// find many of them again through FindControl, so a changed id must be changed there too.
void QelReadView::BuildControls() {
    const struct {
        int id;
        const char* text;
        void (QelReadView::*handler)();
    } buttons[] = {
        {kReadOpen, "&Open", &QelReadView::OnFileOpen},
        {kReadReply, "&Reply", &QelReadView::OnReply},
        {kReadReplyAll, "Reply &All", &QelReadView::OnReplyAll},
        {kReadForward, "Forwar&d", &QelReadView::OnForward},
        {kReadClear, "&Clear", &QelReadView::OnClear},
        {kReadPrint, "&Print", &QelReadView::OnPrint},
        {kReadAddToBook, "Add to Address &Book", &QelReadView::OnAddToAddressBook},
        {kReadOpenSelected, "Open Selec&ted", &QelReadView::OnOpenSelected},
        {kReadSaveSelected, "&Save Selected", &QelReadView::OnSaveSelected},
        {kReadSaveAll, "Save A&ll", &QelReadView::OnSaveAll},
    };
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setText(QString::fromLatin1(b.text));
        for (const ToolTip& t : kToolTips) {
            if (t.id == b.id)
                button->setToolTip(QString::fromLatin1(t.text));
        }
        if (b.handler != nullptr) {
            connect(button, &QPushButton::clicked, this, b.handler);
        }
    }
    const struct {
        int id;
        const char* text;
    } labels[] = {{1040, "to:"},      {1048, "cc:"},      {1041, "from:"}, {1044, "subject:"},
                  {1047, "message:"}, {1055, "attached"}, {1056, "files:"}};
    // These labels have no member of their own; LayoutHeader finds them by the same numbers, for
    // example 1040 beside the To edit.
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromLatin1(l.text), this);
        SetControlId(label, l.id);
        label->setFont(ThemeFont(0));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    m_to = MakeRecipientEdit(this, kReadTo);
    m_cc = MakeRecipientEdit(this, kReadCc);
    m_from = new QLabel(this);
    SetControlId(m_from, kReadFrom);
    // The sender's name is shown as it stands, so ShowRecord passes it without escaping, unlike
    // the public subject, which goes to a markup label.
    m_from->setTextFormat(Qt::PlainText);
    m_from->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_publicSubject = new CMarkupLabel(this, 1000);
    SetControlId(m_publicSubject, kReadPublicSubject);
    m_body = new CMessageTextCtrl(this, true);
    SetControlId(m_body, kReadBody);
    m_attachments = new QListWidget(this);
    SetControlId(m_attachments, kReadAttachments);
    // The list sorts itself, so a row number says nothing about the position in the record. The
    // code therefore identifies an attachment by its text.
    m_attachments->setSortingEnabled(true);
    m_attachments->setSelectionMode(QAbstractItemView::SingleSelection);
    m_attachments->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_attachments->installEventFilter(this);
    connect(m_attachments, &QListWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    connect(m_attachments, &QListWidget::itemDoubleClicked, this, [this] { OnOpenSelected(); });
    for (const ToolTip& t : kToolTips) {
        // The buttons already have their tips from the loop above; this fills in the others and
        // passes over ids without a control.
        if (QWidget* w = FindControl(this, t.id); w != nullptr && w->toolTip().isEmpty()) {
            w->setToolTip(QString::fromLatin1(t.text));
        }
    }
    m_statusIcon = new QLabel(this);
    SetControlId(m_statusIcon, kReadStatusIcon);
    m_bannerIcon = new QLabel(this);
    SetControlId(m_bannerIcon, kReadBannerIcon);
    m_bannerText = new CMarkupLabel(this, 5000);
    SetControlId(m_bannerText, kReadBannerText);
    m_collapsedStatus = new CMarkupLabel(this, 1000);
    SetControlId(m_collapsedStatus, kReadCollapsedStatus);
    for (int i = 0; i < 6; ++i) {
        m_signatureLines[i] = new CMarkupLabel(this, 1000);
        // The six lines get consecutive ids, from kReadSignatureLine1 to kReadSignatureLine1 + 5.
        // Their white background matches the zone that paintEvent fills behind them.
        SetControlId(m_signatureLines[i], kReadSignatureLine1 + i);
        m_signatureLines[i]->FillBackground(QBrush(Qt::white));
    }
    // Watches the whole application, because focus changes of the To, Cc and body controls reach
    // eventFilter only this way. The filter must let through what is not its own.
    qApp->installEventFilter(this);
}

// Builds the menus and the attachment popup. Each command carries an id, by which Action finds it
// later, so UpdateCommands can switch menu entries without keeping a pointer to each.
void QelReadView::BuildMenus() {
    auto* file = new QMenu(tr("&File"), this);
    AddViewCommand(file, tr("&Open Mail..."), ID_FILE_OPEN, QKeySequence(tr("Ctrl+O")),
                   &QelReadView::OnFileOpen);
    AddViewCommand(file, tr("&Save as Text File..."), ID_READ_SAVE_TEXT, QKeySequence(tr("Ctrl+S")),
                   &QelReadView::OnSaveAsText);
    file->addSeparator();
    AddViewCommand(file, tr("&Print..."), ID_FILE_PRINT, QKeySequence(tr("Ctrl+P")),
                   &QelReadView::OnPrint);
    AddMenu(file);
    auto* edit = new QMenu(tr("&Edit"), this);
    AddViewCommand(edit, tr("&Copy"), ID_EDIT_COPY, QKeySequence(tr("Ctrl+C")),
                   &QelReadView::OnCopy);
    AddViewCommand(edit, tr("Select &All"), ID_EDIT_SELECT_ALL, QKeySequence(tr("Ctrl+A")),
                   &QelReadView::OnSelectAll);
    AddMenu(edit);
    auto* message = new QMenu(tr("&Message"), this);
    AddViewCommand(message, tr("&Reply"), ID_READ_REPLY, QKeySequence(tr("Ctrl+R")),
                   &QelReadView::OnReply);
    AddViewCommand(message, tr("Repl&y All"), ID_READ_REPLY_ALL, QKeySequence(tr("Ctrl+Y")),
                   &QelReadView::OnReplyAll);
    AddViewCommand(message, tr("&Forward"), ID_READ_FORWARD, QKeySequence(tr("Ctrl+F")),
                   &QelReadView::OnForward);
    AddViewCommand(message, tr("&Clear Vantrel"), ID_READ_CLEAR, {}, &QelReadView::OnClear);
    message->addSeparator();
    AddViewCommand(message, tr("Add to &Address Book"), ID_READ_ADD_TO_BOOK, {},
                   &QelReadView::OnAddToAddressBook);
    AddViewCommand(message, tr("&Verify Signature Status"), ID_READ_VERIFY, {},
                   &QelReadView::OnVerifySignature);
    AddViewCommand(message, tr("View Message &ID"), ID_READ_MESSAGE_ID, QKeySequence(tr("Ctrl+I")),
                   &QelReadView::OnViewMessageId);
    AddMenu(message);
    auto* tools = new QMenu(tr("&Tools"), this);
    AddSharedCommands(tools, true, true);
    QAction* proxy = tools->addAction(tr("&Proxy Settings ..."));
    proxy->setData(ID_PROXY_SETTINGS);
    connect(proxy, &QAction::triggered, this, [this] {
        CProxyAccessDlg dialog(this);
        dialog.exec();
    });
    AddMenu(tools);
    auto* help = new QMenu(tr("&Help"), this);
    AddViewCommand(help, tr("&Get Latest Version"), ID_GET_LATEST_VERSION, {},
                   &QelReadView::OnGetLatestVersion);
    AddHelpCommands(help);
    AddMenu(help);
    for (QMenu* menu : Menus()) {
        // Whether Copy and Select All apply depends on the focus and the selection, so the states
        // are worked out afresh as a menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    }
    AddViewSwitches(kViewRead);
    // The popup is not passed to AddMenu, so the loop above does not cover it: eventFilter
    // refreshes its states before showing it, and Action searches it separately.
    m_attachmentPopup = new QMenu(tr("Actions - Attachment Popup"), this);
    // The popup uses the ids of the buttons, so one row in UpdateCommands names the command for
    // both.
    AddViewCommand(m_attachmentPopup, tr("Open Selected"), kReadOpenSelected, {},
                   &QelReadView::OnOpenSelected);
    AddViewCommand(m_attachmentPopup, tr("Save Selected"), kReadSaveSelected, {},
                   &QelReadView::OnSaveSelected);
    m_attachmentPopup->addSeparator();
    AddViewCommand(m_attachmentPopup, tr("Save All"), kReadSaveAll, {}, &QelReadView::OnSaveAll);
}

// Looks among the registered commands first and then in the popup, and returns null for an id
// found in neither. The popup must exist by then.
QAction* QelReadView::Action(int commandId) const {
    if (QAction* action = FindCommand(commandId))
        return action;
    for (QAction* action : m_attachmentPopup->actions()) {
        if (action->data().toInt() == commandId)
            return action;
    }
    return nullptr;
}

QTextEdit* QelReadView::GetBodyControl() const {
    return m_body;
}

bool QelReadView::event(QEvent* event) {
    // Window messages sent to this view arrive as Qt events and go to OnWindowMessage; the rest
    // take the normal way.
    if (DispatchWindowEvent(event)) {
        return true;
    }
    return VantrelFormView::event(event);
}

// Handles two messages: the tick of the auto-add ticker, answered with 1, and a notification from
// the body text. Other messages get 0.
LResult QelReadView::OnWindowMessage(uint32_t message, WParam, LParam lParam) {
    if (message == WM_TICK_AUTOADD) {
        OnAutoAddTick();
        return 1;
    }
    if (message == WM_BODY_NOTIFY) {
        const std::optional<BodyNotification> note = TakeBodyNotification(lParam);
        // An address picked in the body starts a new message to it: the record holds just that
        // recipient, marked as not yet resolved, and goes to the compose view.
        if (note && note->code == kBodyAddressCode && !note->address.isEmpty()) {
            auto record = std::make_unique<CMessageRecord>();
            record->m_to = note->address.toStdString();
            record->m_resolved = false;
            HandToCompose(std::move(record));
        }
        return 0;
    }
    return 0;
}

// Takes over a newly shown message. The hint's object must be a CMessageRecord, as the cast checks
// nothing. The record is copied, so the sender may drop its own afterwards.
void QelReadView::OnUpdate(int hint, void* object) {
    if (hint != kHintMessageShown || object == nullptr) {
        return;
    }
    // Runs before the new record is made, so that the old package file is wiped while its path is
    // still known.
    DropRecord();
    m_record = std::make_unique<CMessageRecord>();
    m_record->CopyFrom(*static_cast<const CMessageRecord*>(object));
    ShowRecord(false);
    if (m_ticker != nullptr) {
        // Ticks are ignored until this is set. It follows ShowRecord because that is where the
        // ticker is made, and because the message should be on the screen before the question
        // comes up.
        m_ticker->SetPending(true);
    }
}

// Wipes the package file and then forgets the record. Attachments are read from that file on
// demand, so none can be opened or saved afterwards. A failed wipe is passed over and the record
// is dropped all the same.
void QelReadView::DropRecord() {
    if (m_record && !m_record->m_packagePath.empty()) {
        (void)WipeFile(m_record->m_packagePath);
    }
    m_record.reset();
}

void QelReadView::StopTicker() {
    if (m_ticker != nullptr) {
        // The ticker deletes itself in its own time, so the pointer is cleared here and must not
        // be deleted as well.
        m_ticker->StopAndDelete();
        m_ticker = nullptr;
    }
}

// Fills the view from m_record. With refresh false it is a new message; with true the same message
// is shown again after its signature was checked, which keeps the first status for comparison and
// does not start the auto-add question again.
void QelReadView::ShowRecord(bool refresh) {
    if (!m_record) {
        return;
    }
    const CMessageRecord& r = *m_record;
    m_to->setPlainText(Q(r.m_to));
    m_cc->setPlainText(Q(r.m_cc));
    m_from->setText(Q(r.m_from));
    // A subject such as "a <B> c" must appear as typed and not switch the label to bold.
    m_publicSubject->SetText(Q(EscapeMarkup(r.m_publicSubject)));
    // The rich text is preferred; the plain text is used when there is none.
    if (!r.m_bodyRichText.empty()) {
        m_body->StreamIn(r.m_bodyRichText);
    } else {
        m_body->SetText(Q(r.m_bodyText));
    }
    // A refresh fills the list a second time, so the old rows must go first or each name would
    // appear twice.
    m_attachments->clear();
    for (const auto& entry : r.Attachments()) {
        m_attachments->addItem(Q(entry->displayName));
    }
    const ReadStatus status =
        StatusForType(r.m_signatureStatusType, r.m_statusTime, r.m_authorizationTime);
    m_statusText = Q(status.text);
    m_iconClass = status.iconClass;
    SwitchMainView(kViewRead);
    if (!refresh) {
        // Keeps the status the message arrived with. SignatureCollapsed compares it with the
        // current one, which a later check of the signature may have changed.
        m_savedClass = m_iconClass;
        m_savedType = r.m_signatureStatusType;
    }
    UpdateControls();
    LayoutHeader();
    update();
    if (!refresh && status.autoAdd) {
        // A ticker left from the previous message is stopped first, as the pointer holds one at a
        // time.
        StopTicker();
        m_ticker = new CAutoAddTicker(TickTo(this));
        if (!m_ticker->Start()) {
            // A ticker that did not start is deleted directly, and the null pointer tells OnUpdate
            // and OnAutoAddTick that there is none.
            delete m_ticker;
            m_ticker = nullptr;
        }
    }
}

// Says whether one status line replaces the six signature lines. Without a record it is true.
// UpdateControls and LayoutHeader both ask here, so that what is shown and the room kept for it
// agree.
bool QelReadView::SignatureCollapsed() const {
    return m_record == nullptr ||
           IsSignatureBlockCollapsed(m_iconClass, m_record->m_signatureStatusType, m_savedClass,
                                     m_savedType);
}

// Enables menu entries, popup entries and buttons from three facts: a message is open, the list
// has rows, a row is selected. With a message of two attachments and none selected, Reply and Save
// All are on while Open Selected and Save Selected are off.
void QelReadView::UpdateCommands() {
    const bool shown = m_record != nullptr;
    const bool items = m_attachments->count() > 0;
    const bool selected = !m_attachments->selectedItems().isEmpty();
    QWidget* focus = QApplication::focusWidget();
    // Copy also works in the attachment list, where OnCopy takes the selected name; Select All
    // applies to the three text controls alone.
    const bool inText = focus == m_to || focus == m_cc || focus == m_body;
    const struct {
        int id;
        bool on;
    } states[] = {
        {ID_READ_REPLY, shown},        {ID_READ_REPLY_ALL, shown},
        {ID_READ_FORWARD, shown},      {ID_READ_CLEAR, shown},
        {ID_READ_ADD_TO_BOOK, shown},  {ID_READ_SAVE_TEXT, shown},
        {ID_READ_VERIFY, shown},       {ID_READ_MESSAGE_ID, shown},
        {ID_FILE_PRINT, shown},        {ID_EDIT_COPY, inText || focus == m_attachments},
        {ID_EDIT_SELECT_ALL, inText},  {kReadSaveAll, items},
        {kReadOpenSelected, selected}, {kReadSaveSelected, selected},
    };
    for (const auto& s : states) {
        if (QAction* action = Action(s.id))
            action->setEnabled(s.on);
    }
    // The toolbar buttons are separate widgets from the menu actions and have ids of their own, so
    // they are switched here a second time.
    for (int id :
         {kReadReply, kReadReplyAll, kReadForward, kReadClear, kReadPrint, kReadAddToBook}) {
        if (QWidget* w = FindControl(this, id))
            w->setEnabled(shown);
    }
    if (QWidget* w = FindControl(this, kReadSaveAll))
        w->setEnabled(items);
    for (int id : {kReadOpenSelected, kReadSaveSelected}) {
        if (QWidget* w = FindControl(this, id))
            w->setEnabled(selected);
    }
}

// Brings the controls in line with m_record, m_iconClass and m_statusText. It ends in one of three
// states: no message, the collapsed status line, or the six signature lines. It sets texts and
// visibility but not positions, so LayoutHeader has to follow.
void QelReadView::UpdateControls() {
    const bool shown = m_record != nullptr;
    for (QWidget* w : {static_cast<QWidget*>(m_to), static_cast<QWidget*>(m_cc),
                       static_cast<QWidget*>(m_body), static_cast<QWidget*>(m_attachments)}) {
        w->setEnabled(shown);
    }
    UpdateCommands();
    if (!shown) {
        // The text controls and the list have just been disabled, so the focus goes to the one
        // button that is useful without a message.
        if (QWidget* open = FindControl(this, kReadOpen))
            open->setFocus();
    }
    m_statusIcon->setPixmap(LoadThemeBitmap(StatusIconBitmap(m_iconClass)));
    m_statusIcon->adjustSize();
    m_statusIcon->setVisible(m_iconClass != kIconNone);
    // Without a message the kind 0 is asked for, so the banner is still set by the same rule.
    const ReceiptBanner banner = BannerForKind(shown ? m_record->m_arrivedKind : 0);
    m_bannerIcon->setPixmap(LoadThemeBitmap(kBannerIconBitmap));
    m_bannerIcon->adjustSize();
    m_bannerIcon->setVisible(banner.showIcon);
    m_bannerText->SetText(banner.stringId != 0 ? Q(Text(banner.stringId)) : QString());
    m_bannerText->setVisible(banner.stringId != 0);
    if (!shown) {
        for (CMarkupLabel* line : m_signatureLines) {
            // The texts are emptied as well as hidden, because LayoutHeader also measures hidden
            // lines.
            line->SetText({});
            line->hide();
        }
        m_publicSubject->SetText({});
        m_collapsedStatus->SetText(m_statusText);
        m_collapsedStatus->show();
        return;
    }
    if (SignatureCollapsed()) {
        for (CMarkupLabel* line : m_signatureLines)
            line->hide();
        m_collapsedStatus->SetText(m_statusText);
        m_collapsedStatus->show();
        return;
    }
    const CMessageRecord& r = *m_record;
    // Texts from the message are escaped before they enter the markup. Texts from the string table
    // are not, as they bring markup of their own, such as "<B>(GMT)</B>".
    const std::string bold = "<B>%s</B>";
    const std::string gmt =
        FormatText(Text(kStrSignedTime, "<B>%s %s</B>"),
                   {EscapeMarkup(FormatTime(r.m_authorizationTime, "%B %d, %Y @ %H:%M ", true)),
                    Text(kStrSignedGmt, "<B>(GMT)</B>")});
    const std::string local =
        FormatText(Text(kStrSignedTime, "<B>%s %s</B>"),
                   {EscapeMarkup(FormatTime(r.m_authorizationTime, "%B %d, %Y @ %H:%M ")),
                    Text(kStrSignedLocal, "<B>(Local)</B>")});
    // The order is fixed by LayoutHeader: 0 and 2 are the captions in the left column, 1, 3, 4 and
    // 5 the values to their right.
    const std::string texts[6] = {Text(kStrSignedByLabel, "<B>Signed By: </B>"),
                                  FormatText(bold, {EscapeMarkup(r.m_from)}),
                                  Text(kStrSignedOnLabel, "<B>on: </B>"),
                                  gmt,
                                  local,
                                  FormatText(bold, {m_statusText.toStdString()})};
    for (int i = 0; i < 6; ++i) {
        m_signatureLines[i]->SetText(Q(texts[i]));
        m_signatureLines[i]->show();
    }
    m_collapsedStatus->hide();
}

void QelReadView::resizeEvent(QResizeEvent* event) {
    VantrelFormView::resizeEvent(event);
    // The base class can be resized while the constructor is still running; the layout waits until
    // the controls are there.
    if (m_laidOut)
        LayoutHeader();
}

// Places the header from the top down, then the buttons and the list from the bottom up, and gives
// the body what remains. It measures the current texts, so it must run again after they change.
// The two heights kept in m_signatureBottom and m_headerBottom tell paintEvent where to draw.
void QelReadView::LayoutHeader() {
    const int left = LabelColumnWidth();
    const int right = width() - kMarginRight;
    QWidget* open = FindControl(this, kReadOpen);
    QWidget* print = FindControl(this, kReadPrint);
    const int top = open != nullptr ? open->geometry().bottom() + 6 : 40;
    // The signature area.
    m_statusIcon->move(left + 10, top + 4);
    m_collapsedStatus->move(m_statusIcon->geometry().right() + 6, top + 6);
    int y = top + 4;
    const int columnRight = m_statusIcon->geometry().right() + 6;
    m_signatureLines[0]->move(columnRight, y);
    // The values start right of the wider caption: with the column at 150 and captions 70 and 30
    // wide, at 150 + 70 + 4 = 224.
    const int valueLeft =
        columnRight + std::max(m_signatureLines[0]->width(), m_signatureLines[2]->width()) + 4;
    m_signatureLines[1]->move(valueLeft, y);
    // Counts at least 16 pixels for a line, so an empty or low one still keeps its place: a height
    // of 14 moves y by 16 + 2 = 18.
    y += std::max(m_signatureLines[0]->height(), 16) + 2;
    m_signatureLines[2]->move(columnRight, y);
    m_signatureLines[3]->move(valueLeft, y);
    y += std::max(m_signatureLines[3]->height(), 16) + 2;
    m_signatureLines[4]->move(valueLeft, y);
    y += std::max(m_signatureLines[4]->height(), 16) + 2;
    m_signatureLines[5]->move(valueLeft, y);
    y += std::max(m_signatureLines[5]->height(), 16) + 4;
    if (SignatureCollapsed()) {
        // Drops the height added up for the six lines, which are hidden now. With the icon ending
        // at 130 and the status text at 122, y becomes 136.
        y = std::max(m_statusIcon->geometry().bottom(), m_collapsedStatus->geometry().bottom()) + 6;
    }
    // The banner is placed from the right: first the text against the edge, then the icon to the
    // left of it. The text must have its final width by now.
    const int bannerRight = (print != nullptr ? print->geometry().right() : right) - 10;
    m_bannerText->move(bannerRight - m_bannerText->width(), top + 6);
    m_bannerIcon->move(m_bannerText->x() - m_bannerIcon->width() - 4, top + 4);
    m_signatureBottom = y;
    // To and Cc: one to four lines, then they scroll.
    QWidget* addToBook = FindControl(this, kReadAddToBook);
    // The fit helper below captures y by reference and places the edit at its current value, so y
    // must be advanced before each call.
    y += 6;
    const int editLeft = left + 6;
    const QFontMetrics metrics(m_to->font());
    const int lineHeight = metrics.lineSpacing();
    // As high as the text measured with word breaks, one to four lines;
    // above four the edit scrolls.
    auto fit = [&](QTextEdit* edit, int editRight) {
        const int editWidth = std::max(40, editRight - editLeft);
        const int scrollWidth = edit->verticalScrollBar()->sizeHint().width();
        const QRect measured = metrics.boundingRect(QRect(0, 0, editWidth - 4, 100000),
                                                    Qt::TextWordWrap, edit->toPlainText());
        // Rounds up to whole lines: at a line height of 16, a measured 48 gives 63 / 16 = 3 lines
        // and 49 gives 64 / 16 = 4. Empty text still takes one line.
        int lines = std::max(1, (measured.height() + lineHeight - 1) / lineHeight);
        if (lines > kMaxRecipientLines) {
            // The scroll bar takes its width from the text.
            const QRect narrower =
                metrics.boundingRect(QRect(0, 0, editWidth - 4 - scrollWidth, 100000),
                                     Qt::TextWordWrap, edit->toPlainText());
            // The narrower text may need more lines; taking the larger count keeps the result
            // above four, so the scroll bar stays on once it has been allowed for.
            lines = std::max(lines, (narrower.height() + lineHeight - 1) / lineHeight);
        }
        const int shownLines = std::min(lines, kMaxRecipientLines);
        edit->setVerticalScrollBarPolicy(lines > kMaxRecipientLines ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAlwaysOff);
        // Seven lines at a height of 16 show as four: 4 * 16 + 4 = 68 pixels, the rest by
        // scrolling.
        edit->setFixedHeight(shownLines * lineHeight + 4);
        edit->setFixedWidth(editWidth);
        edit->move(editLeft, y);
    };
    // To leaves room for the address book button at its right; Cc below uses the full width.
    const int toRight = addToBook != nullptr ? right - addToBook->width() - 6 : right;
    fit(m_to, toRight);
    if (addToBook != nullptr)
        addToBook->move(right - addToBook->width(), y);
    if (QWidget* label = FindControl(this, 1040))
        label->setGeometry(0, y + 1, left, lineHeight);
    y = m_to->geometry().bottom() + 5;
    fit(m_cc, right);
    if (QWidget* label = FindControl(this, 1048))
        label->setGeometry(0, y + 1, left, lineHeight);
    y = m_cc->geometry().bottom() + 5;
    if (QWidget* label = FindControl(this, 1041))
        label->setGeometry(0, y, left, lineHeight);
    m_from->setGeometry(editLeft, y, right - editLeft, lineHeight);
    y += lineHeight + 5;
    if (QWidget* label = FindControl(this, 1044))
        label->setGeometry(0, y, left, lineHeight);
    m_publicSubject->move(editLeft, y);
    y += std::max(lineHeight, m_publicSubject->height()) + 6;
    // Where the header ends and the body begins; paintEvent draws its dividing line three pixels
    // above.
    m_headerBottom = y;
    // The buttons at the bottom right, the list above them, the body between.
    const int buttonsTop = PlaceButtonRowBottomRight(
        this, {kReadSaveAll, kReadSaveSelected, kReadOpenSelected}, right, height() - 5, 4);
    // The list is 80 high and leaves 2 pixels above the buttons: with the buttons at 500 it starts
    // at 418.
    const int listTop = buttonsTop - 82;
    m_attachments->setGeometry(editLeft, listTop, right - editLeft, kListHeight);
    if (QWidget* label = FindControl(this, 1055))
        label->setGeometry(0, listTop, left, lineHeight);
    if (QWidget* label = FindControl(this, 1056))
        label->setGeometry(0, listTop + lineHeight, left, lineHeight);
    // The body gets the space between header and list: from y 300 to a list at 418 that is 418 - 6
    // - 300 = 112. In a low window it keeps 20, so the height cannot become negative.
    m_body->setGeometry(editLeft, y, right - editLeft, std::max(20, listTop - 6 - y));
    if (QWidget* label = FindControl(this, 1047))
        label->setGeometry(0, y, left, lineHeight);
    update();
}

// Draws the white signature zone and the two dividing lines behind the controls, from the
// positions LayoutHeader left. The max calls keep the zone from a negative size before or in a
// very narrow layout.
void QelReadView::paintEvent(QPaintEvent* event) {
    VantrelFormView::paintEvent(event);
    QPainter painter(this);
    const int left = LabelColumnWidth() + 6;
    QWidget* print = FindControl(this, kReadPrint);
    const int right = (print != nullptr ? print->geometry().right() : width()) - 7;
    QWidget* open = FindControl(this, kReadOpen);
    const int top = open != nullptr ? open->geometry().bottom() + 4 : 38;
    const QRect zone(left, top, std::max(0, right - left), std::max(0, m_signatureBottom - top));
    painter.fillRect(zone, Qt::white);
    painter.setPen(ThemeColour(0));
    // With a one-pixel pen, drawRect reaches one pixel past the width and height it is given, so
    // the outline is drawn one smaller to stay on the filled zone.
    painter.drawRect(zone.adjusted(0, 0, -1, -1));
    painter.drawLine(left, m_headerBottom - 3, width() - 2, m_headerBottom - 3);
    painter.drawLine(left, m_attachments->y() - 4, width() - 2, m_attachments->y() - 4);
}

// Sees the events of the whole application and acts on a few: the context menu of the attachment
// list and focus changes of the four message controls. The menu event is consumed; the others go
// on to the base class.
bool QelReadView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_attachments && event->type() == QEvent::ContextMenu) {
        UpdateCommands();
        m_attachmentPopup->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (watched == m_to || watched == m_cc || watched == m_body || watched == m_attachments) {
            UpdateCommands();
        }
    }
    return VantrelFormView::eventFilter(watched, event);
}

// Returns the names as listed, in sorted order. They serve as entry names for reply, save and
// export, so the text of a row must stay exactly the name in the record.
std::vector<std::string> QelReadView::ListedAttachments() const {
    std::vector<std::string> names;
    for (int i = 0; i < m_attachments->count(); ++i) {
        names.push_back(m_attachments->item(i)->text().toStdString());
    }
    return names;
}

// An empty string means that nothing is selected; the callers stop on it.
std::string QelReadView::SelectedEntry() const {
    const QList<QListWidgetItem*> items = m_attachments->selectedItems();
    return items.isEmpty() ? std::string() : items.front()->text().toStdString();
}

void QelReadView::OnFileOpen() {
    if (ShellDocument* document = GetShellDocument()) {
        document->OpenMessageCommand(this);
    }
}

void QelReadView::HandToCompose(std::unique_ptr<CMessageRecord> record) {
    // The hint carries a bare pointer, so the view keeps the record alive in m_composeRecord. The
    // next record handed over frees this one. The views are told before the switch, so the compose
    // view can have its content when it appears.
    m_composeRecord = std::move(record);
    if (ViewHub* hub = GetViewHub()) {
        hub->UpdateAllViews(kHintComposeRecord, m_composeRecord.get());
    }
    SwitchMainView(kViewCompose);
}

void QelReadView::ShowExtractionFailure() {
    ShowBox(this, Text(kStrOpeningAttachmentCaption, "Opening Attachment"),
            Text(kStrExtractFailed, "Unable to extract attachment"), kMessageButtonOk,
            kMessageIcon);
}

// Common path of Reply, Reply All and Forward. The list's names go along for the attachments, and
// an attachment that cannot be extracted is reported through the callback. When no reply comes
// back, the read view simply stays.
void QelReadView::ReplyOrForward(int kind) {
    if (!m_record)
        return;
    RunBusy([this, kind] {
        int attach = 0;
        // Zero means that the flag was read; a setting that cannot be read counts as off.
        const bool emailId = ReadConfigFlag(20, attach) == 0 && attach != 0;
        auto reply = CreateReply(*m_record, static_cast<ReplyKind>(kind), ListedAttachments(),
                                 emailId, [this] { ShowExtractionFailure(); });
        if (reply) {
            HandToCompose(std::move(reply));
        }
    });
}

void QelReadView::OnReply() {
    ReplyOrForward(static_cast<int>(ReplyKind::Reply));
}
void QelReadView::OnReplyAll() {
    ReplyOrForward(static_cast<int>(ReplyKind::ReplyAll));
}
void QelReadView::OnForward() {
    ReplyOrForward(static_cast<int>(ReplyKind::Forward));
}

// Returns the view to its state without a message. The controls are emptied even if no record is
// held; the ticker is stopped before the record goes, so no question about its sender can follow.
void QelReadView::OnClear() {
    if (m_record) {
        StopTicker();
        DropRecord();
    }
    m_attachments->clear();
    m_to->clear();
    m_cc->clear();
    m_from->clear();
    m_body->SetText(QString());
    m_statusText = Q(Text(kStrReadNoFileOpen, "<B>No File Open</B>"));
    m_iconClass = kIconNone;
    m_savedClass = 0;
    m_savedType = 0;
    UpdateControls();
    LayoutHeader();
}

// Offers the sender to the address book, from the command or from the auto-add tick. The contact
// is stored active only if the status of the signature counts as valid.
void QelReadView::OnAddToAddressBook() {
    if (!m_record)
        return;
    RunBusy([this] {
        CAddToAddressBookDlg dialog(this, 1, true);
        dialog.m_alwaysPrompt = AutoAddAddresses();
        dialog.SetAddress(Q(m_record->m_from));
        const int type = m_record->m_signatureStatusType;
        dialog.m_storeActive = IsValidStatus(type);
        dialog.exec();
        // Saved whichever way the dialog was closed: a changed check box counts even after Cancel.
        SetAutoAddAddresses(dialog.m_alwaysPrompt);
        m_publicSubject->update();
    });
}

void QelReadView::OnAutoAddTick() {
    if (m_ticker == nullptr || !m_ticker->IsPending()) {
        return;
    }
    // Cleared before the dialog opens. The dialog runs its own event loop, in which further ticks
    // may arrive; they now stop at the test above instead of opening a second dialog.
    m_ticker->SetPending(false);
    CAddressBookStore* store = GetAddressBookStore();
    // Asks only if the setting is on and the store does not know the address; -1 means not found.
    // The ticker is stopped in either case, so there is one question per message.
    if (m_record && AutoAddAddresses() && store != nullptr &&
        store->FindByEmail(m_record->m_from) == -1) {
        OnAddToAddressBook();
    }
    StopTicker();
}

// Extracts the selected attachment to the temporary folder and opens it from there. If it is not
// opened, the user is offered to save it instead.
void QelReadView::OnOpenSelected() {
    const std::string entry = SelectedEntry();
    if (!m_record || entry.empty())
        return;
    RunBusy([this, entry] {
        CPackageService package;
        std::string folder;
        std::string written;
        // The steps run from left to right and stop at the first failure: the package must be open
        // and the folder known before ExtractFile can write. Each failure shows the same message.
        if (package.OpenPackage(m_record->m_packagePath) != S_OK || GetTempFolder(folder) != S_OK ||
            package.ExtractFile(entry, folder, &written) != S_OK) {
            ShowExtractionFailure();
            return;
        }
        (void)RegisterTempFile(written);
        // Only a document opens, by the desktop's handler for its type:
        // nothing received is ever run.
        const OpenStatus status = OpenChosenDocument(Q(written));
        if (status == OpenStatus::Opened) {
            return;
        }
        // Not a document the program opens, or one the desktop could not
        // open: each says which.
        const uint32_t why =
            status == OpenStatus::Failed ? kStrAttachmentOpenFailed : kStrCannotOpenAttachment;
        const std::string text =
            FormatText(Text(why, "Vantrel is unable to open the attachment:\n<B>%s</B>.\n"),
                       {EscapeMarkup(entry)});
        if (ShowBox(this, Text(kStrOpeningAttachmentCaption, "Opening Attachment"), text,
                    kMessageButtonYes | kMessageButtonNo) == kMessageButtonYes) {
            // Reads the selection again and asks for a target itself, extracting the entry anew
            // from the package.
            OnSaveSelected();
        }
    });
}

// Shared by the three save commands. The path is escaped, because the box reads its text as
// markup.
void QelReadView::ShowSaveError(const std::string& path) {
    ShowBox(this, Text(kStrReadErrorCaption, "Vantrel Error"),
            FormatText(Text(kStrAttachmentSaveError, "Unable to save attachment to: \n<B>%s</B>"),
                       {EscapeMarkup(path)}),
            kMessageButtonOk);
}

void QelReadView::OnSaveSelected() {
    const std::string entry = SelectedEntry();
    if (!m_record || entry.empty())
        return;
    RunBusy([this, entry] {
        // The reduced name is just the proposal in the dialog; the entry is still looked up in the
        // package by its full name.
        CReadSaveSelected dialog(this, Q(ReducePackageEntryName(entry)));
        if (dialog.DoModal() != 1)
            return;
        const std::string chosen = dialog.GetPathName().toStdString();
        if (SaveSelectedAttachment(m_record->m_packagePath, entry, chosen) != S_OK) {
            ShowSaveError(chosen);
        }
    });
}

void QelReadView::OnSaveAll() {
    if (!m_record || m_attachments->count() == 0)
        return;
    RunBusy([this] {
        CReadSaveAll dialog(this, 0, 269);
        if (dialog.RunModal() != 1)
            return;
        const std::string folder = dialog.Folder().toStdString();
        SaveAllPrompts prompts;
        // SaveAllAttachments calls back here for a name that already exists. Dismissing the box
        // counts as No, so the existing file is kept.
        prompts.askReplace = [this](const std::string& target) {
            const std::string text =
                FormatText(Text(kReplaceQuestionString,
                                "<B>%s</B> already exists.\nDo you want to replace it?"),
                           {EscapeMarkup(target)});
            return ShowBox(this,
                           Text(kStrApplicationTitle, "Vantrel - Secure Document Delivery System"),
                           text, kMessageButtonYes | kMessageButtonNo, 0,
                           NoticeKind::Question) == kNoticeYes;
        };
        prompts.failed = [this](const std::string& target) { ShowSaveError(target); };
        (void)SaveAllAttachments(m_record->m_packagePath, ListedAttachments(), folder, prompts);
    });
}

void QelReadView::OnSaveAsText() {
    if (!m_record)
        return;
    RunBusy([this] {
        const std::string name = SuggestExportName(m_record->m_publicSubject);
        CQelFileDialog dialog(this, false, "", name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                              "*.txt|*.txt|All Files (*.*)|*|");
        if (dialog.DoModal() != 1)
            return;
        const std::string path = dialog.GetPathName().toStdString();
        // The export takes the status shown now, so a check of the signature made before saving is
        // reflected in the text.
        const std::string text = BuildExportText(*m_record, m_iconClass, ListedAttachments());
        if (WriteExportFile(path, text) != S_OK) {
            ShowSaveError(path);
        }
    });
}

// Copies from the control that has the focus: the body does it itself, To and Cc give their
// selected text, and the list gives the selected name. With nothing selected the clipboard keeps
// its content.
void QelReadView::OnCopy() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_body) {
        m_body->copy();
        return;
    }
    QString text;
    if (focus == m_to || focus == m_cc) {
        text = static_cast<QTextEdit*>(focus)->textCursor().selectedText();
    } else if (focus == m_attachments) {
        text = QString::fromStdString(SelectedEntry());
    }
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

void QelReadView::OnSelectAll() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_to || focus == m_cc || focus == m_body) {
        static_cast<QTextEdit*>(focus)->selectAll();
    }
}

// Checks the sender's signature again and shows the outcome. An error text appears only when no
// answer came.
void QelReadView::OnVerifySignature() {
    if (!m_record)
        return;
    RunBusy([this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string error;
        const bool answered = VerifySenderSignature(*m_record, &error);
        // Restored before the error box, which would otherwise show the wait cursor over its
        // button.
        QApplication::restoreOverrideCursor();
        if (!answered && !error.empty()) {
            ShowBox(this, Text(kStrKeyServerCaption, "Server Connection Error"),
                    EscapeMarkup(error), kMessageButtonOk);
        }
        // Runs after a failure too. As a refresh it keeps the first status, so a changed one can
        // open the signature block.
        ShowRecord(true);
    });
}

void QelReadView::OnPrint() {
    if (!m_record)
        return;
    RunBusy([this] {
        // Receipts have a printed form of their own, chosen by the kind the message arrived as.
        if (IsReceiptKind(m_record->m_arrivedKind)) {
            PrintReceipt(*m_record, this);
        } else {
            PrintMessage(*m_record, this, PrintedMessage::Received);
        }
    });
}

void QelReadView::OnGetLatestVersion() {
    RunBusy([this] {
        CQelUpdate update(this);
        // The site is fetched before it is opened, on the same object, which carries the result
        // from one step to the other.
        update.FetchDownloadSite();
        update.OpenSite();
    });
}

void QelReadView::OnViewMessageId() {
    if (!m_record)
        return;
    RunBusy([this] {
        const std::string id = MessageIdText(*m_record);
        const std::string text =
            id.empty() ? Text(kStrMessageIdMissing, "Could not retrieve the message ID")
                       : FormatText(Text(kStrMessageIdText, "Message ID : %s"), {id});
        ShowBox(nullptr, Text(kStrMessageIdCaption, "Message ID"), text, kMessageButtonOk);
    });
}

}  // namespace vantrel
