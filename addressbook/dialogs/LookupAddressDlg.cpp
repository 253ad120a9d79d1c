/*
 * Lets the user build the To and Cc texts by picking entries from a list or typing in the two
 * edits. OnInitDialog copies m_toText and m_ccText into the edits, so the caller must set them
 * before the dialog runs. AppendSelected adds names to one edit, and OnOK alone copies the edits
 * back, which leaves the caller's texts as they were after a cancel. Both ways of closing empty
 * the list and store the window position, which LookupDialogPlacement uses at the next opening.
 */
#include "addressbook/dialogs/LookupAddressDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>

#include "addressbook/rules/LookupAppend.h"
#include "app/model/AddressEntry.h"
#include "app/shell/rules/WindowPlacement.h"
#include "foundation/BitmapIds.h"
#include "foundation/StringIds.h"
#include "foundation/settings/ConfigItems.h"
#include "foundation/settings/SettingsStore.h"
#include "foundation/ui/dialogs/QelBitmapButton.h"
#include "foundation/ui/layout/ControlId.h"
#include "platform/strings/StringTable.h"

namespace vantrel {
namespace {

constexpr int kMinWidth = 580;
constexpr int kMinHeight = 450;
constexpr int kMargin = 15;

// The faces are read by index in the order normal, pressed, focused, disabled, so the list must
// hold at least four values.
QelBitmapButton* MakeButton(QWidget* parent, int id, const char* caption,
                            std::initializer_list<uint32_t> faces) {
    auto* button = new QelBitmapButton(parent, id);
    SetControlId(button, id);
    const auto* f = faces.begin();
    button->LoadBitmaps(f[0], f[1], f[2], f[3]);
    button->SetFaceCaption(caption);
    button->SizeToContent();
    return button;
}

// QRect's right and bottom are the last pixels inside, while Rect's edges lie one past them. A
// QRect at 10, 20 of size 100 by 50 has right 109 and bottom 69, and becomes {10, 20, 110, 70}.
Rect ToRect(const QRect& r) {
    return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

Rect LookupDialogPlacement(bool stored, const Rect& storedRect, const Rect& available,
                           const Rect& parentArea, int width, int height) {
    if (stored) {
        WindowPlacement placement;
        placement.normal = storedRect;
        if (IsPlacementUsable(placement, available, MinimumSize{width, height})) {
            return placement.normal;
        }
    }
    // A parent area without width means there is no parent window. Over a parent from 100, 100 to
    // 1100, 900, a 580 by 450 dialog goes to left 100 + (1000 - 580) / 2 = 310 and top 100 + (800
    // - 450) / 2 = 275.
    const Rect& over = parentArea.Width() > 0 ? parentArea : available;
    const int left = over.left + (over.Width() - width) / 2;
    const int top = over.top + (over.Height() - height) / 2;
    return Rect{left, top, left + width, top + height};
}

CLookupAddressDlg::CLookupAddressDlg(QWidget* parent, bool toFirst)
    : QelResizeDialog(parent, kLookupTemplate, 0), m_toFirst(toFirst) {
    setWindowTitle("Lookup Address");
    resize(kMinWidth, kMinHeight);
    std::string help;
    if (ReadConfigString(kConfigHelpCompose, help) == 0) {
        m_helpFilePath = QString::fromStdString(help);
    }
    m_prompt = new QLabel("&Select contact(s) from list:", this);
    SetControlId(m_prompt, kLookupPromptId);
    QFont bold = m_prompt->font();
    bold.setBold(true);
    m_prompt->setFont(bold);
    m_list = new LookupAddressList(this);
    SetControlId(m_list, kLookupListId);
    m_list->setToolTip(QString::fromUtf8(LoadStringText(kStrLookupListTip)));
    m_prompt->setBuddy(m_list);
    m_to = MakeButton(this, kLookupToButtonId, "To >",
                      {kBitmapLookupToButton, kBitmapLookupToButtonPressed,
                       kBitmapLookupToButtonFocused, kBitmapLookupToButtonDisabled});
    m_cc = MakeButton(this, kLookupCcButtonId, "Cc >",
                      {kBitmapLookupCcButton, kBitmapLookupCcButtonPressed,
                       kBitmapLookupCcButtonFocused, kBitmapLookupCcButtonDisabled});
    m_toLabel = new QLabel("To:", this);
    m_ccLabel = new QLabel("CC:", this);
    m_toEdit = new QPlainTextEdit(this);
    SetControlId(m_toEdit, kLookupToEditId);
    m_ccEdit = new QPlainTextEdit(this);
    SetControlId(m_ccEdit, kLookupCcEditId);
    // OK has the id kLookupOkId here instead of 1, which is why both buttons are made and
    // connected by hand and Resize passes that id for alignment.
    m_ok = MakeButton(
        this, kLookupOkId, "OK",
        {kBitmapOkButton, kBitmapOkButtonPressed, kBitmapOkButtonFocused, kBitmapOkButtonDisabled});
    m_ok->setDefault(true);
    m_cancel = MakeButton(this, 2, "Cancel",
                          {kBitmapCancelButton, kBitmapCancelButtonPressed,
                           kBitmapCancelButtonFocused, kBitmapCancelButtonDisabled});
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_to, &QPushButton::clicked, this, [this] { AppendSelected(true); });
    connect(m_cc, &QPushButton::clicked, this, [this] { AppendSelected(false); });
    // A double click adds the whole selection, to To or Cc as the caller chose with toFirst.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { AppendSelected(m_toFirst); });
    // Watching the edits themselves lets text typed by hand enable OK, not just names added with
    // the buttons.
    connect(m_toEdit, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
    connect(m_ccEdit, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
    m_list->Fill(2, kFilterContacts | kFilterGroups, 1);
}

bool CLookupAddressDlg::OnInitDialog() {
    QelResizeDialog::OnInitDialog();
    InitSizing();
    SetMinimumTrackSize(kMinWidth, kMinHeight);
    m_toEdit->setPlainText(m_toText);
    m_ccEdit->setPlainText(m_ccText);
    if (m_list->GetItemCount() > 0) {
        m_list->SelectRow(0);
        m_list->setFocus();
    }
    UpdateOk();
    Rect stored;
    // ReadConfigRect returns 0 on success; with any other result the stored rectangle is ignored
    // and the dialog is centred.
    const bool haveStored = ReadConfigRect(kConfigComposeLookupPos, stored) == 0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Rect available = screen != nullptr ? ToRect(screen->availableGeometry()) : Rect{};
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const Rect parentArea = owner != nullptr ? ToRect(QRect(owner->pos(), owner->size())) : Rect{};
    const Rect place =
        LookupDialogPlacement(haveStored, stored, available, parentArea,
                              std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    move(place.left, place.top);
    resize(place.Width(), place.Height());
    // Called directly so that the controls are laid out even when resize leaves the size as it
    // was.
    Resize(width(), height());
    m_initialised = true;
    return false;
}

void CLookupAddressDlg::Resize(int cx, int cy) {
    QelResizeDialog::Resize(cx, cy);
    m_prompt->adjustSize();
    m_prompt->move(kMargin, kMargin);
    const int buttons[] = {kLookupOkId, 2};
    AlignButtonsBottomRight(buttons);
    const int listTop = m_prompt->geometry().bottom() + 1;
    const int listBottom = m_ok->geometry().top() - 10;
    const int listHeight = std::max(40, listBottom - listTop);
    // The 182 covers two gaps of 4 and edits 174 wide. With cx 580 and a To button 60 wide, the
    // list gets 580 - 30 - 182 - 60 = 308, the edits start at 391 and are 580 - 15 - 391 = 174
    // wide. Extra width goes to the list; the edits shrink only once the list is at its minimum of
    // 100.
    const int listWidth = std::max(100, cx - 2 * kMargin - 182 - m_to->width());
    m_list->setGeometry(kMargin, listTop, listWidth, listHeight);
    const int buttonLeft = kMargin + listWidth + 4;
    const int half = listHeight / 2;
    m_to->move(buttonLeft, listTop);
    m_cc->move(buttonLeft, listTop + half);
    const int editLeft = buttonLeft + m_to->width() + 4;
    const int editWidth = std::max(60, cx - kMargin - editLeft);
    m_toLabel->setGeometry(editLeft, listTop, editWidth, 16);
    // Label and edit fill the upper half less a gap of 4. For a list height of 341, half is 170:
    // the To edit ends at 16 + 150 = 166, and the Cc edit runs from 186 for 155 pixels, ending
    // level with the list.
    m_toEdit->setGeometry(editLeft, listTop + 16, editWidth, half - 20);
    m_ccLabel->setGeometry(editLeft, listTop + half, editWidth, 16);
    m_ccEdit->setGeometry(editLeft, listTop + half + 16, editWidth, listHeight - half - 16);
}

void CLookupAddressDlg::AppendSelected(bool toTo) {
    QPlainTextEdit* edit = toTo ? m_toEdit : m_ccEdit;
    // Starts from the edit's current text, so whatever the user typed is kept and the names are
    // added to it.
    std::string text = edit->toPlainText().toStdString();
    for (int row : m_list->GetSelectedRows()) {
        if (const CAddressEntry* entry = m_list->GetEntryAt(row)) {
            AppendRecipientName(text, RecipientNameOf(*entry));
        }
    }
    edit->setPlainText(QString::fromStdString(text));
    UpdateOk();
}

void CLookupAddressDlg::UpdateOk() {
    m_ok->setEnabled(!m_toEdit->toPlainText().isEmpty() || !m_ccEdit->toPlainText().isEmpty());
}

void CLookupAddressDlg::SavePosition() {
    // Position and size are read in the same terms in which OnInitDialog applies them with move
    // and resize, so reopening does not make the window drift.
    const QRect r(pos(), size());
    WriteConfigRect(kConfigComposeLookupPos, ToRect(r));
}

void CLookupAddressDlg::OnOK() {
    // An OK that arrives while Cancel has the focus, for instance through the default button,
    // counts as a cancel.
    if (focusWidget() == m_cancel) {
        OnCancel();
        return;
    }
    m_list->DeleteAllItems();
    SavePosition();
    m_toText = m_toEdit->toPlainText();
    m_ccText = m_ccEdit->toPlainText();
    QelResizeDialog::OnOK();
}

void CLookupAddressDlg::OnCancel() {
    m_list->DeleteAllItems();
    SavePosition();
    QelResizeDialog::OnCancel();
}

}  // namespace vantrel
