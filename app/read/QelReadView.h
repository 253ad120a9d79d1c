// The Read view: the opened message on screen (signature block and status,
// receipt banner, To, Cc, From, public subject, body, attached files) and
// what a reader does with it (reply, forward, attachments, verification,
// message id, text export, clipboard, Clear).
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/VantrelFormView.h"
#include "platform/qt/WindowMessageHandler.h"

class QLabel;
class QListWidget;
class QTextEdit;

namespace vantrel {

class CAutoAddTicker;
class CMarkupLabel;
class CMessageRecord;
class CMessageTextCtrl;

// The view's controls and commands.
inline constexpr int kReadOpen = 1030;
inline constexpr int kReadReply = 1031;
inline constexpr int kReadReplyAll = 1032;
inline constexpr int kReadForward = 1033;
inline constexpr int kReadClear = 1034;
inline constexpr int kReadPrint = 1035;
inline constexpr int kReadAddToBook = 1036;
inline constexpr int kReadOpenSelected = 1037;
inline constexpr int kReadSaveSelected = 1038;
inline constexpr int kReadSaveAll = 1039;
inline constexpr int kReadTo = 1042;
inline constexpr int kReadFrom = 1043;
inline constexpr int kReadPublicSubject = 1045;
inline constexpr int kReadCc = 1046;
inline constexpr int kReadBody = 1057;
inline constexpr int kReadAttachments = 1058;
inline constexpr int kReadStatusIcon = 1059;
inline constexpr int kReadSignatureLine1 = 1060;  // to 1065
inline constexpr int kReadBannerIcon = 5040;
inline constexpr int kReadBannerText = 5041;
inline constexpr int kReadCollapsedStatus = 5043;

inline constexpr int ID_READ_REPLY = 32798;
inline constexpr int ID_READ_REPLY_ALL = 32824;
inline constexpr int ID_READ_FORWARD = 32820;
inline constexpr int ID_READ_CLEAR = 32794;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_READ_ADD_TO_BOOK = 32812;
inline constexpr int ID_READ_SAVE_TEXT = 32792;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_READ_VERIFY = 32826;
inline constexpr int ID_READ_MESSAGE_ID = 32832;
inline constexpr int ID_GET_LATEST_VERSION = 32831;
inline constexpr int ID_PROXY_SETTINGS = 6256;

// The hint that hands a new message to the compose view.
inline constexpr int kHintComposeRecord = 8;

class QelReadView : public VantrelFormView, public WindowMessageHandler {
    Q_OBJECT

public:
    explicit QelReadView(QWidget* parent = nullptr);
    ~QelReadView() override;

    // Registers the view's maker for kViewRead.
    static void Register();

    void OnUpdate(int hint, void* object) override;
    // Shows the view's own record; `refresh` (after a verification) keeps
    // the first status and makes no address-book offer.
    void ShowRecord(bool refresh);
    QTextEdit* GetBodyControl() const override;
    CMessageTextCtrl* Body() const { return m_body; }

    LResult OnWindowMessage(uint32_t message, WParam wParam, LParam lParam) override;

    // The commands.
    void OnFileOpen();
    void OnReply();
    void OnReplyAll();
    void OnForward();
    void OnClear();
    void OnAddToAddressBook();
    void OnOpenSelected();
    void OnSaveSelected();
    void OnSaveAll();
    void OnSaveAsText();
    void OnCopy();
    void OnSelectAll();
    void OnVerifySignature();
    void OnViewMessageId();
    // Print: the message, or a receipt's fields.
    void OnPrint();
    void OnGetLatestVersion();
    // The address-book offer of the ticker.
    void OnAutoAddTick();

    // What is shown, for the commands and the tests.
    const CMessageRecord* Record() const { return m_record.get(); }
    // The last record handed to the compose view (kept alive for it).
    const CMessageRecord* LastComposeRecord() const { return m_composeRecord.get(); }
    const QString& StatusText() const { return m_statusText; }
    int IconClass() const { return m_iconClass; }
    bool SignatureCollapsed() const;
    std::vector<std::string> ListedAttachments() const;
    QListWidget* AttachmentList() const { return m_attachments; }
    QTextEdit* ToEdit() const { return m_to; }
    QTextEdit* CcEdit() const { return m_cc; }
    CAutoAddTicker* Ticker() const { return m_ticker; }
    // The command's action in the view's menus (null for none).
    QAction* Action(int commandId) const;
    // Enables the commands by what is shown and where the focus is.
    void UpdateCommands();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void UpdateControls();
    void LayoutHeader();
    void ReplyOrForward(int kind);
    void HandToCompose(std::unique_ptr<CMessageRecord> record);
    void DropRecord();
    void StopTicker();
    std::string SelectedEntry() const;
    void ShowSaveError(const std::string& path);
    void ShowExtractionFailure();

    std::unique_ptr<CMessageRecord> m_record;
    std::unique_ptr<CMessageRecord> m_composeRecord;
    QString m_statusText;
    int m_iconClass = 0;
    int m_savedClass = 0;
    int m_savedType = 0;
    CAutoAddTicker* m_ticker = nullptr;

    QTextEdit* m_to = nullptr;
    QTextEdit* m_cc = nullptr;
    QLabel* m_from = nullptr;
    CMarkupLabel* m_publicSubject = nullptr;
    CMessageTextCtrl* m_body = nullptr;
    QListWidget* m_attachments = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_bannerIcon = nullptr;
    CMarkupLabel* m_bannerText = nullptr;
    CMarkupLabel* m_collapsedStatus = nullptr;
    CMarkupLabel* m_signatureLines[6] = {};
    QMenu* m_attachmentPopup = nullptr;
    int m_headerBottom = 0;
    int m_signatureBottom = 0;
};

}  // namespace vantrel
