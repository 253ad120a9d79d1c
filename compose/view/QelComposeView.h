// The Compose view: the message being written (To, Cc, From, the subject,
// the rich-text body and the attached files) and what the writer does with
// it: send it through the send wizard, save it as a draft, clear, print,
// the editing commands, the address-book look-up, the e-mail ID, fonts,
// spelling, and files dropped on the attachment list.
//
// The document's current record is the truth between commands: the view
// loads a record into its fields when the document hands one over (hint 8:
// a reply, a forward, a draft) and stores its fields back when the document
// asks (hint 8192) and before every command that needs the record.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/VantrelFormView.h"
#include "platform/qt/WindowMessageHandler.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace vantrel {

class CComposeAttachList;
class CComposeBody;
class CEmailIdPicture;
class CMessageRecord;
class CRecipientEdit;
class QelEmailDoc;

// The form's controls.
inline constexpr int kComposeSend = 1000;
inline constexpr int kComposeAttach = 1001;
inline constexpr int kComposeDraft = 1002;
inline constexpr int kComposeClear = 1003;
inline constexpr int kComposePrint = 1004;
inline constexpr int kComposeLookup = 1005;
inline constexpr int kComposeEmailId = 1006;
inline constexpr int kComposeAttachFile = 1007;
inline constexpr int kComposeAttachList = 1008;
inline constexpr int kComposeRemove = 1009;
inline constexpr int kComposePictureToggle = 1011;
inline constexpr int kComposeTo = 1019;
inline constexpr int kComposeFrom = 1020;
inline constexpr int kComposeSubject = 1021;
inline constexpr int kComposeCc = 1022;
inline constexpr int kComposeBody = 1023;
inline constexpr int kComposeAttachments = 1024;
inline constexpr int kComposeSpellCheck = 1028;
inline constexpr int kComposeCcButton = 5119;
inline constexpr int kComposeToButton = 6000;

// Menu commands.
inline constexpr int ID_COMPOSE_CLEAR = 32772;
inline constexpr int ID_COMPOSE_SAVE_DRAFT = 32771;
inline constexpr int ID_COMPOSE_SEND = 32773;
inline constexpr int ID_COMPOSE_PRINT = 57607;
inline constexpr int ID_COMPOSE_EXIT = 57665;
inline constexpr int ID_COMPOSE_CUT = 57635;
inline constexpr int ID_COMPOSE_COPY = 57634;
inline constexpr int ID_COMPOSE_PASTE = 57637;
inline constexpr int ID_COMPOSE_DELETE = 32774;
inline constexpr int ID_COMPOSE_SELECT_ALL = 57642;
inline constexpr int ID_COMPOSE_UNDO = 57643;
inline constexpr int ID_COMPOSE_LOOKUP = 32776;
inline constexpr int ID_COMPOSE_EMAIL_ID = 32777;
inline constexpr int ID_COMPOSE_ATTACH_FILES = 32778;
inline constexpr int ID_COMPOSE_ATTACH_LIST = 32779;
inline constexpr int ID_COMPOSE_REMOVE = 32780;
inline constexpr int ID_COMPOSE_OPEN_ATTACHMENT = 32781;
inline constexpr int ID_COMPOSE_CHECK_SPELLING = 40002;
inline constexpr int ID_COMPOSE_FONT = 57696;
inline constexpr int ID_COMPOSE_HANDOFF_NEVER = 32838;
inline constexpr int ID_COMPOSE_HANDOFF_PROMPT = 32839;
inline constexpr int ID_COMPOSE_HANDOFF_ALWAYS = 32840;
inline constexpr int ID_COMPOSE_SPELL_CHECKER = 32841;
inline constexpr int ID_COMPOSE_SPELL_OPTIONS = 40009;
inline constexpr int ID_COMPOSE_DICTIONARIES = 40010;
inline constexpr int ID_COMPOSE_OVERWRITE = 32833;
inline constexpr int ID_COMPOSE_NEXT_PANE = 57680;
inline constexpr int ID_COMPOSE_PREV_PANE = 57681;

// The hints the view answers.
inline constexpr int kHintComposeLoad = 8;
inline constexpr int kHintComposeStore = 8192;
inline constexpr int kHintComposeIdentities = 2048;

class QelComposeView : public VantrelFormView, public WindowMessageHandler {
    Q_OBJECT

public:
    explicit QelComposeView(QWidget* parent = nullptr);
    ~QelComposeView() override;

    // Registers the view's maker for kViewCompose.
    static void Register();

    // What Send runs on the copy of the record (IDOK when it sent): the send
    // wizard, unless a test installs another; an empty one brings the
    // wizard back.
    using SendWizard = std::function<int(QWidget* parent, CMessageRecord& copy)>;
    static void SetSendWizard(SendWizard wizard);

    void OnUpdate(int hint, void* object) override;
    QTextEdit* GetBodyControl() const override;
    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    // Enables Send (a To text), Remove (a selection), the others always.
    void UpdateButtons();
    // The controls into `record`: subjects, From, To, Cc, the body and
    // copies of the listed attachments.
    void StoreFields(CMessageRecord& record);
    // Hint 8: the document takes `record` (it may ask to save first) and
    // the fields show it, reply parts built into the body.
    void LoadRecord(const CMessageRecord* record);
    // The From box: the identities of this machine that may send.
    void FillFromBox();

    // The commands.
    void OnSend();
    void OnSaveAsDraft();
    // For the From chosen in the form, not the one last stored.
    void OnSmtpSettings() override;
    void OnClearForm();
    void OnPrint();
    void OnFileOpen();
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnDelete();
    void OnSelectAll();
    void OnUndo();
    // F6 and Shift+F6: the focus to the next or previous pane of the form.
    void MovePane(int step);
    void OnLookup();
    void OnEmailId();
    void OnFont();
    void OnToggleOverwrite();
    void OnCheckSpelling();
    void OnToggleSpellChecker();
    void OnRemoveAttachments();
    void OnOpenAttachment();
    void OnAttachFiles();
    void OnAttachFileList();
    // An address clicked in the body joins To.
    void AddAddressFromBody(const QString& address);

    // The flags of AppendEmailId: 1 the ID text took the picture's place in
    // the copy, 2 a line break was appended to the view's body.
    int AppendEmailId(CMessageRecord& record);
    // Takes the e-mail ID picture out of the body, or puts it in at
    // `position` (-1: before a quoted message, else at the end); the
    // document's modified flag stays as it was.
    void ToggleEmailIdPicture(int position);
    // The same at the position the document's record holds.
    void ToggleEmailIdPictureAsRecorded();
    // The e-mail ID picture's character position, -1 without one.
    int GetEmailIdPosition() const;
    int PictureMode() const;
    CEmailIdPicture& Picture() const { return *m_picture; }

    // What the tests and the other views look at.
    CRecipientEdit* ToEdit() const { return m_to; }
    CRecipientEdit* CcEdit() const { return m_cc; }
    QComboBox* FromBox() const { return m_from; }
    QLineEdit* SubjectEdit() const { return m_subject; }
    CComposeBody* Body() const { return m_body; }
    CComposeAttachList* AttachmentList() const { return m_attachments; }
    bool Overwrite() const { return m_overwrite; }
    int LookupTarget() const { return m_lookupTarget; }
    // The command's action in the view's menus (null for none).
    QAction* Action(int commandId) const;
    // Enables the menu commands by the focus, the selection and the clipboard.
    void UpdateCommands();
    // The SafeHandoff menu's check marks, from the setting.
    void UpdateHandoffMarks();
    // The attachments listed, in list order.
    std::vector<std::string> ListedPaths() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void Layout();
    int RowHeight() const;
    // The height that shows all the lines of a recipient field at its width.
    int WantedRecipientHeight(const CRecipientEdit* edit) const;
    bool RecipientHeightsChanged() const;
    // The To or Cc edit when `widget` is one of them, else null.
    CRecipientEdit* RecipientEditOf(const QWidget* widget) const;
    void ResetFields();
    void FillControls(const CMessageRecord& record);
    void BuildReplyBody(const CMessageRecord& parts);
    void RefillAttachments(const CMessageRecord& record);
    void AskOutOfSync(int index, int count, const std::string& storedCopy,
                      const std::string& sourceFile);
    void OnRecipientsChanged();
    void OnSubjectChanged();
    void OnFromChanged();
    void OnBodyChanged();
    void MarkModified();
    void RunLookup(bool toFirst);
    void OfferToAddressBook(const std::vector<std::string>& addresses, const std::string& from);
    void ShowSaveError(const std::string& text);
    bool HandleEnter(QObject* watched);
    QWidget* FocusedControl() const;
    bool EditHasFocus() const;
    void UpdatePictureToggle();

    CRecipientEdit* m_to = nullptr;
    CRecipientEdit* m_cc = nullptr;
    // The heights To and Cc asked for at the last layout.
    std::array<int, 2> m_recipientHeights{};
    QComboBox* m_from = nullptr;
    QLineEdit* m_subject = nullptr;
    CComposeBody* m_body = nullptr;
    CComposeAttachList* m_attachments = nullptr;
    std::unique_ptr<CEmailIdPicture> m_picture;
    QMenu* m_attachmentMenu = nullptr;
    QMenu* m_handoffMenu = nullptr;
    // The Private Subject of the loaded record, carried unchanged.
    std::string m_privateSubject;
    // The subject as last stored, against which a change is measured.
    QString m_storedSubject;
    int m_lookupTarget = 1;
    bool m_overwrite = false;
    bool m_ignoreChanges = false;
    bool m_sendEnabled = false;
};

}  // namespace vantrel
