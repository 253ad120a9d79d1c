#include "compose/view/QelComposeView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

#include "addressbook/dialogs/LookupAddressDlg.h"
#include "app/document/QelEmailDoc.h"
#include "app/message/MessageRecord.h"
#include "app/model/AddressBookStore.h"
#include "app/read/AddToAddressBookDlg.h"
#include "app/read/print/Printing.h"
#include "app/read/update/QelUpdate.h"
#include "app/seams/Notifier.h"
#include "app/seams/ShellDocument.h"
#include "app/shell/QelMainView.h"
#include "compose/rules/AttachRules.h"
#include "compose/rules/ComposeRules.h"
#include "compose/send/QelMSFSend.h"
#include "compose/view/ComposeAttachList.h"
#include "compose/view/ComposeBody.h"
#include "compose/view/EmailIdDlg.h"
#include "compose/view/EmailIdPicture.h"
#include "compose/view/RecipientEdit.h"
#include "foundation/BitmapIds.h"
#include "foundation/MessageButtons.h"
#include "foundation/StringIds.h"
#include "foundation/files/TempFiles.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/filedialog/QelFontDialog.h"
#include "foundation/ui/layout/ControlId.h"
#include "foundation/ui/layout/DialogLayout.h"
#include "foundation/ui/markup/rules/Markup.h"
#include "foundation/ui/modal/ModalAnswers.h"
#include "foundation/ui/richedit/BodyPicture.h"
#include "foundation/ui/richedit/OverwriteEdit.h"
#include "foundation/ui/richedit/RtfTextDocument.h"
#include "foundation/ui/theme/Theme.h"
#include "platform/AsciiText.h"
#include "platform/qt/WindowMessages.h"
#include "platform/strings/StringTable.h"
#include "security/codec/SignatureStatus.h"
#include "security/keystore/AddressFiles.h"
#include "security/keystore/KeyStore.h"
#include "security/ui/ProxyAccessDlg.h"
#include "security/ui/ProxyDialogParts.h"

namespace vantrel {
namespace {

constexpr ControlTableEntry kControls[] = {
    {kComposeSend, 0, 2020, 2021, 2022, 2023, 1, 0},
    {kComposeAttach, 0, 2024, 2025, 2026, 2027, 1, 0},
    {kComposeDraft, 0, 2028, 2029, 2030, 2031, 1, 0},
    {kComposeClear, 0, 2032, 2033, 2034, 2035, 1, 0},
    {kComposePrint, 0, 2036, 2037, 2038, 2039, 1, 0},
    {kComposeLookup, 0, 2040, 2041, 2042, 2043, 0, 0},
    {kComposePictureToggle, 0, 0, 0, 0, 0, 0, 0},
    {kComposeEmailId, 0, 2044, 2045, 2046, 2047, 0, 0},
    {kComposeAttachFile, 0, 2048, 2049, 2050, 2051, 0, 0},
    {kComposeAttachList, 0, 2052, 2053, 2054, 2055, 0, 0},
    {kComposeRemove, 0, 2056, 2057, 2058, 2059, 0, 0},
    {kComposeTo, 0, 0, 0, 0, 0, 0, 0},
    {kComposeCc, 0, 0, 0, 0, 0, 0, 0},
    {kComposeFrom, 0, 0, 0, 0, 0, 0, 0},
    {kComposeSubject, 0, 0, 0, 0, 0, 0, 0},
    {kComposeBody, 0, 0, 0, 0, 0, 0, 0},
    {kComposeAttachments, 0, 0, 0, 0, 0, 0, 0},
    {kComposeSpellCheck, 0, 2074, 2075, 2076, 2077, 1, 0},
    {kComposeCcButton, 0, 2078, 2079, 2080, 2081, 0, 0},
    {kComposeToButton, 0, 2082, 2083, 2084, 2085, 0, 0},
};

// The e-mail ID picture toggle: checked while the picture is in the body,
// drawn by its theme faces (each state plain and focused); a plain checkable
// button when the theme lacks them.
class CPictureToggle : public QPushButton {
public:
    explicit CPictureToggle(QWidget* parent) : QPushButton(QStringLiteral("ID"), parent) {
        setCheckable(true);
        const uint32_t ids[] = {kBitmapPictureToggleOff, kBitmapPictureToggleOffFocused,
                                kBitmapPictureToggleOn, kBitmapPictureToggleOnFocused};
        for (int i = 0; i < 4; ++i)
            m_faces[i] = LoadThemeBitmap(ids[i]);
        const QSize size =
            m_faces[0].isNull() ? QSize(32, 22) : m_faces[0].deviceIndependentSize().toSize();
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QPixmap& face = m_faces[(isChecked() ? 2 : 0) + (hasFocus() ? 1 : 0)];
        if (face.isNull()) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.drawPixmap(rect(), face);
    }

private:
    QPixmap m_faces[4];
};

struct ToolTip {
    int id;
    const char* text;
};
constexpr ToolTip kToolTips[] = {
    {kComposeSend, "Sends the currently displayed Vantrel message to the recipients you specified"},
    {kComposeAttach,
     "Displays a window where you can select a file to send with the Vantrel message"},
    {kComposeDraft, "Saves the current Vantrel message as a draft until you can send it"},
    {kComposeClear, "Clears the Compose Vantrel window so you can write a new message"},
    {kComposePrint, "Prints the currently displayed Vantrel message"},
    {kComposeLookup,
     "Displays a list of nicknames and email groups you can add to the recipient list"},
    {kComposePictureToggle, "Adds the text of your email ID to the end of the Vantrel message"},
    {kComposeEmailId, "Enables you to change the text added to the end of each Vantrel message"},
    {kComposeAttachFile,
     "Displays a window where you can select a file to send with the Vantrel message"},
    {kComposeAttachList,
     "Displays a window where you can select a file list to send with the message"},
    {kComposeRemove,
     "Removes files from the attachment list so they won't be sent with the message"},
    {kComposeTo, "Specifies the nicknames, email addresses, or groups to send the message to"},
    {kComposeCc, "Specifies the nicknames, email addresses, or groups to send the message to"},
    {kComposeFrom, "Specifies the email address that the message is from"},
    {kComposeSubject,
     "Specifies the message subject, which is not encrypted as part of the message"},
    {kComposeBody, "Specifies the text that comprises the Vantrel message"},
    {kComposeAttachments, "Lists the files to include with this Vantrel message when you send it"},
    {kComposeSpellCheck, "Checks the spelling of the message"},
    {kComposeCcButton,
     "Displays a list of nicknames and email groups you can add to the recipient list"},
    {kComposeToButton,
     "Displays a list of nicknames and email groups you can add to the recipient list"},
};

constexpr int kMarginRight = 7;
constexpr int kListHeight = 80;
// What the growing recipient fields leave the body at the least.
constexpr int kMinBodyHeight = 80;
constexpr int kSubjectLimit = 80;
// The message the view posts itself to put the e-mail ID picture back at
// start-up.
constexpr uint32_t kMessagePicture = 0x3F3;
constexpr int kProxySettingsCommand = 6256;
constexpr int kLatestVersionCommand = 32831;

QelComposeView::SendWizard& SendWizardSlot() {
    static QelComposeView::SendWizard wizard;
    return wizard;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string S(const QString& s) {
    return s.toStdString();
}

}  // namespace

void QelComposeView::Register() {
    RegisterMailView(kViewCompose, [](QWidget* parent) { return new QelComposeView(parent); });
}

void QelComposeView::SetSendWizard(SendWizard wizard) {
    SendWizardSlot() = std::move(wizard);
}

QelComposeView::QelComposeView(QWidget* parent)
    : VantrelFormView(parent, kViewCompose, -1), WindowMessageHandler(this) {
    SetControlTable(kControls);
    m_contextHelpFile = HelpFileOfSetting(kConfigHelpCompose);
    m_indexHelpFile = HelpFileOfSetting(kConfigHelpIndex);
    std::string keyPath;
    if (ReadConfigString(kConfigKeyfilePath, keyPath) != 0) {
        (void)WriteConfigString(kConfigKeyfilePath, QDir::currentPath().toStdString());
    }
    BuildControls();
    BuildMenus();
    QelFormView::OnInitialUpdate();
    CreateBitmapButtons();
    LayoutToolbarButtons();
    FillFromBox();
    std::string from;
    if (ReadConfigString(kConfigComposeFromAddress, from) == 0 && !from.empty()) {
        const int index = m_from->findText(Q(from), Qt::MatchFixedString);
        if (index >= 0)
            m_from->setCurrentIndex(index);
    }
    int spelling = 0;
    m_body->EnableCheckAsYouType(ReadConfigFlag(kConfigSpellCheckActive, spelling) == 0 &&
                                 spelling != 0);
    ResetFields();
    UpdateButtons();
    Layout();
    m_laidOut = true;
    m_to->setFocus();
    int attach = 0;
    if (ReadConfigFlag(kConfigAttachEmailId, attach) == 0 && attach != 0) {
        // The picture goes in once the view is running.
        PostWindowMessage(this, kMessagePicture, 0, 0);
    }
}

QelComposeView::~QelComposeView() {
    qApp->removeEventFilter(this);
}

void QelComposeView::BuildControls() {
    const struct {
        int id;
        const char* text;
        void (QelComposeView::*handler)();
    } buttons[] = {
        {kComposeSend, "&Send", &QelComposeView::OnSend},
        {kComposeAttach, "A&ttach", &QelComposeView::OnAttachFiles},
        {kComposeDraft, "&Draft", &QelComposeView::OnSaveAsDraft},
        {kComposeClear, "&Clear", &QelComposeView::OnClearForm},
        {kComposePrint, "&Print", &QelComposeView::OnPrint},
        {kComposeSpellCheck, "Spell Chec&k", &QelComposeView::OnCheckSpelling},
        {kComposeLookup, "L&ookup", &QelComposeView::OnLookup},
        {kComposeEmailId, "Email&ID", &QelComposeView::OnEmailId},
        {kComposeAttachFile, "Attach File", &QelComposeView::OnAttachFiles},
        {kComposeAttachList, "Attach &List", &QelComposeView::OnAttachFileList},
        {kComposeRemove, "Remove", &QelComposeView::OnRemoveAttachments},
        {kComposeToButton, "T&o:", nullptr},
        {kComposeCcButton, "cc:", nullptr},
    };
    for (const auto& b : buttons) {
        auto* button = new QelBitmapButton(this);
        SetControlId(button, b.id);
        button->setText(QString::fromLatin1(b.text));
        if (b.handler != nullptr)
            connect(button, &QPushButton::clicked, this, b.handler);
    }
    connect(static_cast<QPushButton*>(FindControl(this, kComposeToButton)), &QPushButton::clicked,
            this, [this] { RunLookup(true); });
    connect(static_cast<QPushButton*>(FindControl(this, kComposeCcButton)), &QPushButton::clicked,
            this, [this] { RunLookup(false); });
    auto* toggle = new CPictureToggle(this);
    SetControlId(toggle, kComposePictureToggle);
    connect(toggle, &QPushButton::clicked, this, [this] { ToggleEmailIdPictureAsRecorded(); });
    const struct {
        int id;
        const char* text;
    } labels[] = {{1041, "from:"},
                  {1044, "subject:"},
                  {1047, "message:"},
                  {1055, "attached"},
                  {1056, "files:"}};
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromLatin1(l.text), this);
        SetControlId(label, l.id);
        label->setFont(ThemeFont(0));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_to = new CRecipientEdit(this);
    SetControlId(m_to, kComposeTo);
    m_cc = new CRecipientEdit(this);
    SetControlId(m_cc, kComposeCc);
    m_from = new QComboBox(this);
    SetControlId(m_from, kComposeFrom);
    m_from->setEditable(false);
    m_subject = new QLineEdit(this);
    SetControlId(m_subject, kComposeSubject);
    m_subject->setMaxLength(kSubjectLimit);
    m_body = new CComposeBody(this);
    SetControlId(m_body, kComposeBody);
    m_body->SetLimit(kComposeBodyLimit);
    m_body->SetCommandHandler([this](int id) {
        switch (id) {
            case kBodyUndo:
                OnUndo();
                break;
            case kBodyCut:
                OnCut();
                break;
            case kBodyCopy:
                OnCopy();
                break;
            case kBodyPaste:
                OnPaste();
                break;
            case kBodyDelete:
                OnDelete();
                break;
            case kBodySelectAll:
                OnSelectAll();
                break;
            default:
                break;
        }
    });
    m_picture = std::make_unique<CEmailIdPicture>(m_body);
    m_attachments = new CComposeAttachList(this);
    SetControlId(m_attachments, kComposeAttachments);
    m_attachments->installEventFilter(this);
    m_body->viewport()->installEventFilter(this);
    for (const ToolTip& t : kToolTips) {
        if (QWidget* w = FindControl(this, t.id))
            w->setToolTip(QString::fromLatin1(t.text));
    }
    connect(m_to, &QTextEdit::textChanged, this, [this] { OnRecipientsChanged(); });
    connect(m_cc, &QTextEdit::textChanged, this, [this] { OnRecipientsChanged(); });
    connect(m_subject, &QLineEdit::textChanged, this, [this] { OnSubjectChanged(); });
    connect(m_from, &QComboBox::currentIndexChanged, this, [this] { OnFromChanged(); });
    connect(m_body, &QTextEdit::textChanged, this, [this] { OnBodyChanged(); });
    connect(m_attachments, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_attachments, &CComposeAttachList::AttachmentsChanged, this, [this] {
        if (m_ignoreChanges)
            return;
        MarkModified();
        UpdateButtons();
    });
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_to, m_cc, m_subject, m_from, m_attachments, toggle}) {
        w->installEventFilter(this);
    }
    m_body->installEventFilter(this);
}

void QelComposeView::BuildMenus() {
    auto* file = new QMenu(tr("&File"), this);
    AddViewCommand(file, tr("&Open...\tCtrl+O"), ID_FILE_OPEN, QKeySequence(tr("Ctrl+O")),
                   &QelComposeView::OnFileOpen);
    AddViewCommand(file, tr("&Clear Form"), ID_COMPOSE_CLEAR, {}, &QelComposeView::OnClearForm);
    AddViewCommand(file, tr("&Save as Draft...\tCtrl+S"), ID_COMPOSE_SAVE_DRAFT,
                   QKeySequence(tr("Ctrl+S")), &QelComposeView::OnSaveAsDraft);
    QAction* send =
        AddViewCommand(file, tr("S&end\tCtrl+Enter"), ID_COMPOSE_SEND,
                       QKeySequence(Qt::CTRL | Qt::Key_Return), &QelComposeView::OnSend);
    send->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    file->addSeparator();
    AddViewCommand(file, tr("&Print...\tCtrl+P"), ID_COMPOSE_PRINT, QKeySequence(tr("Ctrl+P")),
                   &QelComposeView::OnPrint);
    file->addSeparator();
    QAction* exit = file->addAction(tr("E&xit"));
    exit->setData(ID_COMPOSE_EXIT);
    connect(exit, &QAction::triggered, this, [this] {
        if (QWidget* top = window(); top != nullptr && top != this)
            top->close();
    });
    AddMenu(file);

    auto* edit = new QMenu(tr("&Edit"), this);
    // Ctrl+Z stays with the focused edit; Alt+Backspace always takes back
    // the body's last change.
    AddViewCommand(edit, tr("&Undo\tCtrl+Z"), ID_COMPOSE_UNDO,
                   QKeySequence(Qt::ALT | Qt::Key_Backspace), &QelComposeView::OnUndo);
    edit->addSeparator();
    // The editing keys stay with the focused edit; the menu runs the same
    // commands by the view's rules.
    AddViewCommand(edit, tr("Cu&t\tCtrl+X"), ID_COMPOSE_CUT, {}, &QelComposeView::OnCut);
    AddViewCommand(edit, tr("&Copy\tCtrl+C"), ID_COMPOSE_COPY, {}, &QelComposeView::OnCopy);
    AddViewCommand(edit, tr("&Paste\tCtrl+V"), ID_COMPOSE_PASTE, {}, &QelComposeView::OnPaste);
    AddViewCommand(edit, tr("Delete\tDEL"), ID_COMPOSE_DELETE, {}, &QelComposeView::OnDelete);
    edit->addSeparator();
    AddViewCommand(edit, tr("Select &All\tCtrl+A"), ID_COMPOSE_SELECT_ALL, {},
                   &QelComposeView::OnSelectAll);
    edit->addSeparator();
    AddViewCommand(edit, tr("&Font..."), ID_COMPOSE_FONT, {}, &QelComposeView::OnFont);
    AddMenu(edit);

    auto* message = new QMenu(tr("&Message"), this);
    AddViewCommand(message, tr("Look Up &Address Book..."), ID_COMPOSE_LOOKUP,
                   QKeySequence(Qt::ALT | Qt::Key_O), &QelComposeView::OnLookup);
    AddViewCommand(message, tr("&Edit Email ID..."), ID_COMPOSE_EMAIL_ID,
                   QKeySequence(Qt::ALT | Qt::Key_I), &QelComposeView::OnEmailId);
    message->addSeparator();
    AddViewCommand(message, tr("Attach &Files..."), ID_COMPOSE_ATTACH_FILES,
                   QKeySequence(Qt::ALT | Qt::Key_T), &QelComposeView::OnAttachFiles);
    AddViewCommand(message, tr("Attach File &List..."), ID_COMPOSE_ATTACH_LIST,
                   QKeySequence(Qt::ALT | Qt::Key_L), &QelComposeView::OnAttachFileList);
    AddViewCommand(message, tr("&Remove Attached File(s)"), ID_COMPOSE_REMOVE, {},
                   &QelComposeView::OnRemoveAttachments);
    AddViewCommand(message, tr("&Open Attachment"), ID_COMPOSE_OPEN_ATTACHMENT, {},
                   &QelComposeView::OnOpenAttachment);
    AddMenu(message);

    auto* tools = new QMenu(tr("&Tools"), this);
    AddViewCommand(tools, tr("C&heck Spelling..."), ID_COMPOSE_CHECK_SPELLING,
                   QKeySequence(Qt::ALT | Qt::Key_K), &QelComposeView::OnCheckSpelling);
    QAction* checker = AddViewCommand(tools, tr("Spell Chec&ker"), ID_COMPOSE_SPELL_CHECKER, {},
                                      &QelComposeView::OnToggleSpellChecker);
    checker->setCheckable(true);
    QAction* options = tools->addAction(tr("Spellin&g Preferences..."));
    options->setData(ID_COMPOSE_SPELL_OPTIONS);
    connect(options, &QAction::triggered, this, [this] { m_body->ShowOptionsDialog(window()); });
    QAction* dictionaries = tools->addAction(tr("Dictio&naries..."));
    dictionaries->setData(ID_COMPOSE_DICTIONARIES);
    connect(dictionaries, &QAction::triggered, this,
            [this] { m_body->ShowDictionariesDialog(window()); });
    tools->addSeparator();
    AddSharedCommands(tools, true, false);
    m_handoffMenu = tools->addMenu(tr("&SafeHandoff"));
    const struct {
        int id;
        const char* text;
        int mode;
    } handoff[] = {{ID_COMPOSE_HANDOFF_NEVER, "&Never Use SafeHandoff", 1},
                   {ID_COMPOSE_HANDOFF_PROMPT, "&Prompt for Use of SafeHandoff", 2},
                   {ID_COMPOSE_HANDOFF_ALWAYS, "&Always Use SafeHandoff", 3}};
    for (const auto& h : handoff) {
        QAction* action = m_handoffMenu->addAction(tr(h.text));
        action->setData(h.id);
        action->setCheckable(true);
        const int mode = h.mode;
        connect(action, &QAction::triggered, this, [this, mode] {
            (void)WriteSafeHandoffMenuMode(mode);
            UpdateHandoffMarks();
        });
    }
    QAction* proxy = tools->addAction(tr("&Proxy Settings..."));
    proxy->setData(kProxySettingsCommand);
    connect(proxy, &QAction::triggered, this, [this] {
        CProxyAccessDlg dialog(window());
        dialog.exec();
    });
    AddMenu(tools);

    auto* help = new QMenu(tr("&Help"), this);
    QAction* latest = help->addAction(tr("Get Latest &Version"));
    latest->setData(kLatestVersionCommand);
    connect(latest, &QAction::triggered, this, [this] {
        RunBusy([this] {
            CQelUpdate update(this);
            update.FetchDownloadSite();
            update.OpenSite();
        });
    });
    AddHelpCommands(help);
    AddMenu(help);
    for (QMenu* menu : Menus()) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            UpdateCommands();
            UpdateHandoffMarks();
        });
    }

    // Keys of the view without a menu entry.
    const struct {
        int command;
        QKeySequence keys;
        std::function<void()> run;
    } keys[] = {
        {ID_COMPOSE_OVERWRITE, QKeySequence(Qt::Key_Insert), [this] { OnToggleOverwrite(); }},
        {ID_COMPOSE_NEXT_PANE, QKeySequence(Qt::Key_F6), [this] { MovePane(1); }},
        {ID_COMPOSE_PREV_PANE, QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { MovePane(-1); }},
        {kComposePictureToggle, QKeySequence(Qt::ALT | Qt::Key_M),
         [this] { ToggleEmailIdPictureAsRecorded(); }},
    };
    for (const auto& k : keys) {
        auto* action = new QAction(this);
        action->setData(k.command);
        action->setShortcut(k.keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, k.run);
        addAction(action);
        AddAccelerator(action);
    }

    AddViewSwitches(kViewCompose);

    m_attachmentMenu = new QMenu(tr("Attachments"), this);
    AddViewCommand(m_attachmentMenu, tr("Attach &Files..."), ID_COMPOSE_ATTACH_FILES, {},
                   &QelComposeView::OnAttachFiles);
    AddViewCommand(m_attachmentMenu, tr("Attach File &List..."), ID_COMPOSE_ATTACH_LIST, {},
                   &QelComposeView::OnAttachFileList);
    AddViewCommand(m_attachmentMenu, tr("&Remove Attached File(s)"), ID_COMPOSE_REMOVE, {},
                   &QelComposeView::OnRemoveAttachments);
    AddViewCommand(m_attachmentMenu, tr("&Open Attachment"), ID_COMPOSE_OPEN_ATTACHMENT, {},
                   &QelComposeView::OnOpenAttachment);
}

QAction* QelComposeView::Action(int commandId) const {
    if (QAction* action = FindCommand(commandId))
        return action;
    // The attachment list's menu and the SafeHandoff submenu are no menus
    // of the frame's bar.
    for (QMenu* menu : {m_attachmentMenu, m_handoffMenu}) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->data().toInt() == commandId)
                return action;
        }
    }
    return nullptr;
}

QTextEdit* QelComposeView::GetBodyControl() const {
    return m_body;
}

bool QelComposeView::event(QEvent* event) {
    if (DispatchWindowEvent(event))
        return true;
    return VantrelFormView::event(event);
}

LResult QelComposeView::OnWindowMessage(uint32_t message, WParam, LParam lParam) {
    if (message == WM_BODY_NOTIFY) {
        const std::optional<BodyNotification> note = TakeBodyNotification(lParam);
        if (note && note->code == kBodyAddressCode && !note->address.isEmpty()) {
            AddAddressFromBody(note->address);
        }
        return 0;
    }
    if (message == WM_BODY_NOTIFY2) {
        // The user deleted the picture, or an undo brought it back.
        if (m_picture->FollowBody())
            UpdatePictureToggle();
        return 0;
    }
    if (message == kMessagePicture) {
        ToggleEmailIdPictureAsRecorded();
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- fields

void QelComposeView::FillFromBox() {
    const QString current = m_from->currentText();
    std::vector<std::string> addresses;
    std::vector<uint32_t> statuses;
    (void)ListKeyFiles(addresses, &statuses, nullptr, nullptr);
    QStringList usable;
    for (size_t i = 0; i < addresses.size(); ++i) {
        // A file without a status record is listed; one whose status does
        // not allow sending is not.
        if (statuses.size() == addresses.size() &&
            !CSignatureStatus(static_cast<int>(statuses[i])).IsUsableIdentity()) {
            continue;
        }
        usable.push_back(Q(addresses[i]));
    }
    usable.sort(Qt::CaseInsensitive);
    const bool wasIgnoring = m_ignoreChanges;
    m_ignoreChanges = true;
    m_from->clear();
    m_from->addItems(usable);
    const int keep = current.isEmpty() ? -1 : m_from->findText(current, Qt::MatchFixedString);
    m_from->setCurrentIndex(keep >= 0 ? keep : (usable.isEmpty() ? -1 : 0));
    m_ignoreChanges = wasIgnoring;
}

void QelComposeView::ResetFields() {
    m_privateSubject.clear();
    m_storedSubject.clear();
    m_ignoreChanges = true;
    m_to->clear();
    m_cc->clear();
    m_subject->clear();
    m_subject->setMaxLength(kSubjectLimit);
    m_body->SetText(QString());
    // Nothing of the message that was in the form can be undone into the
    // next one.
    m_body->ForgetUndo();
    m_picture->SetMode(kEmailIdPictureNone);
    m_attachments->RemoveAll();
    m_ignoreChanges = false;
    UpdatePictureToggle();
}

void QelComposeView::MarkModified() {
    if (QelEmailDoc* doc = GetEmailDocument())
        doc->SetModifiedFlag(true);
}

void QelComposeView::OnRecipientsChanged() {
    // A list that wraps onto another line, or gives one back, moves the
    // rows below it: the form is laid out again, whoever changed the text.
    if (m_laidOut && RecipientHeightsChanged())
        Layout();
    if (m_ignoreChanges)
        return;
    MarkModified();
    UpdateButtons();
}

void QelComposeView::OnBodyChanged() {
    if (m_ignoreChanges)
        return;
    MarkModified();
    UpdateButtons();
}

void QelComposeView::OnSubjectChanged() {
    if (m_ignoreChanges)
        return;
    if (m_subject->text() != m_storedSubject)
        MarkModified();
}

void QelComposeView::OnFromChanged() {
    if (m_ignoreChanges)
        return;
    MarkModified();
    UpdateButtons();
    (void)WriteConfigString(kConfigComposeFromAddress, S(m_from->currentText()));
}

void QelComposeView::UpdateButtons() {
    const bool send = !m_to->text().trimmed().isEmpty();
    QWidget* sendButton = FindControl(this, kComposeSend);
    if (sendButton != nullptr && sendButton->isEnabled() != send) {
        sendButton->setEnabled(send);
        sendButton->update();
    }
    m_sendEnabled = send;
    // Draft, Clear, Print and the other buttons are made enabled and stay so.
    if (QWidget* remove = FindControl(this, kComposeRemove)) {
        remove->setEnabled(m_attachments->SelectedCount() > 0);
    }
    UpdateCommands();
}

QWidget* QelComposeView::FocusedControl() const {
    return QApplication::focusWidget();
}

bool QelComposeView::EditHasFocus() const {
    QWidget* focus = FocusedControl();
    return focus == m_to || focus == m_cc || focus == m_subject || focus == m_body;
}

void QelComposeView::UpdateCommands() {
    QWidget* focus = FocusedControl();
    const bool edit = EditHasFocus();
    const int selectedCount = m_attachments->SelectedCount();
    const bool selected = selectedCount > 0;
    const bool fromFocus = focus == m_from;
    bool holdsText = false;
    if (CRecipientEdit* recipients = RecipientEditOf(focus)) {
        holdsText = !recipients->text().isEmpty();
    } else if (focus == m_subject) {
        holdsText = !m_subject->text().isEmpty();
    } else if (focus == m_body) {
        holdsText = m_body->TextLength() > 0;
    }
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    const bool clipText = clip != nullptr && (clip->hasText() || !RtfFromMimeData(*clip).empty());
    const struct {
        int id;
        bool on;
    } states[] = {
        {ID_COMPOSE_SEND, m_sendEnabled},
        {ID_COMPOSE_CUT, (edit || selected) && !fromFocus},
        {ID_COMPOSE_DELETE, (edit || selected) && !fromFocus},
        {ID_COMPOSE_COPY, edit || fromFocus || selected},
        {ID_COMPOSE_PASTE, clipText && edit},
        {ID_COMPOSE_SELECT_ALL,
         holdsText || (focus == m_attachments && m_attachments->count() > 0)},
        {ID_COMPOSE_REMOVE, selected},
        {ID_COMPOSE_OPEN_ATTACHMENT, selectedCount == 1},
        {ID_COMPOSE_EMAIL_ID, m_from->count() > 0},
        {ID_COMPOSE_FONT, focus == m_body},
        {ID_COMPOSE_UNDO, m_body->CanUndo()},
    };
    for (const auto& s : states) {
        if (QAction* action = Action(s.id))
            action->setEnabled(s.on);
    }
    for (QMenu* menu : {m_attachmentMenu}) {
        for (QAction* action : menu->actions()) {
            const int id = action->data().toInt();
            if (id == ID_COMPOSE_REMOVE)
                action->setEnabled(selected && m_attachments->count() > 0);
            if (id == ID_COMPOSE_OPEN_ATTACHMENT)
                action->setEnabled(selectedCount == 1);
        }
    }
    if (QAction* checker = Action(ID_COMPOSE_SPELL_CHECKER)) {
        checker->setChecked(m_body->CheckAsYouType());
    }
}

void QelComposeView::UpdateHandoffMarks() {
    // The setting is read when a menu opens, not at every change of the form.
    int handoff = ReadSafeHandoffMenuMode();
    if (handoff < 1 || handoff > 3)
        handoff = 2;
    const int handoffIds[] = {ID_COMPOSE_HANDOFF_NEVER, ID_COMPOSE_HANDOFF_PROMPT,
                              ID_COMPOSE_HANDOFF_ALWAYS};
    for (int i = 0; i < 3; ++i) {
        if (QAction* action = Action(handoffIds[i]))
            action->setChecked(handoff == i + 1);
    }
}

std::vector<std::string> QelComposeView::ListedPaths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < m_attachments->count(); ++i) {
        paths.push_back(S(m_attachments->item(i)->text()));
    }
    return paths;
}

void QelComposeView::StoreFields(CMessageRecord& record) {
    // The subject becomes the mail's subject line: one line, whatever was
    // pasted.
    record.m_publicSubject = S(OneLine(m_subject->text()));
    m_storedSubject = m_subject->text();
    record.m_privateSubject = m_privateSubject;
    record.m_from = S(m_from->currentText());
    record.m_to = S(m_to->text());
    record.m_resolved = false;
    record.m_cc = S(m_cc->text());
    record.m_resolved = false;
    // The picture is kept as its position; its one character is not text.
    record.m_emailIdPicturePosition = GetEmailIdPosition();
    record.m_bodyText =
        S(m_picture->Mode() == kEmailIdPicturePresent ? BodyTextWithoutObjects(*m_body->document())
                                                      : m_body->toPlainText());
    record.m_bodyRichText = m_body->StreamOut(false);
    record.RemoveAllAttachments(false);
    for (const CAttachmentEntry* entry : m_attachments->Entries()) {
        record.AddAttachmentCopy(entry);
    }
}

int QelComposeView::GetEmailIdPosition() const {
    return m_picture->Position();
}

int QelComposeView::PictureMode() const {
    return m_picture->Mode();
}

void QelComposeView::UpdatePictureToggle() {
    if (auto* toggle = qobject_cast<QPushButton*>(FindControl(this, kComposePictureToggle))) {
        toggle->setChecked(m_picture->Mode() == kEmailIdPicturePresent);
        toggle->update();
    }
}

void QelComposeView::ToggleEmailIdPictureAsRecorded() {
    const QelEmailDoc* doc = GetEmailDocument();
    ToggleEmailIdPicture(doc != nullptr ? doc->CurrentRecord().m_emailIdPicturePosition : -1);
}

void QelComposeView::ToggleEmailIdPicture(int position) {
    QelEmailDoc* doc = GetEmailDocument();
    const bool modified = doc != nullptr && doc->IsModified();
    const bool wasIgnoring = m_ignoreChanges;
    m_ignoreChanges = true;
    m_picture->Toggle(position);
    // The toggle is not undone, and moved the text a record would point at.
    m_body->ForgetUndo();
    m_ignoreChanges = wasIgnoring;
    if (doc != nullptr && !modified) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        doc->SetModifiedFlag(false);
    }
    UpdatePictureToggle();
}

// ---------------------------------------------------------------- hints

void QelComposeView::OnUpdate(int hint, void* object) {
    switch (hint) {
        case kHintComposeLoad:
            if (object != nullptr)
                LoadRecord(static_cast<const CMessageRecord*>(object));
            break;
        case kHintComposeStore:
            if (QelEmailDoc* doc = GetEmailDocument())
                StoreFields(doc->CurrentRecord());
            break;
        case kHintComposeIdentities:
            FillFromBox();
            UpdateButtons();
            break;
        default:
            break;
    }
}

void QelComposeView::LoadRecord(const CMessageRecord* record) {
    QelEmailDoc* doc = GetEmailDocument();
    if (record == nullptr)
        return;
    if (doc != nullptr) {
        // The current message first goes into the record the document may
        // save when it asks.
        StoreFields(doc->CurrentRecord());
        if (!doc->ReplaceCurrentRecord(record))
            return;
    }
    m_ignoreChanges = true;
    if (!record->m_from.empty()) {
        const int index = m_from->findText(Q(record->m_from), Qt::MatchFixedString);
        if (index >= 0)
            m_from->setCurrentIndex(index);
    }
    m_privateSubject = record->m_privateSubject;
    m_storedSubject = Q(record->m_publicSubject);
    // The limit holds what is typed; a subject that comes in longer (a reply
    // puts "QRE: " before one) stays whole.
    const QString subject = Q(record->m_publicSubject);
    m_subject->setMaxLength(std::max(kSubjectLimit, static_cast<int>(subject.size())));
    m_subject->setText(subject);
    m_to->setText(Q(record->m_to));
    m_cc->setText(Q(record->m_cc));
    RefillAttachments(*record);
    const bool replyParts = !record->m_replyHeader.empty() || !record->m_quotedRichText.empty() ||
                            !record->m_quotedText.empty() || !record->m_replyTrailer.empty();
    if (replyParts) {
        BuildReplyBody(*record);
        if (doc != nullptr) {
            CMessageRecord& current = doc->CurrentRecord();
            current.m_bodyText = S(m_body->toPlainText());
            current.m_bodyRichText = m_body->StreamOut(false);
            current.m_emailIdPicturePosition = -1;
        }
    } else if (!record->m_bodyRichText.empty()) {
        m_body->StreamIn(record->m_bodyRichText);
    } else {
        m_body->SetText(Q(record->m_bodyText));
    }
    // The body was replaced: no picture is in it now; the record's position
    // puts it back (a reply's before the quoted message).
    m_picture->SetMode(kEmailIdPictureNone);
    if (replyParts && record->m_emailIdPicturePosition != -1) {
        m_picture->Insert(-1);
    } else if (!replyParts && record->m_emailIdPicturePosition >= 0) {
        m_picture->PutBack(record->m_emailIdPicturePosition);
    }
    m_body->ForgetUndo();  // an undo never reaches into the message loaded over
    m_ignoreChanges = false;
    UpdatePictureToggle();
    UpdateButtons();
    QTextCursor start(m_body->document());
    m_body->setTextCursor(start);
    m_body->verticalScrollBar()->setValue(0);
    m_body->setFocus();
    if (doc != nullptr)
        doc->SetModifiedFlag(false);
    SwitchMainView(kViewCompose);
}

void QelComposeView::BuildReplyBody(const CMessageRecord& parts) {
    // The header and two spaces that hold the places of the quoted text and
    // the trailer, each then replaced in turn.
    QString header = Q(parts.m_replyHeader);
    header.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_body->SetText(header + QStringLiteral("  "));
    const int quoteAt = static_cast<int>(header.size());
    QTextCursor cursor(m_body->document());
    cursor.setPosition(quoteAt);
    cursor.setPosition(quoteAt + 1, QTextCursor::KeepAnchor);
    m_body->setTextCursor(cursor);
    if (!parts.m_quotedRichText.empty()) {
        m_body->StreamIn(parts.m_quotedRichText, true);
    } else {
        QString quoted = Q(parts.m_quotedText);
        quoted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QTextCursor plain = m_body->textCursor();
        plain.insertText(quoted, m_body->BodyFormat());
        m_body->setTextCursor(plain);
    }
    const int last = m_body->TextLength() - 1;
    QTextCursor trailer(m_body->document());
    trailer.setPosition(std::max(0, last));
    trailer.setPosition(std::max(0, last) + 1, QTextCursor::KeepAnchor);
    QString text = Q(parts.m_replyTrailer);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    trailer.insertText(text, m_body->BodyFormat());
}

void QelComposeView::RefillAttachments(const CMessageRecord& record) {
    m_attachments->RemoveAll();
    const int count = static_cast<int>(record.Attachments().size());
    int index = 0;
    for (const auto& entry : record.Attachments()) {
        ++index;
        m_attachments->AddEntry(*entry);
        AskOutOfSync(index, count, entry->storedCopy, entry->sourceFile);
    }
}

void QelComposeView::AskOutOfSync(int index, int count, const std::string& storedCopy,
                                  const std::string& sourceFile) {
    const FileStamp stored = StampOf(storedCopy);
    const FileStamp source = StampOf(sourceFile);
    if (!IsOutOfSync(storedCopy, stored, sourceFile, source))
        return;
    Notice question;
    question.kind = NoticeKind::Question;
    question.owner = this;
    question.caption = "Draft Attachments Out of Sync";
    question.text = FormatText(
        "Attachment %s of %s\n\nThe attachment %s was last modified on %s\n\nThe original file %s "
        "was last modified on %s\n\nWould you like to replace the attachment with a new copy of "
        "the original?",
        {std::to_string(index), std::to_string(count), storedCopy, FormatStampTime(stored.modified),
         sourceFile, FormatStampTime(source.modified)});
    question.buttons = kNoticeYes | kNoticeNo;
    question.fallback = kNoticeNo;
    if (GetNotifier().Show(question) != kNoticeYes)
        return;
    if (!RefreshStoredCopy(sourceFile, storedCopy)) {
        ShowSaveError(
            FormatText(LoadStringText(kStrAttachmentSaveError), {EscapeMarkup(storedCopy)}));
    }
}

void QelComposeView::ShowSaveError(const std::string& text) {
    ShowIconBoxText(this, kStrReadErrorCaption, text, kMessageButtonOk, kMessageIcon);
}

// ---------------------------------------------------------------- commands

void QelComposeView::OnSend() {
    UpdateButtons();
    if (!m_sendEnabled)
        return;
    RunBusy([this] {
        QelEmailDoc* doc = GetEmailDocument();
        if (doc == nullptr)
            return;
        StoreFields(doc->CurrentRecord());
        CMessageRecord copy;
        doc->CopyCurrentRecord(&copy);
        copy.SetDocument(doc);
        copy.m_selfCopy = 0;
        const int flags = AppendEmailId(copy);
        if (flags == 2) {
            copy.m_bodyText = S(m_body->toPlainText());
            copy.m_bodyRichText = m_body->StreamOut(false);
        }
        const SendWizard& wizard = SendWizardSlot();
        const int result =
            wizard ? wizard(this, copy)
                   : RunSendWizard(this, &copy, doc, kSendWizardWidth, kSendWizardHeight);
        if (result == IDOK) {
            doc->SetModifiedFlag(false);
            std::vector<std::string> addresses = copy.m_addresses;
            if (addresses.empty()) {
                addresses = RecipientTokens(copy.m_to);
                for (std::string& cc : RecipientTokens(copy.m_cc))
                    addresses.push_back(std::move(cc));
            }
            OfferToAddressBook(addresses, copy.m_from);
        }
        if ((flags & 2) != 0) {
            // The line break added for the send goes again.
            const bool wasIgnoring = m_ignoreChanges;
            m_ignoreChanges = true;
            QTextCursor end(m_body->document());
            end.movePosition(QTextCursor::End);
            end.deletePreviousChar();
            m_ignoreChanges = wasIgnoring;
        }
        UpdateButtons();
    });
}

int QelComposeView::AppendEmailId(CMessageRecord& record) {
    int flags = 0;
    const bool wasIgnoring = m_ignoreChanges;
    m_ignoreChanges = true;
    if (m_picture->Mode() == kEmailIdPicturePresent && m_picture->Position() >= 0) {
        std::string id;
        (void)ReadEmailIdFile(record.m_from, id);
        QString idText = Q(id);
        idText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The picture and the empty line before it give way to the text,
        // the copy takes the body so, and the picture comes back.
        const int position = m_picture->Position();
        const bool lead = position >= kEmailIdPictureLead;
        m_picture->Remove();
        const int at = m_body->textCursor().position();
        const QString inserted = (lead ? QStringLiteral("\n\n") : QString()) + idText;
        QTextCursor cursor(m_body->document());
        cursor.setPosition(at);
        m_body->setTextCursor(cursor);
        // The ID text is in the body only for the copy: it is not the
        // writer's change, so it is no undo record, and the writer's own
        // last change stays the one an undo takes back.
        m_body->ReplaceSelection(inserted, false);
        record.m_bodyText = S(m_body->toPlainText());
        record.m_bodyRichText = m_body->StreamOut(false);
        QTextCursor restore(m_body->document());
        restore.setPosition(at);
        restore.setPosition(at + static_cast<int>(inserted.size()), QTextCursor::KeepAnchor);
        if (restore.selectedText().size() == inserted.size())
            restore.removeSelectedText();
        else
            m_body->ForgetUndo();  // the body no longer reads as the record knew it
        m_picture->Insert(at);
        flags |= 1;
    }
    m_ignoreChanges = wasIgnoring;
    const QString text = m_body->toPlainText();
    if (!text.endsWith(QLatin1Char('\n'))) {
        const bool wasIgnoring = m_ignoreChanges;
        m_ignoreChanges = true;
        QTextCursor end(m_body->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("\n"));
        m_body->setTextCursor(end);
        m_ignoreChanges = wasIgnoring;
        flags |= 2;
    }
    return flags;
}

void QelComposeView::OfferToAddressBook(const std::vector<std::string>& addresses,
                                        const std::string& from) {
    CAddressBookStore* store = GetAddressBookStore();
    std::vector<std::string> seen;
    for (const std::string& address : addresses) {
        if (!AutoAddAddresses() || store == nullptr)
            break;
        if (EqualsNoCase(address, from))
            continue;
        if (std::any_of(seen.begin(), seen.end(),
                        [&](const std::string& s) { return EqualsNoCase(s, address); })) {
            continue;
        }
        seen.push_back(address);
        if (store->FindByEmail(address) != -1)
            continue;
        CAddToAddressBookDlg dialog(this, 1, false);
        dialog.m_alwaysPrompt = AutoAddAddresses();
        dialog.SetAddress(Q(address));
        dialog.exec();
        SetAutoAddAddresses(dialog.m_alwaysPrompt);
    }
}

void QelComposeView::OnSmtpSettings() {
    if (QelEmailDoc* doc = GetEmailDocument())
        StoreFields(doc->CurrentRecord());
    VantrelFormView::OnSmtpSettings();
}

void QelComposeView::OnSaveAsDraft() {
    RunBusy([this] {
        QelEmailDoc* doc = GetEmailDocument();
        if (doc == nullptr)
            return;
        const Result result = doc->SaveAsDraft();
        if (result == 0) {
            UpdateButtons();
        } else if (result != 1) {
            ShowSaveError(
                FormatText(LoadStringText(kStrAttachmentSaveError), {"Cannot Save Draft"}));
        }
    });
}

void QelComposeView::OnClearForm() {
    QelEmailDoc* doc = GetEmailDocument();
    // The attachments as they were: their stored copies are wiped only once
    // the document agreed to clear (a save it asks for needs them), and
    // only those the program made.
    std::vector<CAttachmentEntry> copies;
    for (const CAttachmentEntry* entry : m_attachments->Entries())
        copies.emplace_back(entry);
    if (doc != nullptr) {
        StoreFields(doc->CurrentRecord());
        CMessageRecord empty;
        if (!doc->ReplaceCurrentRecord(&empty))
            return;
    }
    std::vector<const CAttachmentEntry*> entries;
    for (const CAttachmentEntry& entry : copies)
        entries.push_back(&entry);
    (void)WipeProgramMadeCopies(entries);
    const bool picture = m_picture->Mode() == kEmailIdPicturePresent;
    ResetFields();
    if (picture) {
        m_picture->Insert(-1);
        UpdatePictureToggle();
    }
    UpdateButtons();
    m_to->setFocus();
    if (doc != nullptr)
        doc->SetModifiedFlag(false);
}

void QelComposeView::OnPrint() {
    RunBusy([this] {
        // The picture is no part of the printed text: out for the print,
        // back in its place afterwards.
        const int position = m_picture->Position();
        const bool wasIgnoring = m_ignoreChanges;
        m_ignoreChanges = true;
        int putBack = -1;
        if (position >= 0) {
            m_picture->Remove();
            putBack = m_body->textCursor().position();
        }
        CMessageRecord record;
        StoreFields(record);
        PrintMessage(record, this, PrintedMessage::Written);
        if (putBack >= 0)
            m_picture->Insert(putBack);
        m_ignoreChanges = wasIgnoring;
        UpdatePictureToggle();
    });
}

void QelComposeView::OnFileOpen() {
    if (ShellDocument* document = GetShellDocument()) {
        if (document->OpenMessageCommand(this) >= 0)
            SwitchMainView(kViewRead);
    }
}

void QelComposeView::OnCopy() {
    QWidget* focus = FocusedControl();
    if (CRecipientEdit* recipients = RecipientEditOf(focus)) {
        recipients->copy();
    } else if (focus == m_subject) {
        m_subject->copy();
    } else if (focus == m_body) {
        m_body->copy();
    } else if (focus == m_from) {
        if (!m_from->currentText().isEmpty())
            QApplication::clipboard()->setText(m_from->currentText());
    } else if (m_attachments->SelectedCount() > 0) {
        QStringList texts;
        for (int i = 0; i < m_attachments->count(); ++i) {
            if (m_attachments->item(i)->isSelected())
                texts.push_back(m_attachments->item(i)->text());
        }
        QApplication::clipboard()->setText(texts.join(QStringLiteral("\r\n")));
    }
}

void QelComposeView::OnDelete() {
    QWidget* focus = FocusedControl();
    if (focus == m_body) {
        QTextCursor cursor = m_body->textCursor();
        if (!cursor.hasSelection()) {
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            m_body->setTextCursor(cursor);
        }
        // Replaced by nothing as an undoable change: an undo puts it back.
        if (cursor.hasSelection())
            m_body->ReplaceSelection(QString(), true);
    } else if (CRecipientEdit* recipients = RecipientEditOf(focus)) {
        recipients->del();
    } else if (focus == m_subject) {
        m_subject->del();
    } else if (m_attachments->SelectedCount() > 0) {
        OnRemoveAttachments();
    }
}

void QelComposeView::OnCut() {
    if (FocusedControl() == m_from)
        return;
    OnCopy();
    OnDelete();
}

void QelComposeView::OnPaste() {
    QWidget* focus = FocusedControl();
    if (CRecipientEdit* recipients = RecipientEditOf(focus)) {
        recipients->paste();
    } else if (focus == m_subject) {
        m_subject->paste();
    } else if (focus == m_body) {
        m_body->paste();
    }
}

void QelComposeView::OnSelectAll() {
    QWidget* focus = FocusedControl();
    if (CRecipientEdit* recipients = RecipientEditOf(focus)) {
        recipients->selectAll();
    } else if (focus == m_subject) {
        m_subject->selectAll();
    } else if (focus == m_body) {
        m_body->selectAll();
    } else if (focus == m_attachments) {
        m_attachments->selectAll();
    }
}

void QelComposeView::OnUndo() {
    m_body->Undo();
}

void QelComposeView::MovePane(int step) {
    // The form's three panes: the header fields, the body and the
    // attachment list; the header is entered at To.
    QWidget* const panes[] = {m_to, m_body, m_attachments};
    QWidget* focus = FocusedControl();
    int current = 0;
    if (focus == m_body) {
        current = 1;
    } else if (focus == m_attachments) {
        current = 2;
    } else if (focus != m_to && focus != m_cc && focus != m_from && focus != m_subject) {
        // From outside the fields, F6 enters the header and Shift+F6 the
        // attachment list.
        current = step > 0 ? 2 : 0;
    }
    QWidget* target = panes[(current + step + 3) % 3];
    target->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void QelComposeView::OnLookup() {
    RunLookup(m_lookupTarget == 1);
}

void QelComposeView::RunLookup(bool toFirst) {
    m_lookupTarget = toFirst ? 1 : 0;
    CLookupAddressDlg dialog(this, toFirst);
    dialog.m_toText = m_to->text();
    dialog.m_ccText = m_cc->text();
    if (dialog.exec() == QDialog::Rejected)
        return;
    CMessageRecord scratch;
    CMessageRecord* record = &scratch;
    if (QelEmailDoc* doc = GetEmailDocument())
        record = &doc->CurrentRecord();
    record->m_to = S(dialog.m_toText);
    record->m_cc = S(dialog.m_ccText);
    record->ResolveToAddresses(true, true);
    record->ResolveCcAddresses();
    m_to->setText(Q(record->m_to));
    m_cc->setText(Q(record->m_cc));
    OnRecipientsChanged();
}

void QelComposeView::AddAddressFromBody(const QString& address) {
    const std::string to = AppendAddressToTo(S(m_to->text()), S(address));
    m_to->setText(Q(to));
    if (QelEmailDoc* doc = GetEmailDocument()) {
        doc->CurrentRecord().m_to = to;
        doc->CurrentRecord().ResolveToAddresses(true, false);
    }
    OnRecipientsChanged();
}

void QelComposeView::OnEmailId() {
    if (m_from->count() == 0)
        return;
    CEmailIdDlg dialog(this);
    dialog.SetAddress(m_from->currentText());
    dialog.exec();
}

void QelComposeView::OnFont() {
    if (FocusedControl() != m_body)
        return;
    ChosenFont chosen;
    m_body->PrepareFontDialog(&chosen);
    QFont initial = chosen.font;
    QelFontDialog dialog(initial, CF_SCREENFONTS | CF_EFFECTS, this);
    if (dialog.DoModal() != IDOK)
        return;
    chosen.font = dialog.selectedFont();
    m_body->ApplyChosenFont(chosen);
    m_body->setFocus();
}

void QelComposeView::OnToggleOverwrite() {
    m_overwrite = !m_overwrite;
    m_body->setOverwriteMode(m_overwrite);
}

void QelComposeView::OnCheckSpelling() {
    m_body->CheckSelection(window());
}

void QelComposeView::OnToggleSpellChecker() {
    const bool on = !m_body->CheckAsYouType();
    m_body->EnableCheckAsYouType(on);
    (void)WriteConfigFlag(kConfigSpellCheckActive, on);
    UpdateCommands();
}

void QelComposeView::OnRemoveAttachments() {
    if (m_attachments->SelectedCount() == 0)
        return;
    m_attachments->OnRemoveAttachments();
}

void QelComposeView::OnOpenAttachment() {
    RunBusy([this] { m_attachments->OnOpenAttachment(); });
}

void QelComposeView::OnAttachFiles() {
    RunBusy([this] { (void)m_attachments->OnAttachFiles(); });
}

void QelComposeView::OnAttachFileList() {
    RunBusy([this] { (void)m_attachments->OnAttachFileList(); });
}

// ---------------------------------------------------------------- events

bool QelComposeView::HandleEnter(QObject* watched) {
    auto selectAllOf = [](QWidget* target) {
        target->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(target)) {
            line->selectAll();
        } else if (auto* text = qobject_cast<QTextEdit*>(target)) {
            text->selectAll();
            text->ensureCursorVisible();
        }
    };
    if (watched == m_to) {
        selectAllOf(m_cc);
    } else if (watched == m_cc) {
        selectAllOf(m_subject);
    } else if (watched == m_subject) {
        selectAllOf(m_body);
    } else if (watched == m_from || watched == m_attachments ||
               watched == FindControl(this, kComposePictureToggle)) {
        if (QWidget* send = FindControl(this, kComposeSend))
            send->setFocus();
    } else {
        return false;
    }
    return true;
}

bool QelComposeView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Alt+Backspace is the view's Undo of the body, even where the
        // platform's keys make it an edit's own undo.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            event->ignore();
            return true;
        }
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier && watched != m_body) {
            if (HandleEnter(watched))
                return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier &&
            watched == m_body) {
            OnToggleOverwrite();
            return true;
        }
    }
    if (watched == m_attachments && type == QEvent::ContextMenu) {
        UpdateCommands();
        m_attachmentMenu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == m_body->viewport() &&
        (type == QEvent::ToolTip || type == QEvent::MouseButtonDblClick)) {
        // Over the picture: its tooltip is the sender's e-mail ID text, and
        // a double click edits it.
        const QPoint at = type == QEvent::ToolTip ? static_cast<QHelpEvent*>(event)->pos()
                                                  : static_cast<QMouseEvent*>(event)->pos();
        if (m_picture->Hit(at)) {
            if (type == QEvent::MouseButtonDblClick) {
                OnEmailId();
            } else {
                std::string id;
                (void)ReadEmailIdFile(S(m_from->currentText()), id);
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Q(id), m_body);
            }
            return true;
        }
    }
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        UpdateCommands();
    }
    return VantrelFormView::eventFilter(watched, event);
}

void QelComposeView::showEvent(QShowEvent* event) {
    VantrelFormView::showEvent(event);
    m_body->viewport()->update();
}

void QelComposeView::resizeEvent(QResizeEvent* event) {
    VantrelFormView::resizeEvent(event);
    if (m_laidOut)
        Layout();
}

CRecipientEdit* QelComposeView::RecipientEditOf(const QWidget* widget) const {
    if (widget == m_to)
        return m_to;
    return widget == m_cc ? m_cc : nullptr;
}

int QelComposeView::RowHeight() const {
    return std::max(m_subject->sizeHint().height(), 22);
}

int QelComposeView::WantedRecipientHeight(const CRecipientEdit* edit) const {
    return std::max(RowHeight(), edit->HeightForWidth(edit->width()));
}

bool QelComposeView::RecipientHeightsChanged() const {
    return WantedRecipientHeight(m_to) != m_recipientHeights[0] ||
           WantedRecipientHeight(m_cc) != m_recipientHeights[1];
}

void QelComposeView::Layout() {
    const int left = LabelColumnWidth();
    const int right = width() - kMarginRight;
    QWidget* send = FindControl(this, kComposeSend);
    const int top = send != nullptr ? send->geometry().bottom() + 8 : 40;
    const int editLeft = left + 6;
    const int lineHeight = RowHeight();
    QWidget* lookup = FindControl(this, kComposeLookup);
    QWidget* emailId = FindControl(this, kComposeEmailId);
    const int buttonColumn = std::max(lookup != nullptr ? lookup->width() : 0,
                                      emailId != nullptr ? emailId->width() : 0);
    const int lookupLeft = right - buttonColumn;
    const int fieldRight = lookupLeft - 5;
    auto label = [&](int id, int at) {
        if (QWidget* w = FindControl(this, id))
            w->setGeometry(0, at, left, lineHeight);
    };
    auto button = [&](int id, int at) {
        if (QWidget* w = FindControl(this, id))
            w->move(left - w->width(), at);
    };
    // Remove, Attach List and Attach File at the bottom right, the list
    // above them.
    const int buttonsTop =
        PlaceButtonRowBottomRight(this, {kComposeRemove, kComposeAttachList, kComposeAttachFile},
                                  width() - 7, height() - 6, 4);
    const int listTop = buttonsTop - 4 - kListHeight;

    // To and Cc show all their lines, as long as the body keeps room for a
    // few of its own; past that they share what is left and scroll.
    const int fieldWidth = fieldRight - editLeft;
    m_to->resize(fieldWidth, m_to->height());
    m_cc->resize(fieldWidth, m_cc->height());
    const int wantedTo = WantedRecipientHeight(m_to);
    const int wantedCc = WantedRecipientHeight(m_cc);
    m_recipientHeights = {wantedTo, wantedCc};
    const int room = listTop - 6 - kMinBodyHeight - top - (2 * lineHeight + 18);
    int toHeight = wantedTo;
    int ccHeight = wantedCc;
    if (wantedTo + wantedCc > room) {
        const int half = room / 2;
        if (wantedTo <= half) {
            ccHeight = room - wantedTo;
        } else if (wantedCc <= half) {
            toHeight = room - wantedCc;
        } else {
            toHeight = half;
            ccHeight = room - half;
        }
        toHeight = std::max(lineHeight, toHeight);
        ccHeight = std::max(lineHeight, ccHeight);
    }
    auto place = [&](CRecipientEdit* edit, int at, int height, int wanted) {
        edit->setVerticalScrollBarPolicy(height < wanted ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
        edit->setGeometry(editLeft, at, fieldWidth, height);
    };
    int y = top;
    button(kComposeToButton, y);
    place(m_to, y, toHeight, wantedTo);
    if (lookup != nullptr)
        lookup->move(lookupLeft, y);
    y += toHeight + 4;
    button(kComposeCcButton, y);
    place(m_cc, y, ccHeight, wantedCc);
    if (emailId != nullptr)
        emailId->move(lookupLeft, y);
    y += ccHeight + 4;
    label(1041, y);
    QWidget* toggle = FindControl(this, kComposePictureToggle);
    const int toggleWidth =
        toggle != nullptr && toggle->isVisibleTo(this) ? toggle->width() + 4 : 0;
    m_from->setGeometry(editLeft, y, fieldWidth - toggleWidth, lineHeight);
    if (toggle != nullptr)
        toggle->move(fieldRight - toggle->width(), y);
    y += lineHeight + 4;
    label(1044, y);
    m_subject->setGeometry(editLeft, y, fieldWidth, lineHeight);
    y += lineHeight + 6;
    m_attachments->setGeometry(editLeft, listTop, right - editLeft, kListHeight);
    if (QWidget* l = FindControl(this, 1055))
        l->setGeometry(0, listTop, left, 18);
    if (QWidget* l = FindControl(this, 1056))
        l->setGeometry(0, listTop + 16, left, 18);
    if (QWidget* l = FindControl(this, 1047))
        l->setGeometry(0, y, left, 18);
    m_body->setGeometry(editLeft, y, right - editLeft, std::max(20, listTop - 6 - y));
    update();
}

}  // namespace vantrel
