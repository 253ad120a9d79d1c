// The Drafts view: the drafts stored in the user's drafts file, one row per
// draft, with the commands to open a draft into the Compose view, to send
// it through the send wizard, to delete it, and to refresh the signature
// states of the drafts' recipients.
//
// The rows are the document's header-only records; the drafts store keeps
// the list current through the view hints (4 a new draft or a refill, 512
// the list itself, 0x4000 a draft replaced in place).
#pragma once

#include <QString>
#include <functional>

#include "app/shell/VantrelFormView.h"

class QAction;
class QLabel;

namespace vantrel {

class CBitmapStatic;
class CMessageRecord;
class DraftMgrList;
class QelEmailDoc;

// The view's controls.
inline constexpr int kDraftsUpdate = 1180;
inline constexpr int kDraftsOpen = 1181;
inline constexpr int kDraftsSend = 1182;
inline constexpr int kDraftsDelete = 1183;
inline constexpr int kDraftsList = 1185;
inline constexpr int kDraftsLegendPlainIcon = 1186;
inline constexpr int kDraftsLegendEncryptedIcon = 1187;
inline constexpr int kDraftsLegendAttachmentIcon = 1188;
inline constexpr int kDraftsCornerIcon = 1189;
inline constexpr int kDraftsLegendEncryptedText = 1190;
inline constexpr int kDraftsLegendPlainText = 1191;
inline constexpr int kDraftsLegendAttachmentText = 1192;

// Its menu commands.
inline constexpr int ID_DRAFTS_UPDATE = 32806;
inline constexpr int ID_DRAFTS_OPEN = 32791;
inline constexpr int ID_DRAFTS_SEND = 32773;
inline constexpr int ID_DRAFTS_DELETE = 32774;
inline constexpr int ID_DRAFTS_PROXY = 6256;
inline constexpr int ID_DRAFTS_LATEST_VERSION = 32831;

class QelDraftView : public VantrelFormView {
    Q_OBJECT

public:
    // `document` (not owned) holds the drafts file the view lists.
    explicit QelDraftView(QelEmailDoc* document, QWidget* parent = nullptr);
    ~QelDraftView() override;

    // Registers the view's maker for kViewDrafts, over `document`.
    static void Register(QelEmailDoc* document);

    void OnUpdate(int hint, void* object) override;

    // The commands.
    void OnOpenDraft();
    void OnSendSelected();
    void OnDeleteSelected();
    void OnUpdateSignatures();
    void OnGetLatestVersion();

    // Enables the buttons and menu entries by the list's rows and selection.
    void UpdateCommands();
    // Places the controls in the client area.
    void LayoutControls();

    DraftMgrList* List() const { return m_list; }
    // The command's action in the view's menus (null for none).
    QAction* Action(int commandId) const { return FindCommand(commandId); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void FillList();
    // The selected row's record, or null.
    CMessageRecord* SelectedRecord() const;
    // The signature-phrase dialog for the record's sender; true on IDOK.
    bool AskPhrase(const CMessageRecord& record, uint32_t titleId, uint32_t headingId);

    QelEmailDoc* m_document;
    DraftMgrList* m_list = nullptr;
    CBitmapStatic* m_legendIcons[3] = {};
    QLabel* m_legendTexts[3] = {};
    CBitmapStatic* m_corner = nullptr;
};

}  // namespace vantrel
